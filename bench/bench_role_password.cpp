// The cost of checking the role password (SET ROLE ... IDENTIFIED BY) for each
// stored form of its hash: in the embedded database's C++ and on a PostgreSQL
// server (a private cluster this program starts and stops), where the check
// runs in PL/pgSQL and pgcrypto. The median of a few checks each.
// usage: bench_role_password   (arguments are ignored)
#include "pgcluster_script.h"
#include "hostdb/hostdb.h"
#include "hostdb/password.h"

#include "db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 5;

double medianSeconds(const std::function<void()> &check)
{
    std::vector<double> s;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        check();
        s.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

using bench::script;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace hostdb::password;
    const QString pw = QStringLiteral("BENCHROLE1");
    const QByteArray salt = randomSalt();
    const struct {
        const char *name;
        QString hash, salt;
        qint64 iterations;
    } forms[] = {
        {"PBKDF2-SHA256 600,000 (new, embedded)", storedForm(pw, Scheme::Pbkdf2Sha256), {}, 0},
        {"bcrypt cost 12 (new, server)", storedForm(pw, Scheme::Bcrypt), {}, 0},
        {"PBKDF2-SHA256 20,000 (older form)", QString::fromLatin1(pbkdf2Sha256(pw.toUtf8(), salt, 20000).toHex()),
         QString::fromLatin1(salt.toHex()), 20000},
    };

    std::printf("%-40s %12s %12s\n", "stored form", "embedded s", "server s");
    const QString base = (geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath());
    QTemporaryDir own(base + QStringLiteral("/orvex-bench-pg-XXXXXX"));
    own.setAutoRemove(false); // the script removes it when it stops the server
    const QString cluster = own.path();
    std::unique_ptr<db::Connection> server;
    if (script(QStringLiteral("start"), cluster, {QString::number(getpid())})) {
        QFile pwFile(cluster + QStringLiteral("/password"));
        pwFile.open(QIODevice::ReadOnly);
        const QString dbPw = QString::fromUtf8(pwFile.readAll().trimmed());
        const QString socket = cluster + QStringLiteral("/socket");
        const QStringList admin{QStringLiteral("SERVER NAME=host=%1 dbname=postgres").arg(socket),
                                QStringLiteral("USER NAME=orvex_test"), QStringLiteral("PASSWORD=") + dbPw,
                                QStringLiteral("SQL DIALECT=PostgreSQL")};
        db::connect(QStringLiteral("ORACLE"), admin)->execute(QStringLiteral("CREATE DATABASE orvex_bench"), {});
        const QStringList params{QStringLiteral("SERVER NAME=host=%1 dbname=orvex_bench").arg(socket),
                                 QStringLiteral("USER NAME=orvex_test"), QStringLiteral("PASSWORD=") + dbPw};
        hostdb::Options o;
        o.labels = 0;
        o.rolePassword = pw;
        hostdb::createOnServer(params, o);
        hostdb::registerStoredCode();
        server = db::connect(QStringLiteral("ORACLE"), params);
    } else {
        std::fprintf(stderr, "bench_role_password: no private PostgreSQL cluster; embedded figures only\n");
    }
    for (const auto &f : forms) {
        const double embedded = medianSeconds([&] { verify(pw, f.hash, f.salt, f.iterations); });
        double onServer = -1;
        if (server) {
            server->execute(QStringLiteral("update orvex.senha_papel set hash = ?1, salt = ?2, iteracoes = ?3"),
                            {db::Value::fromString(f.hash), f.salt.isEmpty() ? db::Value() : db::Value::fromString(f.salt),
                             f.iterations ? db::Value::fromInteger(f.iterations) : db::Value()});
            onServer = medianSeconds([&] {
                server->execute(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(pw), {});
            });
        }
        std::printf("%-40s %12.3f %12.3f\n", f.name, embedded, onServer);
    }
    server.reset();
    script(QStringLiteral("stop"), cluster);
    return 0;
}
