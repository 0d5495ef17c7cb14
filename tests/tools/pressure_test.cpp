// The host database under pressure, through orvex-estoque: another process
// holding a write lock makes the run wait a bounded time and fail naming the
// file; a damaged schema file fails naming it (neither writes a PDF); labels
// inserted and reweighed by another process during a run leave the report
// one consistent snapshot.
#include "hostdb/testing.h"
#include "support/report_text.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <iostream>

namespace {

using reporttext::Printed;
using reporttext::readReport;
using reporttext::Sums;

struct Outcome {
    int code = -1;
    QString err;
    qint64 ms = 0;
};

Outcome estoque(const QString &db, const QString &pdf)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"),
            {"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            t.elapsed()};
}

// Another program printing labels and reweighing others: in each
// transaction a copy of a label of company 1 in stock, and a gram moved from
// a label of the report's last product to one of its first (a label after
// another, so no weight strays far), a millisecond apart, each waiting at
// most a second for the lock (Python's sqlite3). A report of one moment has
// every moved gram on both sides; one read at two moments loses or gains
// some. Anything but "database is locked" ends it with an error. It says
// "printing" once its first transaction is in and runs until the stop file
// exists.
const char kLabelPrinter[] = R"py(
import json, os, sqlite3, sys, time
d, stop = sys.argv[1], sys.argv[2]
c = sqlite3.connect(os.path.join(d, "ORVEX_PCP.sqlite"), timeout=1.0, isolation_level=None)
for s in ("MAT", "VEN"):
    c.execute("attach ? as " + s, (os.path.join(d, "ORVEX_%s.sqlite" % s),))
stock = (" from LOTE_ENTRADA L join VEN.PRODUTO P on P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
         " join VEN.LINHA LI on LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
         " join MAT.ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
         " where L.CANCELADO = 0 and L.EXPEDIDO = 0 and A.CODIGO_EMPRESA = 1")
model, boxes, grams, pieces = c.execute(
    "select L.SEQUENCIAL_LOTE_ENTRADA, 1, cast(round(L.PESO * 1000) as integer), L.QUANTIDADE" + stock +
    " order by L.SEQUENCIAL_LOTE_ENTRADA limit 1").fetchone()
# The report's first and last products (it orders by line and product names).
ends = [c.execute("select L.SEQUENCIAL_PRODUTO" + stock + " order by LI.DESCRICAO %s, P.DESCRICAO %s limit 1"
                  % (o, o)).fetchone()[0] for o in ("asc", "desc")]
gain, lose = [[r[0] for r in c.execute("select L.SEQUENCIAL_LOTE_ENTRADA" + stock +
              " and L.SEQUENCIAL_PRODUTO = ? and L.SEQUENCIAL_LOTE_ENTRADA <> ? order by 1", (p, model))]
              for p in ends]
assert ends[0] != ends[1] and gain and lose
c.execute("pragma synchronous = off")  # many labels a second; the journal stays
seq, box = c.execute("select max(SEQUENCIAL_LOTE_ENTRADA), max(NUMERO_CAIXA) from LOTE_ENTRADA").fetchone()
ok = busy = 0
slowest = 0.0
while not os.path.exists(stop):
    t = time.monotonic()
    try:
        c.execute("begin immediate")
        c.execute("insert into LOTE_ENTRADA select ?, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, ID_PALLET, ?, PESO,"
                  " QUANTIDADE, DATA_IMPRESSA, DATA_PRODUCAO, 0, 0 from LOTE_ENTRADA where SEQUENCIAL_LOTE_ENTRADA = ?",
                  (seq + ok + 1, box + ok + 1, model))
        for labels, grams_moved in ((gain, 1), (lose, -1)):
            c.execute("update LOTE_ENTRADA set PESO = round(PESO + ? / 1000.0, 3) where SEQUENCIAL_LOTE_ENTRADA = ?",
                      (grams_moved, labels[ok % len(labels)]))
        c.execute("commit")
        ok += 1
        if ok == 1:
            print("printing", flush=True)
    except sqlite3.OperationalError as e:
        if "locked" not in str(e):
            raise
        if c.in_transaction:
            c.execute("rollback")
        busy += 1
    slowest = max(slowest, time.monotonic() - t)
    time.sleep(0.001)
print(json.dumps({"ok": ok, "busy": busy, "slowest": slowest, "label": [boxes, grams, pieces]}))
)py";

} // namespace

