// Twenty desktops on one server: a private PostgreSQL cluster, a host database
// on it, 20 clients running orvex-estoque in a loop (the two layouts in turn)
// and a label printer inserting 50 labels a second, for a given time. Prints
// each layout's report time run alone and under the load (median, 95th
// percentile), the failures (a run that did not exit 0, an analytical report
// that is not one snapshot: its rows must add up to its grand total, which must
// be the labels of one moment), and the server connections left at the end.
// usage: bench_server_load [SECONDS] [LABELS] [CLIENTS]   (180, 20000, 20)
#include "pgcluster_script.h"
#include "db/connection.h"
#include "hostdb/hostdb.h"
#include "support/report_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using reporttext::Sums;

struct Run {
    int status = -1;
    double seconds = 0;
};

Run spawn(const QStringList &args)
{
    std::vector<QByteArray> store{QByteArray(ORVEX_ESTOQUE)};
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // Standard error to a file of the run's own: a failure's text is kept.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray err = args.last().toLocal8Bit() + ".err";
    posix_spawn_file_actions_addopen(&fa, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    Run r;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.seconds = t.nsecsElapsed() / 1e9;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

using bench::script;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

qint64 scalar(db::Connection &c, const QString &sql, const std::vector<db::Value> &params = {})
{
    auto cur = c.execute(sql, params);
    return cur->next() ? cur->value(0).asInteger() : -1;
}

QString firstLine(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : lines)
        if (l.contains(QLatin1String("ORA-")) || l.contains(QLatin1String("rror")))
            return l;
    return lines.value(0);
}

// An analytical report run while labels were being inserted.
struct Analytical {
    QString pdf;
    qint64 insertedBefore, insertedAfter;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 180;
    const int labels = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    const int clients = argc > 3 ? QByteArray(argv[3]).toInt() : 20;
    if (seconds <= 0 || labels <= 0 || clients <= 0) {
        std::fprintf(stderr, "usage: bench_server_load [SECONDS] [LABELS] [CLIENTS]\n");
        return 2;
    }
    // Under /tmp when root: the server runs as an unprivileged user who must reach it.
    const QString base = (geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath());
    QTemporaryDir tmp(base + QStringLiteral("/orvex-load-XXXXXX"));
    QTemporaryDir own(base + QStringLiteral("/orvex-load-pg-XXXXXX"));
    own.setAutoRemove(false); // the script removes it when it stops the server
    const QString cluster = own.path();
    if (!script(QStringLiteral("start"), cluster, {QString::number(getpid())})) {
        std::fprintf(stderr, "bench_server_load: the private PostgreSQL cluster did not start\n");
        return 1;
    }
    QFile pw(cluster + QStringLiteral("/password"));
    pw.open(QIODevice::ReadOnly);
    const QByteArray password = pw.readAll().trimmed();
    qputenv("PGPASSWORD", password);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString socket = cluster + QStringLiteral("/socket");
    const auto params = [&](const QString &dbname, bool own) {
        QStringList p{QStringLiteral("SERVER NAME=host=%1 dbname=%2").arg(socket, dbname), QStringLiteral("USER NAME=orvex_test"),
                      QStringLiteral("PASSWORD=") + QString::fromUtf8(password)};
        if (own)
            p << QStringLiteral("SQL DIALECT=PostgreSQL");
        return p;
    };
    int failures = 0;
    try {
        auto admin = db::connect(QStringLiteral("ORACLE"), params(QStringLiteral("postgres"), true));
        admin->execute(QStringLiteral("CREATE DATABASE orvex_load"), {});
        const qint64 maxConnections = scalar(*admin, QStringLiteral("SELECT current_setting('max_connections')::int"));
        hostdb::registerStoredCode();
        hostdb::Options opts;
        opts.labels = labels;
        opts.seed = 1;
        opts.rolePassword = QStringLiteral("LOADROLE1");
        hostdb::createOnServer(params(QStringLiteral("orvex_load"), false), opts);
        const QString server = QStringLiteral("host=%1 dbname=orvex_load user=orvex_test").arg(socket);
        const auto estoque = [&](const QString &out, bool synthetic) {
            QStringList args{"--db", server, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099"};
            if (synthetic)
                args << QStringLiteral("--sintetico");
            return spawn(args << QStringLiteral("--pdf") << out);
        };

        // Each layout alone, three times.
        std::vector<double> lone[2];
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                const Run r = estoque(tmp.filePath(s ? QStringLiteral("lone-s.pdf") : QStringLiteral("lone-a.pdf")), s == 1);
                if (r.status != 0) {
                    std::printf("lone run failed: %s\n", qPrintable(firstLine(tmp.filePath(s ? QStringLiteral("lone-s.pdf.err") : QStringLiteral("lone-a.pdf.err")))));
                    ++failures;
                }
                lone[s].push_back(r.seconds);
            }
        // The totals before any label is printed.
        const Sums baseTotal = reporttext::readReport(tmp.filePath(QStringLiteral("lone-a.pdf"))).total;

        // The label printer: copies of one label of company 1 in stock, 50 a second.
        auto writer = db::connect(QStringLiteral("ORACLE"), params(QStringLiteral("orvex_load"), false));
        const qint64 model = scalar(*writer, QStringLiteral(
            "SELECT MIN(L.SEQUENCIAL_LOTE_ENTRADA) FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_MAT.ALMOXARIFADO A"
            " WHERE L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = 1 AND L.CANCELADO = 0 AND L.EXPEDIDO = 0"));
        const qint64 lastSeq = scalar(*writer, QStringLiteral("SELECT MAX(SEQUENCIAL_LOTE_ENTRADA) FROM ORVEX_PCP.LOTE_ENTRADA"));
        const qint64 lastBox = scalar(*writer, QStringLiteral("SELECT MAX(NUMERO_CAIXA) FROM ORVEX_PCP.LOTE_ENTRADA"));
        Sums one{1, 0, 0};
        {
            auto c = writer->execute(QStringLiteral("SELECT ROUND(PESO * 1000), QUANTIDADE FROM ORVEX_PCP.LOTE_ENTRADA"
                                                    " WHERE SEQUENCIAL_LOTE_ENTRADA = ?1"),
                                     {db::Value::fromInteger(model)});
            if (c->next())
                one = {1, c->value(0).asInteger(), c->value(1).asInteger()};
        }

        std::atomic<bool> stop{false};
        std::atomic<qint64> inserted{0};
        std::atomic<qint64> peakConnections{0};
        std::string writerError;
        std::thread printer([&] {
            const auto start = std::chrono::steady_clock::now();
            try {
                while (!stop) {
                    const qint64 n = inserted + 1;
                    writer->execute(QStringLiteral(
                        "INSERT INTO ORVEX_PCP.LOTE_ENTRADA SELECT ?1, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, ID_PALLET,"
                        " ?2, PESO, QUANTIDADE, DATA_IMPRESSA, DATA_PRODUCAO, 0, 0 FROM ORVEX_PCP.LOTE_ENTRADA"
                        " WHERE SEQUENCIAL_LOTE_ENTRADA = ?3"),
                        {db::Value::fromInteger(lastSeq + n), db::Value::fromInteger(lastBox + n), db::Value::fromInteger(model)});
                    inserted = n;
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * n));
                }
            } catch (const std::exception &e) {
                writerError = e.what();
            }
        });
        std::thread monitor([&] {
            try {
                auto m = db::connect(QStringLiteral("ORACLE"), params(QStringLiteral("postgres"), true));
                while (!stop) {
                    peakConnections = std::max(peakConnections.load(),
                                               scalar(*m, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'")));
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                }
            } catch (const std::exception &) {
            }
        });

        std::mutex lock;
        std::vector<double> loaded[2];
        std::vector<Analytical> analytical;
        QStringList errors;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> desks;
        for (int i = 0; i < clients; ++i)
            desks.emplace_back([&, i] {
                for (int n = 0; clock.elapsed() < seconds * 1000LL; ++n) {
                    const bool synthetic = (i + n) % 2 == 1;
                    const QString pdf = tmp.filePath(QStringLiteral("c%1-%2.pdf").arg(i).arg(n));
                    const qint64 from = inserted;
                    const Run r = estoque(pdf, synthetic);
                    const qint64 to = inserted;
                    std::lock_guard<std::mutex> g(lock);
                    loaded[synthetic].push_back(r.seconds);
                    if (r.status != 0)
                        errors << QStringLiteral("client %1: exit %2: %3").arg(i).arg(r.status).arg(firstLine(pdf + QStringLiteral(".err")));
                    else if (!synthetic)
                        analytical.push_back({pdf, from, to});
                    else
                        QFile::remove(pdf);
                }
            });
        for (std::thread &t : desks)
            t.join();
        stop = true;
        printer.join();
        monitor.join();
        writer.reset();

        // Every analytical report one snapshot: rows add up to the grand total,
        // which is the first labels and a whole number of the new ones, inserted
        // while it ran.
        int torn = 0;
        for (const Analytical &a : analytical) {
            const reporttext::Printed p = reporttext::readReport(a.pdf);
            const qint64 k = p.total.boxes - baseTotal.boxes;
            if (p.totals != 1 || !(p.rows == p.total) || k < a.insertedBefore || k > a.insertedAfter
                || !(p.total == baseTotal + one.times(k))) {
                ++torn;
                errors << QStringLiteral("%1: not one snapshot (rows %2 boxes, total %3 boxes, %4..%5 inserted)")
                              .arg(a.pdf).arg(p.rows.boxes).arg(p.total.boxes).arg(a.insertedBefore).arg(a.insertedAfter);
            }
        }

        // The server's connections, all released.
        qint64 left = -1;
        for (int i = 0; i < 50 && left != 0; ++i) {
            left = scalar(*admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = 'orvex_load'"));
            if (left != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }

        std::printf("%d clients, %d labels, %d s, label printer 50 a second (%lld inserted)\n\n", clients, labels, seconds,
                    static_cast<long long>(inserted.load()));
        std::printf("%-11s %8s %6s %10s %8s\n", "layout", "alone s", "runs", "median s", "p95 s");
        for (int s = 0; s < 2; ++s)
            std::printf("%-11s %8.2f %6zu %10.2f %8.2f\n", s ? "synthetic" : "analytical", percentile(lone[s], 0.5),
                        loaded[s].size(), percentile(loaded[s], 0.5), percentile(loaded[s], 0.95));
        std::printf("\nfailed runs: %lld; analytical reports checked: %zu, not one snapshot: %d\n",
                    static_cast<long long>(errors.size() - torn), analytical.size(), torn);
        std::printf("server connections: at most %lld of %lld at once, %lld left at the end\n",
                    static_cast<long long>(peakConnections.load()), static_cast<long long>(maxConnections),
                    static_cast<long long>(left));
        if (!writerError.empty())
            std::printf("label printer failed: %s\n", writerError.c_str());
        for (const QString &e : errors.mid(0, 20))
            std::printf("  %s\n", qPrintable(e));
        failures += int(errors.size()) + (writerError.empty() ? 0 : 1) + (left == 0 ? 0 : 1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_server_load: %s\n", e.what());
        ++failures;
    }
    script(QStringLiteral("stop"), cluster);
    return failures == 0 ? 0 : 1;
}
