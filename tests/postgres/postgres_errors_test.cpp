// Server errors in Oracle's words where the meaning is the same, the server's
// own text in parentheses after it.
#include "cluster.h"
#include "platform/exceptions.h"

using namespace pgtest;
using db::Value;
using platform::EDatabaseError;

namespace {

class PostgresErrors : public PgTest {};

TEST_F(PostgresErrors, MapToOracleCodes)
{
    conn->execute(QStringLiteral("CREATE TABLE err_t (id int PRIMARY KEY, name varchar(5) NOT NULL)"), {});
    conn->execute(QStringLiteral("CREATE TABLE err_child (id int REFERENCES err_t)"), {});
    conn->execute(QStringLiteral("INSERT INTO err_t VALUES (1, 'a')"), {});
    conn->execute(QStringLiteral("INSERT INTO err_child VALUES (1)"), {});
    const struct {
        const char *sql;
        const char *oracle; // start of the message
        const char *server; // in the server's words, in parentheses
    } cases[] = {
        {"SELECT * FROM no_such_table", "ORA-00942: table or view does not exist (", "no_such_table"},
        {"SELECT no_such_col FROM err_t", "ORA-00904: \"NO_SUCH_COL\": invalid identifier (", "does not exist"},
        {"SELECT no_such_fn(1)", "ORA-00904: \"NO_SUCH_FN\": invalid identifier (", "does not exist"},
        {"INSERT INTO err_t VALUES (1, 'b')", "ORA-00001: unique constraint (", "duplicate key"},
        {"INSERT INTO err_t VALUES (2, NULL)", "ORA-01400: cannot insert NULL into (", "\"ERR_T\".\"NAME\")"},
        {"INSERT INTO err_child VALUES (9)", "ORA-02291: integrity constraint violated - parent key not found (", "foreign key"},
        {"DELETE FROM err_t", "ORA-02292: integrity constraint violated - child record found (", "foreign key"},
        {"INSERT INTO err_t VALUES (3, 'toolong')", "ORA-12899: value too large for column (", "too long"},
        {"SELECT 1 / 0", "ORA-01476: divisor is equal to zero (", "division by zero"},
        {"DO $$BEGIN RAISE EXCEPTION 'no right' USING ERRCODE = '42501'; END$$", "ORA-01031: insufficient privileges (",
         "no right"},
        {"SELECT 'abc'::integer", "ORA-01722: invalid number (", "invalid input syntax"},
        {"DO $$BEGIN RAISE EXCEPTION 'standby' USING ERRCODE = '25006'; END$$",
         "ORA-16000: database open for read-only access (", "standby"},
        {"SELEC 1", "ORA-00900: invalid SQL statement (", "syntax error"},
        {"SELECT id FROM err_t WHERE", "ORA-00936: missing expression (", "syntax error"},
        {"SELECT id, FROM err_t", "ORA-00936: missing expression (", "syntax error"},
        {"SELECT id FROM err_t x y", "ORA-00933: SQL command not properly ended (", "syntax error"},
        {"DO $$BEGIN RAISE EXCEPTION 'waits' USING ERRCODE = '40P01'; END$$",
         "ORA-00060: deadlock detected while waiting for resource (", "waits"},
        {"DO $$BEGIN RAISE EXCEPTION 'ORA-20001: no stock for ?1'; END$$", "ORA-20001: no stock for ?1\n", "DO $$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            conn->execute(QString::fromUtf8(c.sql), {});
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.oracle))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.server))) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QString::fromUtf8(c.sql))) << "the statement closes the message";
            EXPECT_EQ(e.databaseText().left(9).toStdString(), std::string(c.oracle).substr(0, 9)); // the code alone
        }
    }
}

TEST_F(PostgresErrors, WaitsCutShortMapToo)
{
    conn->execute(QStringLiteral("CREATE TABLE locked (id int)"), {});
    conn->execute(QStringLiteral("INSERT INTO locked VALUES (1)"), {});
    auto other = connect();
    other->execute(QStringLiteral("BEGIN"), {});
    EXPECT_EQ(rows(*other, QStringLiteral("SELECT * FROM locked FOR UPDATE")).size(), 1u);
    const struct {
        const char *setup, *sql, *oracle;
    } cases[] = {
        {"SELECT 1", "SELECT * FROM locked FOR UPDATE NOWAIT", "ORA-00054: resource busy"},
        {"SET lock_timeout = 100", "UPDATE locked SET id = 2", "ORA-00054: resource busy"},
        {"SET statement_timeout = 100", "SELECT pg_sleep(5)", "ORA-01013: user requested cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        conn->execute(QString::fromUtf8(c.setup), {});
        try {
            conn->execute(QString::fromUtf8(c.sql), {});
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.oracle))) << e.message().toStdString();
        }
        conn->execute(QStringLiteral("RESET lock_timeout"), {});
        conn->execute(QStringLiteral("RESET statement_timeout"), {});
    }
    other->execute(QStringLiteral("ROLLBACK"), {});
    EXPECT_EQ(rows(*conn, QStringLiteral("SELECT * FROM locked FOR UPDATE NOWAIT")).size(), 1u);
}

} // namespace
