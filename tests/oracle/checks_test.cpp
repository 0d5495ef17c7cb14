// The embedded backend's own side of Oracle's checks: sequences shared by
// connections (one number each, CURRVAL per session, kept in the schema's
// file), column lengths counted as Oracle counts them, and the row checks
// surviving what a transaction undoes.
#include "db/fixture.h"
#include "oracle/translator.h"
#include <QSet>
#include <thread>

using db::Value;
using dbtest::HostDb;

namespace {

class OracleChecks : public HostDb {
protected:
    std::unique_ptr<db::Connection> connect() { return db::sqlite::open(dir(), params()); }

    // The first value of the statement's first row, or the Oracle text of its error.
    static QString first(db::Connection &c, const QString &sql, const std::vector<Value> &params = {})
    {
        try {
            auto cur = c.execute(sql, params);
            return cur->next() ? cur->value(0).asString() : QString();
        } catch (const platform::EDatabaseError &e) {
            return e.databaseText();
        }
    }
};

TEST_F(OracleChecks, ConnectionsShareASequenceEachWithItsOwnCurrval)
{
    auto a = connect(), b = connect();
    first(*a, "CREATE SEQUENCE ORVEX_VEN.SEQ_LOTE");
    const struct {
        db::Connection *c;
        const char *sql;
        const char *expected;
    } steps[] = {
        {a.get(), "SELECT ORVEX_VEN.SEQ_LOTE.NEXTVAL FROM DUAL", "1"},
        {b.get(), "SELECT ORVEX_VEN.SEQ_LOTE.CURRVAL FROM DUAL",
         "ORA-08002: sequence SEQ_LOTE.CURRVAL is not yet defined in this session"},
        {b.get(), "SELECT ORVEX_VEN.SEQ_LOTE.NEXTVAL FROM DUAL", "2"},
        {a.get(), "SELECT ORVEX_VEN.SEQ_LOTE.CURRVAL FROM DUAL", "1"},
        {a.get(), "SELECT seq_lote.nextval FROM DUAL", "3"}, // unqualified: the schema holding it
        {b.get(), "SELECT ORVEX_VEN.SEQ_LOTE.CURRVAL FROM DUAL", "2"},
        {b.get(), "SELECT ORVEX_VEN.SEQ_NADA.NEXTVAL FROM DUAL", "ORA-02289: sequence does not exist"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.sql);
        EXPECT_EQ(first(*s.c, QString::fromUtf8(s.sql)).toStdString(), s.expected);
    }
    // The numbers live in the schema's file: a new connection goes on.
    a.reset();
    b.reset();
    auto c = connect();
    EXPECT_EQ(first(*c, "SELECT ORVEX_VEN.SEQ_LOTE.NEXTVAL FROM DUAL").toStdString(), "4");
}

// The numbers a rolled-back transaction took go back to the file (it is one
// write with the transaction's); the connection still never gives one twice.
TEST_F(OracleChecks, ARollbackNeverMakesTheConnectionGiveANumberTwice)
{
    auto c = connect();
    first(*c, "CREATE SEQUENCE ORVEX_VEN.SEQ_ETIQUETA");
    first(*c, "SAVEPOINT ANTES");
    EXPECT_EQ(first(*c, "SELECT ORVEX_VEN.SEQ_ETIQUETA.NEXTVAL FROM DUAL").toStdString(), "1");
    EXPECT_EQ(first(*c, "SELECT ORVEX_VEN.SEQ_ETIQUETA.NEXTVAL FROM DUAL").toStdString(), "2");
    first(*c, "ROLLBACK TO ANTES");
    first(*c, "COMMIT");
    EXPECT_EQ(first(*c, "SELECT ORVEX_VEN.SEQ_ETIQUETA.NEXTVAL FROM DUAL").toStdString(), "3");
    EXPECT_EQ(first(*c, "SELECT ORVEX_VEN.SEQ_ETIQUETA.NEXTVAL FROM DUAL").toStdString(), "4");
}

TEST_F(OracleChecks, ConnectionsTakingNumbersAtOnceNeverGetTheSameOne)
{
    first(*connect(), "CREATE SEQUENCE ORVEX_VEN.SEQ_CAIXA NOCACHE");
    constexpr int kPerConnection = 150;
    std::vector<QString> taken[2];
    std::vector<std::thread> threads;
    for (auto &out : taken)
        threads.emplace_back([this, &out] {
            auto c = connect();
            for (int n = 0; n < kPerConnection; ++n)
                out.push_back(first(*c, "SELECT ORVEX_VEN.SEQ_CAIXA.NEXTVAL FROM DUAL"));
        });
    for (std::thread &t : threads)
        t.join();
    QSet<QString> all;
    for (const auto &out : taken)
        for (const QString &v : out) {
            EXPECT_FALSE(v.startsWith(QLatin1String("ORA-"))) << v.toStdString();
            all.insert(v);
        }
    EXPECT_EQ(all.size(), 2 * kPerConnection);
    EXPECT_TRUE(all.contains(QString::number(2 * kPerConnection)));
}

// VARCHAR2(n) and CHAR(n) count bytes (Oracle's default length semantics;
// the text is UTF-8, where a Portuguese accented letter takes two),
// NVARCHAR2(n) characters.
TEST_F(OracleChecks, LengthsAreCountedAsOracleCountsThem)
{
    dbtest::execFile(dir() + "/ORVEX_VEN.sqlite",
                     "CREATE TABLE NOMES (ID NUMBER(4) PRIMARY KEY, BYTES VARCHAR2(4), CHARS NVARCHAR2(3),"
                     " NACIONAL NVARCHAR2(2), SIGLA CHAR(2))");
    auto c = connect();
    const struct {
        const char *sql;
        const char *value;
        const char *expected;
    } cases[] = {
        {"INSERT INTO ORVEX_VEN.NOMES (ID, BYTES) VALUES (1, ?1)", "ÇÃ", ""},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, BYTES) VALUES (2, ?1)", "AÇÃ",
         "ORA-12899: value too large for column \"ORVEX_VEN\".\"NOMES\".\"BYTES\" (actual: 5, maximum: 4)"},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, CHARS) VALUES (3, ?1)", "ÇÃO", ""},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, CHARS) VALUES (4, ?1)", "AÇÃO",
         "ORA-12899: value too large for column \"ORVEX_VEN\".\"NOMES\".\"CHARS\" (actual: 4, maximum: 3)"},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, NACIONAL) VALUES (5, ?1)", "ÇÃO",
         "ORA-12899: value too large for column \"ORVEX_VEN\".\"NOMES\".\"NACIONAL\" (actual: 3, maximum: 2)"},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, SIGLA) VALUES (6, ?1)", "SÃ",
         "ORA-12899: value too large for column \"ORVEX_VEN\".\"NOMES\".\"SIGLA\" (actual: 3, maximum: 2)"},
        {"INSERT INTO ORVEX_VEN.NOMES (ID, SIGLA) VALUES (?1, 'SP')", nullptr,
         "ORA-01400: cannot insert NULL into (\"ORVEX_VEN\".\"NOMES\".\"ID\")"},
        {"UPDATE ORVEX_VEN.NOMES SET CHARS = ?1 WHERE ID = 3", "ÇÇÇÇ",
         "ORA-12899: value too large for column \"ORVEX_VEN\".\"NOMES\".\"CHARS\" (actual: 4, maximum: 3)"},
        {"SELECT COUNT(*) FROM ORVEX_VEN.NOMES", nullptr, "2"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sql);
        const std::vector<Value> p{k.value ? Value::fromString(QString::fromUtf8(k.value)) : Value()};
        EXPECT_EQ(first(*c, QString::fromUtf8(k.sql), p).toStdString(), k.expected);
    }
}

