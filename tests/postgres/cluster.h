#pragma once
// The private PostgreSQL cluster the server tests run against: the test
// program starts it in a private temporary directory before its first test and stops it
// after its last; the cluster script's watcher stops it should the program end
// by a signal or a crash. When no server can be had, every test fails with the
// reason.
#include "db/connection.h"
#include <gtest/gtest.h>

namespace pgtest {

struct Cluster {
    QString dir;      // DIR of tests/support/pgcluster.sh
    QString socket;   // the Unix socket's directory
    QString password; // orvex_test's password, made up when the cluster was
    QString failure;  // why there is no server (empty when there is one)
};
const Cluster &cluster();

// Restarts the cluster (a fast shutdown: every session ends); the error, or empty.
QString restartCluster();

// A cluster of a test's own beside the program's: a new primary, or a
// streaming standby (pg_basebackup -R: read-only, the same login and
// password) of the cluster in standbyOf. Stopped and removed at scope's end.
class ExtraCluster {
public:
    explicit ExtraCluster(const QString &standbyOf = {});
    ~ExtraCluster();
    ExtraCluster(const ExtraCluster &) = delete;
    ExtraCluster &operator=(const ExtraCluster &) = delete;
    QString stop(); // an immediate shutdown; the error, or empty
    QString failure; // why there is none (empty when there is one)
    QString dir, socket, password;
};

// Waits (up to 30 s) until a standby has replayed what its primary wrote so far.
bool caughtUp(db::Connection &primary, db::Connection &standby);

// "SERVER NAME=host=... dbname=postgres", "USER NAME=orvex_test", "PASSWORD=...".
QStringList params();
QString keyValueServer(); // the server name above

// A connection speaking the server's own SQL (no Oracle dialect) whose
// search_path is the test's own schema (see PgTest).
std::unique_ptr<db::Connection> connect();

// Every server test derives from this: it fails when there is no server and
// gives each test a schema of its own (tests run in parallel processes on one
// cluster), dropped at the end. Its conn speaks the server's own SQL.
class PgTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs a statement and reads all its rows (for set-up and checks).
    std::vector<std::vector<db::Value>> rows(db::Connection &c, const QString &sql, const std::vector<db::Value> &params = {});
    db::Value scalar(db::Connection &c, const QString &sql, const std::vector<db::Value> &params = {});
    std::unique_ptr<db::Connection> conn;
};

// A test with a database of its own on the cluster (a host database needs
// its fixed schema names), created before the test and dropped after it.
class PgDatabaseTest : public PgTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void dropDatabase();
    QString address() const; // "host=SOCKET dbname=NAME"
    // The parameter list of a connection to it as orvex_test.
    QStringList serverParams() const;
    QString dbName;
};

} // namespace pgtest
