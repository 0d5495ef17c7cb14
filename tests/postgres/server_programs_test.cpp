// The programs on a host database on the server: orvex-hostdb creates it,
// orvex-estoque reports from it. Both layouts read the same as from an
// embedded host database made with the same options, and a report run while
// another client prints and reweighs labels is one snapshot.
#include "cluster.h"
#include "db/postgres_backend.h"
#include "support/report_text.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

using reporttext::Printed;
using reporttext::Sums;

struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The server's password the way libpq takes it: never on a command line.
    env.insert(QStringLiteral("PGPASSWORD"), pgtest::cluster().password);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(600000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

Outcome hostdbProgram(const QStringList &args)
{
    return runProgram(QStringLiteral(ORVEX_BINARY_DIR "/hostdb/orvex-hostdb"), args);
}

Outcome estoque(const QString &db, const QString &pdf, const QStringList &more = {})
{
    return runProgram(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"),
                      QStringList{"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf}
                          + more);
}

// A report's text as two runs from different databases must agree on it:
// every line with its blanks collapsed (pdftotext's column guesses follow the
// neighbouring lines) and the footers' print time left out. The analytical
// report orders by line, product and print date only, so the boxes of one
// product printed on the same day may come in any order (as on Oracle, the
// database's plan decides; the embedded one happens to give box order): there
// a label row stands as its date alone, and the rows themselves are compared
// as a sorted list.
struct ReportText {
    QStringList lines, labelRows;
};

ReportText reportText(const QString &pdf)
{
    static const QRegularExpression stamp(QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"));
    static const QRegularExpression labelRow(
        QStringLiteral(R"(^\d+ \d+ 1 [\d.]*\d,\d{3} \d+ (\d\d/\d\d/\d{4}) -?\d+$)"));
    ReportText t;
    for (QString line : reporttext::pdfText(pdf).split(QLatin1Char('\n'))) {
        line = line.replace(stamp, QStringLiteral("<printed>")).simplified();
        if (const auto m = labelRow.match(line); m.hasMatch()) {
            t.labelRows << line;
            line = QStringLiteral("<box of ") + m.captured(1) + QLatin1Char('>');
        }
        t.lines << line;
    }
    t.labelRows.sort();
    return t;
}

// A database of its own on the test cluster, dropped at the end.
class ServerPrograms : public pgtest::PgDatabaseTest {
protected:
    // The programs log in as the address says.
    QString login() const { return address() + QStringLiteral(" user=orvex_test"); }
    // Both host databases with the same demo data.
    void createBoth(int labels, const QString &dir)
    {
        const QStringList opts{"--labels", QString::number(labels), "--seed", "7", "--role-password", "R0LEPASSW0RD"};
        Outcome r = hostdbProgram(QStringList{"create", login()} + opts);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        if (!dir.isEmpty()) {
            r = hostdbProgram(QStringList{"create", dir} + opts);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
        }
    }
};

TEST_F(ServerPrograms, BothLayoutsReadTheSameFromTheServerAsFromAnEmbeddedHostDatabase)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("hostdb"));
    createBoth(6000, dir);
    if (HasFatalFailure())
        return;
    struct Case { const char *name; QStringList more; };
    const Case cases[] = {
        {"analytical", {}},
        {"synthetic", {"--sintetico"}},
        {"synthetic, one line", {"--sintetico", "--linha", "50"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fromServer = tmp.filePath(QStringLiteral("server.pdf"));
        const QString embedded = tmp.filePath(QStringLiteral("embedded.pdf"));
        // The server's USER is its login; the embedded one's, --user.
        const Outcome s = estoque(login(), fromServer, c.more);
        ASSERT_EQ(s.code, 0) << s.err.toStdString();
        const Outcome e = estoque(dir, embedded, c.more + QStringList{"--user", "orvex_test"});
        ASSERT_EQ(e.code, 0) << e.err.toStdString();
        const ReportText server = reportText(fromServer), local = reportText(embedded);
        EXPECT_GT(server.lines.size(), 30);
        EXPECT_TRUE(server.lines.contains(QStringLiteral("ORVEX - Sistemas Corporativos ORVEX_TEST <printed> Pagina 1")))
            << server.lines.mid(0, 60).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(server.lines.join(QLatin1Char('\n')).toStdString(), local.lines.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(server.labelRows, local.labelRows);
    }
}

TEST_F(ServerPrograms, AReportWhileAnotherClientPrintsAndReweighsLabelsIsOneSnapshot)
{
    createBoth(60000, {});
    if (HasFatalFailure())
        return;
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf"));
    Outcome r = estoque(login(), pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Printed before = reporttext::readReport(pdf, reporttext::pagesWritten(r.err));
    ASSERT_EQ(before.totals, 1);
    ASSERT_GT(before.total.boxes, 1000);

    // The other client, one transaction at a time until told to stop: a copy
    // of one label of company 1 in stock, and a gram moved from a label of the
    // report's last product to one of its first (a label after another, so no
    // weight strays far). A report of one moment has every moved gram on both
    // sides; one read at two moments loses or gains some.
    auto writer = db::connect(QStringLiteral("ORACLE"), serverParams());
    const auto scalar = [&](const QString &sql, const std::vector<db::Value> &params = {}) {
        auto c = writer->execute(sql, params);
        return c->next() ? c->value(0).asInteger() : qint64(-1);
    };
    const QString stock = QStringLiteral(
        " FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_MAT.ALMOXARIFADO A, ORVEX_VEN.PRODUTO P, ORVEX_VEN.LINHA LI"
        " WHERE L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = 1"
        "   AND P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
        "   AND L.CANCELADO = 0 AND L.EXPEDIDO = 0");
    const qint64 modelSeq = scalar(QStringLiteral("SELECT MIN(L.SEQUENCIAL_LOTE_ENTRADA)") + stock);
    const qint64 lastSeq = scalar(QStringLiteral("SELECT MAX(SEQUENCIAL_LOTE_ENTRADA) FROM ORVEX_PCP.LOTE_ENTRADA"));
    const qint64 lastBox = scalar(QStringLiteral("SELECT MAX(NUMERO_CAIXA) FROM ORVEX_PCP.LOTE_ENTRADA"));
    ASSERT_GT(modelSeq, 0);
    auto label = writer->execute(QStringLiteral(
        "SELECT ROUND(PESO * 1000), QUANTIDADE FROM ORVEX_PCP.LOTE_ENTRADA WHERE SEQUENCIAL_LOTE_ENTRADA = ?1"),
        {db::Value::fromInteger(modelSeq)});
    ASSERT_TRUE(label->next());
    const Sums one{1, label->value(0).asInteger(), label->value(1).asInteger()};
    label.reset();
    // The labels of the report's first and last products (it orders by line
    // and product names), the model aside.
    std::vector<qint64> ends[2];
    for (int last : {0, 1}) {
        const qint64 product = scalar(QStringLiteral("SELECT L.SEQUENCIAL_PRODUTO") + stock
                                      + (last ? QStringLiteral(" ORDER BY LI.DESCRICAO DESC, P.DESCRICAO DESC")
                                              : QStringLiteral(" ORDER BY LI.DESCRICAO, P.DESCRICAO")));
        auto c = writer->execute(QStringLiteral("SELECT L.SEQUENCIAL_LOTE_ENTRADA") + stock
                                     + QStringLiteral(" AND L.SEQUENCIAL_PRODUTO = ?1 AND L.SEQUENCIAL_LOTE_ENTRADA <> ?2"
                                                      " ORDER BY 1"),
                                 {db::Value::fromInteger(product), db::Value::fromInteger(modelSeq)});
        while (c->next())
            ends[last].push_back(c->value(0).asInteger());
    }
    ASSERT_FALSE(ends[0].empty());
    ASSERT_FALSE(ends[1].empty());
    ASSERT_NE(ends[0], ends[1]);

    std::atomic<bool> stop{false};
    std::atomic<qint64> inserted{0};
    std::string writerError;
    std::thread printer([&] {
        try {
            while (!stop) {
                const qint64 n = inserted + 1;
                db::postgres::executeScript(writer.get(), QStringLiteral("BEGIN"));
                writer->execute(QStringLiteral(
                    "INSERT INTO ORVEX_PCP.LOTE_ENTRADA SELECT ?1, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, ID_PALLET,"
                    " ?2, PESO, QUANTIDADE, DATA_IMPRESSA, DATA_PRODUCAO, 0, 0 FROM ORVEX_PCP.LOTE_ENTRADA"
                    " WHERE SEQUENCIAL_LOTE_ENTRADA = ?3"),
                    {db::Value::fromInteger(lastSeq + n), db::Value::fromInteger(lastBox + n),
                     db::Value::fromInteger(modelSeq)});
                writer->execute(QStringLiteral("UPDATE ORVEX_PCP.LOTE_ENTRADA SET PESO = ROUND(PESO + 0.001, 3)"
                                               " WHERE SEQUENCIAL_LOTE_ENTRADA = ?1"),
                                {db::Value::fromInteger(ends[0][size_t(n) % ends[0].size()])});
                writer->execute(QStringLiteral("UPDATE ORVEX_PCP.LOTE_ENTRADA SET PESO = ROUND(PESO - 0.001, 3)"
                                               " WHERE SEQUENCIAL_LOTE_ENTRADA = ?1"),
                                {db::Value::fromInteger(ends[1][size_t(n) % ends[1].size()])});
                db::postgres::executeScript(writer.get(), QStringLiteral("COMMIT"));
                inserted = n;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const std::exception &e) {
            writerError = e.what();
        }
    });
    while (inserted == 0 && writerError.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Outcome during = estoque(login(), pdf);
    stop = true;
    printer.join();
    ASSERT_TRUE(writerError.empty()) << writerError;
    ASSERT_EQ(during.code, 0) << during.err.toStdString();
    std::cout << "[          ] label printer: " << inserted << " labels inserted during the run\n";

    // The report's rows add up to its total, the labels of one moment: the
    // first ones and a whole number of the new ones, the moved grams on both
    // sides.
    const Printed seen = reporttext::readReport(pdf);
    ASSERT_EQ(seen.totals, 1);
    EXPECT_EQ(seen.rows, seen.total);
    const qint64 k = seen.total.boxes - before.total.boxes;
    EXPECT_GE(k, 1);
    EXPECT_LE(k, inserted.load());
    EXPECT_EQ(seen.total, before.total + one.times(k));

    r = estoque(login(), pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(reporttext::readReport(pdf, reporttext::pagesWritten(r.err)).total, before.total + one.times(inserted));
}

} // namespace
