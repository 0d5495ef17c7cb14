// orvex-estoque --xlsx / --csv: the rows of the layout's query read back by
// independent readers (openpyxl, Python's csv), and a run stopped by Ctrl+C
// or TERM leaving every target as it was; one killed outright leaving a
// recognisable temporary file that the next run removes.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <iostream>

namespace {

const QString kProgram = QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque");

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int runEstoque(const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(kProgram, args);
    p.waitForFinished(180000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray python(const QString &script, const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(OrvexEstoqueData, RowsAsWorkbookAndCsvAgreeWithTheirTypes)
{
    hostdb::TempHostDb host(300);
    const QString xlsx = host.dir() + QStringLiteral("/rows.xlsx");
    const QString csv = host.dir() + QStringLiteral("/rows.csv");
    QString err;
    ASSERT_EQ(runEstoque({"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--xlsx",
                          xlsx, "--csv", csv},
                         &err),
              0)
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(host.dir() + QStringLiteral("/rows.pdf")));

    const QJsonObject book = QJsonDocument::fromJson(python(QStringLiteral(R"(
import json, sys, openpyxl
with open(sys.argv[1], "rb") as f:
    ws = openpyxl.load_workbook(f).worksheets[0]
rows = [[None if c.value is None else ("d" if c.is_date else c.data_type) for c in r] for r in ws.iter_rows(min_row=2)]
print(json.dumps({"title": ws.title, "frozen": ws.freeze_panes, "header": [c.value for c in ws[1]],
                  "types": rows[0] if rows else [], "rows": len(rows),
                  "boxes": sum(r[5].value for r in ws.iter_rows(min_row=2)),
                  "grams": sum(round(r[6].value * 1000) for r in ws.iter_rows(min_row=2)),
                  "pieces": sum(r[7].value for r in ws.iter_rows(min_row=2)),
                  "first": [c.value if not hasattr(c.value, "isoformat") else c.value.strftime("%d/%m/%Y") for c in ws[2]],
                  "widths": {k: d.width for k, d in ws.column_dimensions.items()}}))
)"), xlsx)).object();
    const QJsonArray table = QJsonDocument::fromJson(python(QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f))))
)"), csv)).array();

    // What the database holds, read by plain SQLite: the labels of company 1
    // in stock (every print date falls in the period asked).
    const QJsonObject held = QJsonDocument::fromJson(python(QStringLiteral(R"(
import json, os, sqlite3, sys
d = sys.argv[1]
c = sqlite3.connect(os.path.join(d, "ORVEX_PCP.sqlite"))
for s in ("MAT", "VEN"):
    c.execute("attach ? as " + s, (os.path.join(d, "ORVEX_%s.sqlite" % s),))
n, g, p = c.execute(
    "select count(*), total(round(L.PESO * 1000)), total(L.QUANTIDADE) from LOTE_ENTRADA L"
    " join VEN.PRODUTO P on P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
    " join VEN.LINHA LI on LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
    " join MAT.ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
    " where L.CANCELADO = 0 and L.EXPEDIDO = 0 and A.CODIGO_EMPRESA = 1").fetchone()
print(json.dumps({"rows": n, "grams": int(g), "pieces": int(p)}))
)"), host.dir())).object();

    const QStringList header{"LINHA", "DESCRICAO_LINHA", "PALLET", "PRODUTO", "DESCRICAO", "QTDE_CAIXAS", "QTDE_PESO",
                             "QTDE_PECAS", "DATA_FABRICACAO", "NUMERO_CAIXA", "QTDE_DIAS", "USUARIO", "CODIGO_EMPRESA",
                             "SEQUENCIAL_PRODUTO", "SEQUENCIAL_LINHA", "P_CODIGO_EMPRESA", "P_SEQUENCIAL_LINHA",
                             "P_CODIGO_PRODUTO", "P_PERIODO"};
    EXPECT_EQ(book.value(QStringLiteral("title")).toString(), QStringLiteral("Relatório"));
    EXPECT_EQ(book.value(QStringLiteral("frozen")).toString(), QStringLiteral("A2"));
    EXPECT_EQ(book.value(QStringLiteral("header")).toVariant().toStringList(), header);
    EXPECT_EQ(table.at(0).toVariant().toStringList(), header);
    const int rows = book.value(QStringLiteral("rows")).toInt();
    ASSERT_GT(rows, 10);
    EXPECT_EQ(table.size(), rows + 1);
    // Both hold every label of the database once: its count and sums.
    qint64 csvBoxes = 0, csvGrams = 0, csvPieces = 0;
    for (qsizetype i = 1; i < table.size(); ++i) {
        const QStringList r = table.at(i).toVariant().toStringList();
        csvBoxes += r.value(5).toLongLong();
        csvGrams += qRound64(r.value(6).toDouble() * 1000);
        csvPieces += r.value(7).toLongLong();
    }
    const struct {
        const char *what;
        qint64 workbook, csv, database;
    } sums[] = {
        {"labels", rows, table.size() - 1, held.value(QStringLiteral("rows")).toInteger()},
        {"boxes", book.value(QStringLiteral("boxes")).toInteger(), csvBoxes, held.value(QStringLiteral("rows")).toInteger()},
        {"grams", book.value(QStringLiteral("grams")).toInteger(), csvGrams, held.value(QStringLiteral("grams")).toInteger()},
        {"pieces", book.value(QStringLiteral("pieces")).toInteger(), csvPieces,
         held.value(QStringLiteral("pieces")).toInteger()},
    };
    for (const auto &c : sums) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.workbook, c.database);
        EXPECT_EQ(c.csv, c.database);
    }
    // Types: line code a number, names texts, weight a number, the date a date.
    const QStringList types = book.value(QStringLiteral("types")).toVariant().toStringList();
    EXPECT_EQ(types.mid(0, 2), (QStringList{"n", "s"}));
    EXPECT_EQ(types.at(6), QStringLiteral("n"));
    EXPECT_EQ(types.at(8), QStringLiteral("d"));
    // The two readers see the same first row (numbers with a point in the CSV).
    const QVariantList first = book.value(QStringLiteral("first")).toVariant().toList();
    const QStringList csvFirst = table.at(1).toVariant().toStringList();
    for (int i : {0, 1, 4, 6, 8, 15, 18}) {
        SCOPED_TRACE(header.at(i).toStdString());
        const QVariant v = first.at(i);
        const QString asText = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        EXPECT_EQ(asText, csvFirst.at(i));
    }
    // Columns are as wide as their longest text, within reason.
    const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
    EXPECT_GT(widths.value(QStringLiteral("E")).toDouble(), 20.0); // product names
    EXPECT_LE(widths.value(QStringLiteral("E")).toDouble(), 61.0);
}

TEST(OrvexEstoqueData, StoppedRunsWriteNothing)
{
    hostdb::TempHostDb host(60000);
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const QString xlsx = host.dir() + QStringLiteral("/r.xlsx");
    for (const QString &f : {pdf, xlsx}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        QProcess p;
        p.setProcessEnvironment(offscreen());
        p.start(kProgram, {"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf",
                           pdf, "--xlsx", xlsx});
        // Progress lines (standard error is no terminal here) say work is under way.
        p.setReadChannel(QProcess::StandardError);
        QByteArray seen;
        while (!seen.contains("laying out") && p.waitForReadyRead(60000))
            seen += p.readAllStandardError();
        ASSERT_TRUE(seen.contains("laying out")) << seen.toStdString();
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(60000));
        seen += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), sig == SIGINT ? 130 : 143);
        EXPECT_TRUE(seen.contains("stopped; nothing was written")) << seen.toStdString();
        EXPECT_EQ(bytes(pdf), "earlier");
        EXPECT_EQ(bytes(xlsx), "earlier");
        EXPECT_EQ(QDir(host.dir()).entryList({QStringLiteral("*.orvex-partial")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST(OrvexEstoqueData, AKilledRunKeepsTheEarlierPdfAndTheNextRunRemovesItsTemporary)
{
    QElapsedTimer t;
    t.start();
    hostdb::TempHostDb host(1000000);
    const qint64 generated = t.elapsed();
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    {
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }
    const QStringList args{"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf};
    const auto partials = [&] {
        return QDir(host.dir()).entryList({QStringLiteral(".r.pdf.*.orvex-partial")}, QDir::Files | QDir::Hidden);
    };

    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(kProgram, args);
    // Killed while the PDF is being written.
    p.setReadChannel(QProcess::StandardError);
    QByteArray seen;
    while (!seen.contains("writing") && p.waitForReadyRead(120000))
        seen += p.readAllStandardError();
    ASSERT_TRUE(seen.contains("writing")) << seen.toStdString();
    const qint64 pid = p.processId();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(bytes(pdf), "earlier");
    const QStringList left = partials();
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".r.pdf.%1.").arg(pid))) << left.first().toStdString();

    // The next run of the same target writes it and removes the dead run's file.
    QString err;
    ASSERT_EQ(runEstoque(args, &err), 0) << err.toStdString();
    EXPECT_TRUE(bytes(pdf).startsWith("%PDF-"));
    EXPECT_EQ(partials(), QStringList());
    std::cout << "[          ] 1,000,000 labels generated in " << generated << " ms; killed while writing, "
              << "then a whole run; " << t.elapsed() << " ms in all\n";
}