TEST_F(OracleChecks, RowsOlderThanTheChecksKeepWhatTheyHoldAndUndoneChecksComeBack)
{
    // A row another program wrote past its column's length: updating its
    // other columns leaves it be; writing the column is checked.
    dbtest::execFile(dir() + "/ORVEX_VEN.sqlite",
                     "CREATE TABLE ANTIGOS (ID NUMBER(4), UF VARCHAR2(2), N NUMBER(4));"
                     "INSERT INTO ANTIGOS VALUES (1, 'LONGO', 0);"
                     "CREATE TABLE NOVOS (ID NUMBER(4), UF VARCHAR2(2))");
    auto c = connect();
    EXPECT_EQ(first(*c, "UPDATE ORVEX_VEN.ANTIGOS SET N = 1 WHERE ID = 1").toStdString(), "");
    EXPECT_EQ(first(*c, "UPDATE ORVEX_VEN.ANTIGOS SET UF = 'OUTRO' WHERE ID = 1").left(9).toStdString(), "ORA-12899");
    // A rollback undoes the checks made inside the transaction: the next
    // write makes them again.
    first(*c, "SAVEPOINT ANTES");
    EXPECT_EQ(first(*c, "INSERT INTO ORVEX_VEN.NOVOS VALUES (1, 'SP')").toStdString(), "");
    first(*c, "ROLLBACK TO ANTES");
    first(*c, "COMMIT");
    EXPECT_EQ(first(*c, "INSERT INTO ORVEX_VEN.NOVOS VALUES (2, 'SPX')").left(9).toStdString(), "ORA-12899");
    EXPECT_EQ(first(*c, "SELECT COUNT(*) FROM ORVEX_VEN.NOVOS").toStdString(), "0");
}

TEST_F(OracleChecks, ErrorsGiveOraclesWholeText)
{
    auto c = connect();
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"SELECT (SELECT CODIGO_EMPRESA FROM ORVEX_FIS.EMPRESA) FROM DUAL",
         "ORA-01427: single-row subquery returns more than one row"},
        {"SELECT CAST(100 AS NUMBER(2)) FROM DUAL", "ORA-01438: value larger than specified precision allowed for this column"},
        {"SELECT ?1 FROM DUAL", "ORA-01008: not all variables bound"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(first(*c, QString::fromUtf8(k.sql)).toStdString(), k.expected);
    }
}

} // namespace

