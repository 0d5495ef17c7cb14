// The cost of reading a statement as Oracle does: tokenizing, translating and
// inferring the column types of each of the report's statements, per
// statement, beside the time to run the same statement on a demo host
// database. The first figure should stay invisible beside the second.
// usage: bench_translator [--labels N] [--repeat R]   (default: N 20000, R 2000)
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include "db/database.h"
#include "oracle/translator.h"
#include "db/query.h"
#include "db/sqlite_backend.h"

#include "data/sqlsections.h"
#include "reports/stock/stock_sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The text the report window sends: all products and lines, the last 30 days.
QString reportText(const QStringList &stored)
{
    QString text = stored.join(QLatin1Char('\n')) + QLatin1Char('\n');
    text = data::AtivaSecoesTexto(text, {QStringLiteral("P_PRODUTO")}, false);
    return data::AtivaSecoesTexto(text, {QStringLiteral("P_LINHA")}, false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 labels = 20000;
    int repeat = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--labels") == 0)
            labels = QByteArray(argv[i + 1]).toLongLong();
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = QByteArray(argv[i + 1]).toInt();
    }
    hostdb::TempHostDb host(labels);
    std::unique_ptr<db::Connection> conn = host.connect();
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));

    const struct {
        const char *name;
        const QStringList &stored;
    } statements[] = {{"analytical", stock::analyticalStatement()}, {"synthetic", stock::syntheticStatement()}};
    std::printf("translator and type inference per statement, beside running it (%lld labels)\n",
                static_cast<long long>(labels));
    for (const auto &s : statements) {
        const QString text = reportText(s.stored);
        db::Query q(QStringLiteral("Data_Base"));
        q.setUniDirectional(true);
        q.setSqlText(text);
        const QString prepared = q.preparedText(); // :NAME marks as ?N, as the engine gets it
        (void)db::sqlite::translateOn(conn.get(), prepared); // the schema's columns read once, as a connection keeps them
        QElapsedTimer t;
        t.start();
        size_t sink = 0;
        for (int r = 0; r < repeat; ++r)
            sink += size_t(db::sqlite::translateOn(conn.get(), prepared).sql.size());
        const double perStatementUs = t.nsecsElapsed() / 1e3 / repeat;

        const std::pair<const char *, db::Value> binds[] = {
            {"P_CODIGO_EMPRESA", db::Value::fromFloat(1)}, {"P_PRODUTO", db::Value::fromFloat(0)},
            {"P_LINHA", db::Value::fromFloat(0)},          {"P_DATA_INICIAL", db::Value::fromDateTime(today - 29)},
            {"P_DATA_FINAL", db::Value::fromDateTime(today)},
        };
        for (const auto &[name, v] : binds)
            if (db::Param *p = q.findParam(QLatin1String(name)))
                p->setValue(v);
        t.restart();
        q.open();
        qint64 rows = 0;
        for (; !q.eof(); q.next())
            ++rows;
        const double runMs = t.nsecsElapsed() / 1e6;
        q.close();
        std::printf("  %-10s %6d chars: translate+infer %8.1f us/statement; run %9.1f ms (%lld rows) [%zu]\n", s.name,
                    int(prepared.size()), perStatementUs, runMs, static_cast<long long>(rows), sink % 10);
    }
    database.setHandle(nullptr);
    return 0;
}
