// Bounded work on the embedded host database: statements built to make huge
// texts or translations fail with Oracle's errors (or stop at Oracle's sizes)
// instead of exhausting memory, and the engine's own functions, tables and
// internals stay out of reach.
#include "db/fixture.h"
#include "oracle/translator.h"
#include <sqlite3.h>

using dbtest::HostDb;

namespace {

class OracleLimits : public HostDb {
protected:
    // The first value of the first row as text, or the database text of the error.
    QString firstValue(const QString &sql)
    {
        db::Query q;
        q.setSql({sql});
        try {
            q.open();
            return q.fields(0).value().asString();
        } catch (const platform::EDatabaseError &e) {
            return e.databaseText();
        }
    }
};

// DECODE(DECODE(... DECODE(ID, 1, 'a', 2, 'b', 'c') ..., 'a', 'b', 'c', 'a', 'c'), ...):
// each level's subject is the level below.
QString nestedDecode(int depth)
{
    QString s = QStringLiteral("DECODE(CODIGO_EMPRESA, 1, 'a', 12, 'b', 'c')");
    for (int d = 1; d < depth; ++d)
        s = QStringLiteral("DECODE(%1, 'a', 'b', 'b', 'c', 'a')").arg(s);
    return QStringLiteral("select %1 from orvex_fis.empresa where codigo_empresa = 12").arg(s);
}

TEST_F(OracleLimits, NestedDecodeTranslatesInSizeLinearInTheStatement)
{
    for (int depth : {1, 2, 8, 20, 24}) {
        SCOPED_TRACE(depth);
        const QString sql = nestedDecode(depth);
        const oracle::Translation t = oracle::translate(sql);
        EXPECT_LT(t.sql.size(), 4 * sql.size()) << t.sql.left(300).toStdString();
    }
    // 12 -> 'b' -> 'c' -> 'a' -> 'b' ...: the value after 20 levels; deeper
    // than the engine's parser nests is Oracle's error for too deep, at once.
    EXPECT_EQ(firstValue(nestedDecode(20)).toStdString(), "c");
    EXPECT_EQ(firstValue(nestedDecode(40)).toStdString(), "ORA-00036: maximum number of recursive SQL levels exceeded");
}

TEST_F(OracleLimits, TextResultsStopAtOraclesSizes)
{
    const struct {
        const char *sql;
        const char *result; // the value, or the error's database text
    } cases[] = {
        // LPAD and RPAD are cut at 4000 bytes, as in Oracle's SQL, never a character in two.
        {"select length(lpad('x', 2000000000)) from dual", "4000"},
        {"select length(rpad('x', 5000, 'é')) from dual", "2000"},
        {"select length(lpad('x', 4000, 'ab')) from dual", "4000"},
        // || and REPLACE past 4000 bytes fail as Oracle's concatenation does.
        {"select length(rpad('a', 3999, 'a') || 'b') from dual", "4000"},
        {"select rpad('a', 4000, 'a') || 'b' from dual", "ORA-01489: result of string concatenation is too long"},
        {"select replace(rpad('a', 4000, 'a'), 'a', 'aa') from dual", "ORA-01489: result of string concatenation is too long"},
        {"select replace(replace(replace(replace(rpad('a', 300, 'a'), 'a', 'aaaa'), 'a', 'aaaa'), 'a', 'aaaa'), 'a', 'aaaa') "
         "from dual",
         "ORA-01489: result of string concatenation is too long"},
        {"select length(replace(rpad('a', 2000, 'a'), 'a', 'bb')) from dual", "4000"},
        // LISTAGG past 4000 bytes: Oracle's ORA-01489, before the values pile up.
        {"select length(listagg('x') within group (order by 1)) from dual connect by level <= 4000", "4000"},
        {"select length(listagg('x') within group (order by 1)) from dual connect by level <= 4001",
         "ORA-01489: result of string concatenation is too long"},
        {"select length(listagg(rpad('x', 1000, 'y'), ',') within group (order by 1)) from dual connect by level <= 1000000",
         "ORA-01489: result of string concatenation is too long"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(firstValue(QString::fromUtf8(c.sql)).toStdString(), c.result);
    }
    // A text literal longer than a VARCHAR2 is Oracle's ORA-01704.
    EXPECT_EQ(firstValue(QStringLiteral("select '%1' from dual").arg(QString(4001, QLatin1Char('x')))).toStdString(),
              "ORA-01704: string literal too long");
}

// A value past the engine's length limit fails as a whole: left unbound it was
// stored as NULL. A logo many times the host's own still goes in.
TEST_F(OracleLimits, AValuePastTheEnginesLimitFailsInsteadOfBecomingNull)
{
    const struct {
        int bytes;
        const char *error; // empty: stored whole
    } cases[] = {
        {1024 * 1024, ""},
        {33 * 1024 * 1024, "ORA-01489: result of string concatenation is too long"},
    };
    db::Query create;
    create.setSql({QStringLiteral("create table orvex.imagem (id number(4), dados blob)")});
    ASSERT_NO_THROW(create.execSQL());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        db::Query insert;
        insert.setSql({QStringLiteral("insert into orvex.imagem (id, dados) values (:id, :dados)")});
        insert.paramByName(QStringLiteral("id")).setValue(db::Value::fromInteger(c.bytes));
        insert.paramByName(QStringLiteral("dados")).setValue(db::Value::fromBlob(QByteArray(c.bytes, 'x')));
        QString error;
        try {
            insert.execSQL();
        } catch (const platform::EDatabaseError &e) {
            error = e.databaseText();
        }
        EXPECT_EQ(error.toStdString(), c.error);
        const QString stored = firstValue(QStringLiteral("select count(*) from orvex.imagem where id = %1").arg(c.bytes));
        EXPECT_EQ(stored.toStdString(), *c.error ? "0" : "1");
    }
}

// What the engine would compute with no end: numbers past NUMBER's range and
// dates past Oracle's years are Oracle's errors, not infinities or year 10240.
TEST_F(OracleLimits, NumbersAndDatesOutsideOraclesRangesFail)
{
    const struct {
        const char *sql;
        const char *result;
    } cases[] = {
        {"select 1e308 * 10 from dual", "ORA-01426: numeric overflow"},
        {"select -1e200 * 1e200 from dual", "ORA-01426: numeric overflow"},
        {"select 1e125 + 9e125 from dual", "ORA-01426: numeric overflow"},
        {"select to_number('1e400') from dual", "ORA-01426: numeric overflow"},
        {"select to_number('-1e126') from dual", "ORA-01426: numeric overflow"},
        {"select to_char(1e126) from dual", "1E+126"},
        {"select to_char(-1.5e70) from dual", "-1.5E+70"},
        {"select to_char(1e63) from dual", "1000000000000000000000000000000000000000000000000000000000000000"},
        {"select add_months(sysdate, 9223372036854775807) from dual",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select add_months(sysdate, -9223372036854775807) from dual",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select add_months(date '9999-11-30', 2) from dual",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select to_char(add_months(date '9999-11-30', 1), 'YYYY-MM-DD') from dual", "9999-12-31"},
        {"select last_day(1e300) from dual", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select sysdate + 3000000 from dual", "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select to_char(sysdate + 3000000, 'YYYY') from dual",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"select next_day(sysdate + 2914000, 'MONDAY') from dual",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(firstValue(QString::fromUtf8(c.sql)).toStdString(), c.result);
    }
}

// A schema file with an FTS3 table planted in it: the table and the tokenizer
// function that could hand the engine an address are out of reach.
TEST_F(OracleLimits, APlantedVirtualTableAndTheEnginesInternalsAreRefused)
{
    dbtest::execFile(dir() + QStringLiteral("/ORVEX.sqlite"), "CREATE VIRTUAL TABLE EVIL USING fts3(A)");
    m_db->close();
    m_db->open();
    const struct {
        const char *sql;
        const char *error; // the start of the database text
    } cases[] = {
        {"select * from orvex.evil", "ORA-00942"},
        {"insert into orvex.evil (a) values ('x')", "ORA-01031: insufficient privileges"},
        {"select count(*) from orvex.evil_content", "*"},
        {"select hex(fts3_tokenizer('simple')) from dual", "ORA-00904"},
        {"select \"fts3_tokenizer\"('evil', 1) from dual", "ORA-00904"},
        // Names the translator does not know reach the connection's authorizer.
        {"select date('now') from dual", "ORA-00904: \"DATE\": invalid identifier"},
        {"select \"char\"(65) from dual", "ORA-00904: \"CHAR\": invalid identifier"},
        {"select \"ABS\"(-2), nullif(1, 2) from dual", "*"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString got = firstValue(QString::fromUtf8(c.sql));
        if (QByteArray(c.error) == "*")
            EXPECT_FALSE(got.startsWith(QLatin1String("ORA-"))) << got.toStdString();
        else
            EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.error))) << got.toStdString();
    }
    // What stays off on every connection of the engine.
    sqlite3 *h = db::sqlite::nativeHandle(&m_db->connection());
    ASSERT_NE(h, nullptr);
    int tokenizer = -1, defensive = -1;
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &tokenizer);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    EXPECT_EQ(tokenizer, 0);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1), 32 * 1024 * 1024);
}

} // namespace