TEST(HostDbPressure, LabelsInsertedAndReweighedDuringARunLeaveTheReportOneSnapshot)
{
    // Enough labels for the report's read to take a while.
    hostdb::TempHostDb host(100000);
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const auto pages = [](const Outcome &r) { return reporttext::pagesWritten(r.err); };
    Outcome r = estoque(host.dir(), pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Printed before = readReport(pdf, pages(r));
    ASSERT_EQ(before.totals, 1);
    ASSERT_GT(before.total.boxes, 1000);

    QTemporaryDir tmp;
    const QString stop = tmp.filePath(QStringLiteral("stop"));
    QProcess printer;
    printer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kLabelPrinter), host.dir(), stop});
    ASSERT_TRUE(printer.waitForReadyRead(30000)) << printer.readAllStandardError().toStdString();
    ASSERT_TRUE(printer.readLine().startsWith("printing"));

    const Outcome during = estoque(host.dir(), pdf);
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(printer.waitForFinished(30000));
    ASSERT_EQ(printer.exitCode(), 0) << printer.readAllStandardError().toStdString();
    const QJsonObject w = QJsonDocument::fromJson(printer.readAllStandardOutput()).object();
    const qint64 inserted = w[QStringLiteral("ok")].toInteger();
    const auto l = w[QStringLiteral("label")].toArray();
    const Sums label{l[0].toInteger(), l[1].toInteger(), l[2].toInteger()};
    // Every failed insert was "database is locked" after its bounded wait
    // (the script ends with an error on anything else), none hung.
    EXPECT_LT(w[QStringLiteral("slowest")].toDouble(), 5.0);
    EXPECT_GT(inserted, 0);
    std::cout << "[          ] label printer: " << inserted << " inserted, " << w[QStringLiteral("busy")].toInteger()
              << " found the database busy, longest wait " << qRound(w[QStringLiteral("slowest")].toDouble() * 1000)
              << " ms; report run " << during.ms << " ms\n";

    // The report: its rows add up to its totals, and those are the labels of
    // one moment: the first ones plus a whole number of the inserted ones
    // (at least the one in before it started), the moved grams on both sides.
    ASSERT_EQ(during.code, 0) << during.err.toStdString();
    const Printed seen = readReport(pdf);
    ASSERT_EQ(seen.totals, 1);
    EXPECT_EQ(seen.rows, seen.total);
    const qint64 k = seen.total.boxes - before.total.boxes;
    EXPECT_GE(k, 1);
    EXPECT_LE(k, inserted);
    EXPECT_EQ(seen.total, before.total + label.times(k));

    // Afterwards every insert is there, once, and the files are sound.
    r = estoque(host.dir(), pdf);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readReport(pdf, pages(r)).total, before.total + label.times(inserted));
    QProcess check;
    check.start(QStringLiteral("sqlite3"), {host.dir() + QStringLiteral("/ORVEX_PCP.sqlite"), QStringLiteral("pragma integrity_check")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.readAllStandardOutput().trimmed(), QByteArray("ok"));
}

TEST(HostDbPressure, ALockHeldElsewhereFailsInBoundedTimeNamingTheFile)
{
    hostdb::TempHostDb host(300);
    const QString file = host.dir() + QStringLiteral("/ORVEX_PCP.sqlite");
    // sqlite3 holds an exclusive lock for as long as its input stays open.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {file});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE;\nUPDATE LOTE_ENTRADA SET DATA_IMPRESSA = DATA_IMPRESSA WHERE ROWID = 1;\n"
                 "SELECT 'locked';\n");
    holder.setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_TRUE(holder.readAll().contains("locked"));

    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const Outcome r = estoque(host.dir(), pdf);
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("database is locked"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
    EXPECT_GE(r.ms, 9000);  // it waited for the lock...
    EXPECT_LT(r.ms, 60000); // ...a bounded time
    EXPECT_FALSE(QFile::exists(pdf));

    // The lock gone, the same run succeeds.
    EXPECT_EQ(estoque(host.dir(), pdf).code, 0);
}

TEST(HostDbPressure, ADamagedSchemaFileFailsNamingIt)
{
    hostdb::TempHostDb host(300);
    const QString file = host.dir() + QStringLiteral("/ORVEX_VEN.sqlite");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(100); // past the header: the schema pages
        f.write(QByteArray(int(std::min<qint64>(size - 100, 8192)), '\xA5'));
    }
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const Outcome r = estoque(host.dir(), pdf);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORVEX_VEN"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}
