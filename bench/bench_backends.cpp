// orvex-estoque on the same demo host database as a directory of SQLite files
// and on a PostgreSQL server (a private cluster this program starts and stops):
// creation time, and each layout's wall time, CPU time and peak resident
// memory of the orvex-estoque process, per backend, in one run: the medians
// of RUNS runs, the backends taking turns (so a drift in the machine's speed
// touches both), and the server's wall time over the embedded one. The
// server runs with its default memory settings (work_mem 4 MB: the sort of
// the analytical report goes to disk there, as on a server nobody tuned);
// run under taskset, the server's processes share the same cores.
// usage: bench_backends [N [RUNS]]   (labels, default 1000000; runs, default 3)
#include "pgcluster_script.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Run {
    int status = -1;
    double seconds = 0, cpu = 0;
    long peakKb = 0;
};

// Runs a program to its end; wait4 gives its own peak memory and CPU time.
Run spawn(const QString &program, const QStringList &args)
{
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    Run r;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return r;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = t.nsecsElapsed() / 1e9;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.peakKb = ru.ru_maxrss;
    return r;
}

using bench::script;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 labels = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    if (labels <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_backends [N [RUNS]]\n");
        return 2;
    }
    // Under /tmp when root: the server runs as an unprivileged user who must reach it.
    const QString base = (geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath());
    QTemporaryDir tmp(base + QStringLiteral("/orvex-bench-XXXXXX"));
    // The cluster's own directory (the script gives it to the server's user
    // and removes it when it stops the server).
    QTemporaryDir own(base + QStringLiteral("/orvex-bench-pg-XXXXXX"));
    own.setAutoRemove(false);
    const QString cluster = own.path();
    if (!script(QStringLiteral("start"), cluster, {QString::number(getpid())})) {
        std::fprintf(stderr, "bench_backends: the private PostgreSQL cluster did not start\n");
        return 1;
    }
    QFile pw(cluster + QStringLiteral("/password"));
    pw.open(QIODevice::ReadOnly);
    qputenv("PGPASSWORD", pw.readAll().trimmed());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString socket = cluster + QStringLiteral("/socket");
    {
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("host=%1 dbname=postgres user=orvex_test").arg(socket),
                                            QStringLiteral("-qc"), QStringLiteral("CREATE DATABASE orvex_bench")});
        psql.waitForFinished(60000);
    }
    const QString server = QStringLiteral("host=%1 dbname=orvex_bench user=orvex_test").arg(socket);
    const QString dir = tmp.filePath(QStringLiteral("hostdb"));

    std::printf("%lld labels; orvex-estoque, whole period, company 1; medians of %d runs\n\n", static_cast<long long>(labels), runs);
    std::printf("%-10s %-12s %9s %9s %10s\n", "backend", "step", "wall s", "CPU s", "peak MB");
    int failures = 0;
    const auto show = [&](const char *backend, const char *step, const Run &r) {
        if (r.status != 0)
            ++failures;
        std::printf("%-10s %-12s %9.2f %9.2f %10.1f%s\n", backend, step, r.seconds, r.cpu, r.peakKb / 1024.0,
                    r.status == 0 ? "" : "   FAILED");
        std::fflush(stdout);
    };
    const QStringList create{QStringLiteral("--labels"), QString::number(labels), QStringLiteral("--seed"),
                             QStringLiteral("1"), QStringLiteral("--role-password"), QStringLiteral("BENCHROLE1")};
    struct Backend { const char *name; QString db; };
    const Backend backends[] = {{"embedded", dir}, {"server", server}};
    for (const Backend &b : backends)
        show(b.name, "create", spawn(QStringLiteral(ORVEX_HOSTDB), QStringList{QStringLiteral("create"), b.db} + create));
    const auto median = [](std::vector<Run> all, double Run::*field) {
        std::sort(all.begin(), all.end(), [field](const Run &a, const Run &b) { return a.*field < b.*field; });
        return all[all.size() / 2].*field;
    };
    for (const bool synthetic : {false, true}) {
        std::vector<Run> of[2];
        for (int k = 0; k < runs; ++k)
            for (int i = 0; i < 2; ++i) {
                QStringList args{"--db", backends[i].db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099",
                                 "--user", "orvex_test", "--pdf", tmp.filePath(QStringLiteral("r.pdf"))};
                if (synthetic)
                    args << QStringLiteral("--sintetico");
                of[i].push_back(spawn(QStringLiteral(ORVEX_ESTOQUE), args));
            }
        double wall[2];
        for (int i = 0; i < 2; ++i) {
            Run m;
            m.status = 0;
            for (const Run &r : of[i]) {
                m.status = std::max(m.status, r.status);
                m.peakKb = std::max(m.peakKb, r.peakKb);
            }
            m.seconds = wall[i] = median(of[i], &Run::seconds);
            m.cpu = median(of[i], &Run::cpu);
            show(backends[i].name, synthetic ? "synthetic" : "analytical", m);
        }
        std::printf("%-10s %-12s %9.2fx\n", "server/emb", synthetic ? "synthetic" : "analytical", wall[1] / wall[0]);
        std::fflush(stdout);
    }
    script(QStringLiteral("stop"), cluster);
    return failures == 0 ? 0 : 1;
}
