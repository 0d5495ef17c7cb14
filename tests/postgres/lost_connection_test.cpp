// A server connection lost under the engine: the statement or the cursor that
// meets the loss fails with ORA-03113; the next statement connects again with
// the session as it was (company, NLS formats, the host's session rows, the
// role), except after a loss inside a transaction, where every statement
// fails until the caller rolls back. A report whose server process ends
// mid-read exits non-zero with nothing written.
#include "cluster.h"
#include "programs.h"

#include "data/datamodule.h"
#include "db/postgres_backend.h"
#include "hostdb/hostdb.h"
#include "platform/exceptions.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>

namespace {

using db::Value;

const char kRolePassword[] = "R0LEPASSW0RD5";

void run(db::Connection &c, const QString &sql, const std::vector<Value> &params = {})
{
    auto cur = c.execute(sql, params);
    while (cur->next()) {
    }
}

// The session's state as the module reads it: company, a date in the
// session's format, the host's session rows, the enabled roles.
QString sessionState(db::Connection &c)
{
    QStringList out;
    for (const char *sql : {"SELECT ORVEX.PKG_ORVEX.GET_EMPRESA FROM DUAL",
                            "SELECT TO_CHAR(TO_DATE('05/03/2024', 'DD/MM/YYYY')) FROM DUAL",
                            "SELECT COUNT(*) FROM ORVEX.ORVEX_SESSION", "SELECT COUNT(*) FROM SESSION_ROLES"}) {
        auto cur = c.execute(QString::fromLatin1(sql), {});
        out << (cur->next() ? cur->value(0).asString() : QStringLiteral("-"));
    }
    return out.join(QLatin1Char(' '));
}

void sessionRow(db::Connection &c, const char *name)
{
    run(c, QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, '2', 1)"),
        {Value::fromString(QString::fromLatin1(name))});
}

int lostCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::EDatabaseError &e) {
        return e.code();
    }
    return 0;
}

class LostConnection : public pgtest::PgDatabaseTest {
protected:
    void create(int labels)
    {
        hostdb::registerStoredCode();
        hostdb::Options opts;
        opts.labels = labels;
        opts.seed = 3;
        opts.rolePassword = QString::fromLatin1(kRolePassword);
        hostdb::createOnServer(serverParams(), opts);
    }
    // Ends a server process from another connection and waits until it is gone.
    void terminate(int pid)
    {
        ASSERT_EQ(scalar(*conn, QStringLiteral("SELECT pg_terminate_backend(?1::int, 10000)::text"), {Value::fromInteger(pid)})
                      .asString(),
                  QStringLiteral("true"));
    }
    int backendPid(db::Connection &c) { return int(scalar(c, QStringLiteral("SELECT pg_backend_pid() FROM DUAL")).asInteger()); }
};

TEST_F(LostConnection, TheNextStatementConnectsAgainWithTheSessionAsItWas)
{
    create(400);
    enum class Loss { CursorOpen, BetweenStatements, ClusterRestart, InTransaction };
    const struct {
        const char *name;
        Loss loss;
    } cases[] = {
        {"server process ended with a cursor open", Loss::CursorOpen},
        {"server process ended between statements", Loss::BetweenStatements},
        {"cluster restarted between statements", Loss::ClusterRestart},
        {"server process ended inside a transaction", Loss::InTransaction},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto c = db::connect(QStringLiteral("ORACLE"), serverParams());
        run(*c, data::roleStatement(QString::fromLatin1(kRolePassword)));
        run(*c, QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
        run(*c, QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;"), {Value::fromInteger(2)});
        sessionRow(*c, "*BDE*LANGUAGE");
        const QString before = sessionState(*c);
        ASSERT_EQ(before, QStringLiteral("2 05/03/2024 1 1"));
        const int firstPid = backendPid(*c);
        switch (k.loss) {
        case Loss::CursorOpen: {
            // Far more rows than the socket holds: the server is still sending.
            auto cur = c->execute(QStringLiteral("SELECT A.SEQUENCIAL_LOTE_ENTRADA, B.SEQUENCIAL_LOTE_ENTRADA"
                                                 " FROM ORVEX_PCP.LOTE_ENTRADA A, ORVEX_PCP.LOTE_ENTRADA B"),
                                  {});
            ASSERT_TRUE(cur->next());
            terminate(firstPid);
            EXPECT_EQ(lostCode([&] {
                          while (cur->next()) {
                          }
                      }),
                      3113);
            break;
        }
        case Loss::BetweenStatements:
            terminate(firstPid);
            break;
        case Loss::ClusterRestart:
            ASSERT_EQ(pgtest::restartCluster().toStdString(), "");
            conn = pgtest::connect();
            break;
        case Loss::InTransaction:
            db::postgres::executeScript(c.get(), QStringLiteral("BEGIN"));
            sessionRow(*c, "*BDE*LOST");
            terminate(firstPid);
            // The transaction's work is gone: nothing runs on as if it were not.
            EXPECT_EQ(lostCode([&] { sessionState(*c); }), 3113);
            EXPECT_EQ(lostCode([&] { sessionRow(*c, "*BDE*AFTER"); }), 3113);
            EXPECT_EQ(lostCode([&] { run(*c, QStringLiteral("ROLLBACK")); }), 0);
            break;
        }
        EXPECT_EQ(sessionState(*c), before);
        EXPECT_NE(backendPid(*c), firstPid);
        // The connection reads and writes as before.
        EXPECT_GT(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM ORVEX_PCP.LOTE_ENTRADA")).asInteger(), 0);
        sessionRow(*c, "*BDE*NEXT");
        EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM ORVEX.ORVEX_SESSION")).asInteger(), 2);
    }
}

TEST_F(LostConnection, AReportWhoseServerProcessEndsMidReadExitsNonZeroWithNothingWritten)
{
    create(20000);
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("r.pdf")), csv = tmp.filePath(QStringLiteral("r.csv"));
    QProcess p;
    pgtest::prepare(p, pgtest::cluster().password);
    p.start(pgtest::estoqueProgram(), {"--db", address() + QStringLiteral(" user=orvex_test"), "--empresa", "1", "--de",
                                       "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf, "--csv", csv});
    ASSERT_TRUE(p.waitForStarted());
    const auto poll = [&](const QString &sql, const std::vector<Value> &params) {
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
            if (const qint64 v = scalar(*conn, sql, params).asInteger())
                return v;
            if (p.waitForFinished(2))
                break;
        }
        return qint64(0);
    };
    // The report's statement (known by its first column: the server keeps
    // only the start of a long text) with the server waiting to write rows to
    // the program, which lays pages out slower than they come; the program
    // then held still: its cursor is open with rows to come.
    const QString blocked = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = ?1 AND wait_event = 'ClientWrite'"
                                           " AND backend_type = 'client backend' AND query ILIKE '%tmp.codigo_linha%'");
    const qint64 backend = poll(blocked, {Value::fromString(dbName)});
    ASSERT_NE(backend, 0) << "the report's statement was never seen sending rows";
    ::kill(pid_t(p.processId()), SIGSTOP);
    QThread::msleep(200);
    EXPECT_EQ(poll(blocked, {Value::fromString(dbName)}), backend);
    terminate(int(backend));
    ::kill(pid_t(p.processId()), SIGCONT);
    const pgtest::Outcome r = pgtest::finish(p);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("ORA-03113"))) << r.err.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
