#include "cluster.h"
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <unistd.h>

namespace pgtest {
namespace {

QString schemaName; // the running test's schema

Cluster &state()
{
    static Cluster c;
    return c;
}

QString script() { return QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/pgcluster.sh"); }

QString runScript(const QString &cmd, const QString &dir, const QStringList &more = {})
{
    QProcess p;
    p.start(script(), QStringList{cmd, dir} + more);
    if (!p.waitForFinished(120000))
        return QStringLiteral("pgcluster.sh %1 %2 did not finish").arg(cmd, dir);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("pgcluster.sh %1 %2 failed: %3").arg(cmd, dir, QString::fromUtf8(p.readAllStandardError()).trimmed());
    return {};
}

bool readCluster(const QString &dir)
{
    Cluster &c = state();
    QFile pw(dir + QStringLiteral("/password"));
    if (!QFile::exists(dir + QStringLiteral("/socket/.s.PGSQL.5432")) || !QFile::exists(dir + QStringLiteral("/data/postmaster.pid"))
        || !pw.open(QIODevice::ReadOnly))
        return false;
    c.dir = dir;
    c.socket = dir + QStringLiteral("/socket");
    c.password = QString::fromUtf8(pw.readAll()).trimmed();
    return true;
}

class ClusterEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Not in the build directory: the server runs as an unprivileged user
        // when the tests run as root, and that user may not reach a build
        // directory under a private home; a socket path also has to stay short.
        QTemporaryDir dir((geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath()) + QStringLiteral("/orvex-pg-XXXXXX"));
        if (!dir.isValid()) {
            state().failure = QStringLiteral("the private PostgreSQL cluster could not start: no temporary directory: ") +
                              dir.errorString();
            return;
        }
        dir.setAutoRemove(false); // the script removes it when it stops the server
        m_own = dir.path();
        // Stopped at the end of the run, and by the script's watcher should
        // this process end by a signal or a crash.
        const QString err = runScript(QStringLiteral("start"), m_own, {QString::number(getpid())});
        if (!err.isEmpty() || !readCluster(m_own))
            state().failure = QStringLiteral("the private PostgreSQL cluster could not start: ") +
                              (err.isEmpty() ? QStringLiteral("no socket in ") + m_own : err);
    }
    void TearDown() override
    {
        if (!m_own.isEmpty())
            runScript(QStringLiteral("stop"), m_own);
        m_own.clear();
    }
    ~ClusterEnvironment() override { TearDown(); }

private:
    QString m_own;
};

[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

} // namespace

const Cluster &cluster() { return state(); }

QString restartCluster()
{
    return cluster().failure.isEmpty() ? runScript(QStringLiteral("restart"), cluster().dir) : cluster().failure;
}

ExtraCluster::ExtraCluster(const QString &standbyOf)
{
    QTemporaryDir tmp((geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath()) + QStringLiteral("/orvex-pgx-XXXXXX"));
    if (!tmp.isValid()) {
        failure = tmp.errorString();
        return;
    }
    tmp.setAutoRemove(false); // the script removes it when it stops the server
    dir = tmp.path();
    const QString pid = QString::number(getpid());
    failure = standbyOf.isEmpty() ? runScript(QStringLiteral("start"), dir, {pid})
                                  : runScript(QStringLiteral("standby"), dir, {standbyOf, pid});
    socket = dir + QStringLiteral("/socket");
    QFile pw(dir + QStringLiteral("/password"));
    if (failure.isEmpty() && pw.open(QIODevice::ReadOnly))
        password = QString::fromUtf8(pw.readAll()).trimmed();
}

ExtraCluster::~ExtraCluster() { stop(); }

QString ExtraCluster::stop()
{
    if (dir.isEmpty())
        return {};
    const QString err = runScript(QStringLiteral("stop"), dir);
    dir.clear();
    return err;
}

bool caughtUp(db::Connection &primary, db::Connection &standby)
{
    auto text = [](db::Connection &c, const QString &sql) {
        auto cur = c.execute(sql, {});
        return cur->next() ? cur->value(0).asString() : QString();
    };
    const QString lsn = text(primary, QStringLiteral("SELECT pg_current_wal_lsn()::text"));
    for (int i = 0; i < 600; ++i) {
        if (text(standby, QStringLiteral("SELECT (pg_last_wal_replay_lsn() >= '%1'::pg_lsn)::text").arg(lsn)) == QLatin1String("true"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QString keyValueServer() { return QStringLiteral("host=%1 dbname=postgres").arg(cluster().socket); }

QStringList params()
{
    return {QStringLiteral("SERVER NAME=") + keyValueServer(), QStringLiteral("USER NAME=orvex_test"),
            QStringLiteral("PASSWORD=") + cluster().password};
}

std::unique_ptr<db::Connection> connect()
{
    auto c = db::connect(QStringLiteral("ORACLE"), params() << QStringLiteral("SQL DIALECT=PostgreSQL"));
    if (!schemaName.isEmpty())
        c->execute(QStringLiteral("SET search_path TO ") + schemaName, {});
    return c;
}

namespace {

// The current test's name as part of an SQL name: a parameterized test's
// has a slash.
QString testNameForSql()
{
    QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    return name.left(40);
}

} // namespace

void PgTest::SetUp()
{
    if (!cluster().failure.isEmpty())
        FAIL() << cluster().failure.toStdString();
    schemaName = QStringLiteral("t_%1_%2").arg(testNameForSql()).arg(getpid());
    conn = db::connect(QStringLiteral("ORACLE"), params() << QStringLiteral("SQL DIALECT=PostgreSQL"));
    conn->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName), {});
    conn->execute(QStringLiteral("CREATE SCHEMA ") + schemaName, {});
    conn->execute(QStringLiteral("SET search_path TO ") + schemaName, {});
}

void PgTest::TearDown()
{
    if (conn) {
        try {
            conn->execute(QStringLiteral("ROLLBACK"), {});
            conn->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName), {});
        } catch (const std::exception &) {
        }
    }
    conn.reset();
    schemaName.clear();
}

std::vector<std::vector<db::Value>> PgTest::rows(db::Connection &c, const QString &sql, const std::vector<db::Value> &params)
{
    std::vector<std::vector<db::Value>> out;
    auto cur = c.execute(sql, params);
    while (cur->next()) {
        std::vector<db::Value> row;
        for (int i = 0; i < cur->columnCount(); ++i)
            row.push_back(cur->value(i));
        out.push_back(std::move(row));
    }
    return out;
}

db::Value PgTest::scalar(db::Connection &c, const QString &sql, const std::vector<db::Value> &params)
{
    const auto r = rows(c, sql, params);
    return r.empty() || r.front().empty() ? db::Value() : r.front().front();
}

void PgDatabaseTest::SetUp()
{
    PgTest::SetUp();
    if (HasFatalFailure())
        return;
    dbName = QStringLiteral("db_%1_%2").arg(testNameForSql()).arg(getpid());
    conn->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + dbName, {});
    conn->execute(QStringLiteral("CREATE DATABASE ") + dbName, {});
}

void PgDatabaseTest::dropDatabase()
{
    if (!conn || dbName.isEmpty())
        return;
    try {
        conn->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName), {});
    } catch (const std::exception &) {
    }
}

void PgDatabaseTest::TearDown()
{
    dropDatabase();
    PgTest::TearDown();
}

QString PgDatabaseTest::address() const
{
    return QStringLiteral("host=%1 dbname=%2").arg(cluster().socket, dbName);
}

QStringList PgDatabaseTest::serverParams() const
{
    return {QStringLiteral("SERVER NAME=") + address(), QStringLiteral("USER NAME=orvex_test"),
            QStringLiteral("PASSWORD=") + cluster().password};
}

} // namespace pgtest
