// Host database figures: the time to generate a demo database of N labels, and
// the time and rows per second of both stock report statements for one company
// over the last 30 days and over all dates, with the query plan SQLite chose.
// Each statement runs once cold (its first run: statement cache and file pages
// empty) and then --repeat times more; the figure is the median of those.
// usage: bench_hostdb [--repeat R] [N ...]   (default: R 5; N 100000 1000000)
//        bench_hostdb [--repeat R] --dir DIR  (the statements alone, on an existing host database)
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"

// The report's own statements: the figures are those of exactly the texts the
// report window sends.
#include "data/sqlsections.h"
#include "reports/stock/stock_sql.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace {

void printPlan(db::Connection *conn, const QString &prepared)
{
    sqlite3 *h = db::sqlite::nativeHandle(conn);
    const QByteArray text = ("EXPLAIN QUERY PLAN " + db::sqlite::translateOracle(prepared)).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::printf("      (no plan: %s)\n", sqlite3_errmsg(h));
        return;
    }
    std::map<int, int> depth;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int id = sqlite3_column_int(st, 0);
        const int parent = sqlite3_column_int(st, 1);
        depth[id] = depth.count(parent) ? depth[parent] + 1 : 0;
        std::printf("      %*s%s\n", depth[id] * 2, "", reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
    }
    sqlite3_finalize(st);
}

struct Run {
    qint64 rows = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

// The machine is shared: CPU time tells the work apart from the waiting.
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

Run runStatement(db::Connection *conn, const QStringList &stored, bool allDates, double today, bool plan)
{
    QString text = stored.join(QLatin1Char('\n')) + QLatin1Char('\n');
    text = data::AtivaSecoesTexto(text, {QStringLiteral("P_PRODUTO")}, false);
    text = data::AtivaSecoesTexto(text, {QStringLiteral("P_LINHA")}, false);
    if (allDates)
        text = data::AtivaSecoesTexto(text, {QStringLiteral("P_DATA")}, false);
    db::Query q(QStringLiteral("Data_Base"));
    q.setUniDirectional(true);
    q.setSqlText(text);
    const std::pair<const char *, db::Value> binds[] = {
        {"P_CODIGO_EMPRESA", db::Value::fromFloat(1)},
        {"P_PRODUTO", db::Value::fromFloat(0)},
        {"P_LINHA", db::Value::fromFloat(0)},
        {"P_DATA_INICIAL", db::Value::fromDateTime(today - 29)},
        {"P_DATA_FINAL", db::Value::fromDateTime(today)},
    };
    for (const auto &[name, v] : binds)
        if (db::Param *p = q.findParam(QLatin1String(name)))
            p->setValue(v);
    QElapsedTimer t;
    t.start();
    Run r;
    const double cpu0 = cpuNow();
    q.open();
    for (; !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i)
            (void)q.fields(i).value();
        ++r.rows;
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    r.cpuSeconds = cpuNow() - cpu0;
    q.close();
    if (plan) {
        std::printf("    query plan:\n");
        printPlan(conn, q.preparedText());
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<qint64> sizes;
    QString existing;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--dir" && i + 1 < argc)
            existing = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--repeat" && i + 1 < argc)
            repeat = std::max(1, QByteArray(argv[++i]).toInt());
        else
            sizes.push_back(QByteArray(argv[i]).toLongLong());
    }
    if (!existing.isEmpty())
        sizes = {-1};
    if (sizes.empty())
        sizes = {100000, 1000000};
    hostdb::registerStoredCode();
    const QDate today = QDate::currentDate();
    const double todayDays = double(QDate(1899, 12, 30).daysTo(today));

    for (qint64 n : sizes) {
        QTemporaryDir tmp;
        QString dir = existing;
        if (n >= 0) {
            dir = tmp.path() + QStringLiteral("/host");
            hostdb::Options o;
            o.labels = n;
            o.seed = 1;
            o.today = today;
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuNow();
            const hostdb::GenerateStats st = hostdb::generate(dir, o);
            std::printf("labels %lld: generate %.2f s, %.2f s of CPU (load %.2f s, indexes and statistics %.2f s),"
                        " %lld in stock\n",
                        static_cast<long long>(n), t.nsecsElapsed() / 1e9, cpuNow() - cpu0, st.loadSeconds,
                        st.indexSeconds, static_cast<long long>(st.labelsInStock));
        } else {
            std::printf("host database %s\n", qPrintable(dir));
        }

        auto conn = db::sqlite::open(dir, {QStringLiteral("SERVER NAME=") + dir});
        db::Database database(QStringLiteral("Data_Base"));
        database.setHandle(conn.get());
        const std::pair<const char *, const QStringList *> statements[] = {
            {"analytical", &stock::analyticalStatement()},
            {"synthetic", &stock::syntheticStatement()},
        };
        for (const auto &[name, text] : statements)
            for (bool allDates : {false, true}) {
                std::printf("  %s statement, company 1, %s\n", name, allDates ? "all dates" : "last 30 days");
                const Run cold = runStatement(conn.get(), *text, allDates, todayDays, true);
                std::vector<Run> runs;
                for (int k = 0; k < repeat; ++k)
                    runs.push_back(runStatement(conn.get(), *text, allDates, todayDays, false));
                const auto median = [&](double Run::*field) {
                    std::vector<double> v;
                    for (const Run &r : runs)
                        v.push_back(r.*field);
                    std::sort(v.begin(), v.end());
                    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
                };
                const double secs = median(&Run::seconds);
                std::printf("    %lld rows; first run %.3f s (%.3f s of CPU); median of %d more runs %.3f s"
                            " (%.3f s of CPU) = %.0f rows/s\n",
                            static_cast<long long>(cold.rows), cold.seconds, cold.cpuSeconds, repeat, secs,
                            median(&Run::cpuSeconds), secs > 0 ? cold.rows / secs : 0.0);
            }
        database.setHandle(nullptr);
    }
    return 0;
}