namespace {

// Where a subquery stands for one value it fails on a second row; where it
// gives rows (IN, EXISTS, FROM, an INSERT's query) it is left as it is.
TEST(OracleSingleRow, OnlyScalarSubqueriesAreHeldToOneRow)
{
    const struct {
        const char *sql;
        const char *wrapped; // the wrapper expected, or nullptr for none
    } cases[] = {
        {"SELECT (SELECT X FROM S) FROM DUAL", "ORA_SINGLE(X)"},
        {"SELECT NVL((SELECT X FROM S), 0) FROM DUAL", "ORA_SINGLE(X)"},
        {"SELECT (SELECT X AS Y FROM S) FROM DUAL", "ORA_SINGLE(X) AS Y"},
        {"SELECT (SELECT NVL(X, 0) Y FROM S) FROM DUAL", "ORA_SINGLE(IFNULL(X, 0)) Y"},
        {"SELECT * FROM T WHERE A = (SELECT X FROM S WHERE S.K = T.K)", "ORA_SINGLE(X)"},
        {"UPDATE T SET A = (SELECT X FROM S) WHERE B = 1", "ORA_SINGLE(X)"},
        {"INSERT INTO T VALUES ((SELECT X FROM S), 1)", "ORA_SINGLE(X)"},
        {"SELECT (SELECT COUNT(*) FROM S GROUP BY X) FROM DUAL", "ORA_ONE_ROW(COUNT(*), COUNT(*) OVER ())"},
        {"SELECT (SELECT MAX(X) FROM S) FROM DUAL", nullptr},
        {"SELECT (SELECT NVL(MAX(X), 0) FROM S) FROM DUAL", nullptr},
        {"SELECT (SELECT DISTINCT X FROM S) FROM DUAL", nullptr},
        {"SELECT (SELECT X, Y FROM S) FROM DUAL", nullptr},
        {"SELECT (SELECT ROW_NUMBER() OVER (ORDER BY X) FROM S) FROM DUAL", nullptr},
        {"SELECT A FROM T WHERE A IN (SELECT X FROM S)", nullptr},
        {"SELECT A FROM T WHERE EXISTS (SELECT X FROM S)", nullptr},
        {"SELECT A FROM T WHERE A = ANY (SELECT X FROM S)", nullptr},
        {"SELECT * FROM (SELECT X FROM S)", nullptr},
        {"SELECT * FROM T, (SELECT X FROM S) Q", nullptr},
        {"INSERT INTO T (SELECT X FROM S)", nullptr},
        {"INSERT INTO ORVEX.T (A) SELECT X FROM S", nullptr},
        {"SELECT A FROM T UNION (SELECT X FROM S)", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = oracle::translate(QString::fromUtf8(c.sql)).sql;
        if (c.wrapped)
            EXPECT_TRUE(QString(sql).remove(QLatin1Char(' ')).contains(QString::fromUtf8(c.wrapped).remove(QLatin1Char(' '))))
                << sql.toStdString();
        else
            EXPECT_FALSE(sql.contains(QLatin1String("ORA_SINGLE")) || sql.contains(QLatin1String("ORA_ONE_ROW"))) << sql.toStdString();
        // The server checks for itself.
        const QString server = oracle::translate(QString::fromUtf8(c.sql), nullptr, {}, oracle::Target::Postgres).sql;
        EXPECT_FALSE(server.contains(QLatin1String("ORA_SINGLE")) || server.contains(QLatin1String("ORA_ONE_ROW")));
    }
}

} // namespace

namespace {

// A view stores its statement translated: its scalar subquery's column is
// still read as the date it is.
TEST_F(OracleChecks, AViewsScalarSubqueryKeepsItsType)
{
    dbtest::execFile(dir() + "/ORVEX_VEN.sqlite", "CREATE TABLE DATAS (ID NUMBER(4), DIA DATE)");
    auto c = connect();
    c->execute(QStringLiteral("INSERT INTO ORVEX_VEN.DATAS VALUES (1, DATE '2024-03-01')"), {});
    c->execute(QStringLiteral("CREATE VIEW ORVEX_VEN.V_DIA AS SELECT (SELECT X.DIA FROM ORVEX_VEN.DATAS X WHERE X.ID = D.ID) DIA"
                              " FROM ORVEX_VEN.DATAS D"),
               {});
    auto cur = c->execute(QStringLiteral("SELECT DIA FROM ORVEX_VEN.V_DIA"), {});
    ASSERT_TRUE(cur->next());
    EXPECT_EQ(cur->columnType(0), db::FieldType::DateTime);
    EXPECT_EQ(cur->value(0).type(), db::FieldType::DateTime);
}

} // namespace
