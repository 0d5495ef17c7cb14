// One table of Oracle-dialect statements run on both backends: an embedded host
// database (SQLite files) and a server database with the compatibility schema,
// holding the same small tables and stored code. Each statement must give the
// expected rows (as text) or the expected Oracle error on both. The stock
// report's own statements run on both too and must give the same rows.
#include "oracle/translator.h"
#include "dialect_fixture.h"
#include "data/sqlsections.h"
#include "oracle/postgres/compat.h"
#include "db/postgres_backend.h"
#include "db/sql_params.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"
#include "reports/stock/stock_sql.h"
#include <QDateTime>
#include <QTemporaryDir>
#include <sqlite3.h>

using db::Value;
using platform::EDatabaseError;

using namespace dialecttest;

namespace {

TEST_F(DialectCases, EveryStatementGivesTheSameOnBothBackends)
{
    const int year = QDate::currentDate().year();
    const Case cases[] = {
        // Names as Oracle reports them; DUAL.
        {"select id, nome n, preco AS \"Preço\" from orvex_ven.item where id = 1", {}, "1|Alfa|10.5", "ID|N|Preço"},
        {"SELECT COUNT(*), MAX(ID) + 1 FROM ORVEX_VEN.ITEM", {}, "3|4", "COUNT(*)|MAX(ID)+1"},
        {"SELECT I.\"NOME\", ID \"id\", ID + 1 \"Next\" FROM ORVEX_VEN.ITEM I WHERE I.ID = 2", {}, "Beta|2|3", "NOME|id|Next"},
        {"SELECT dummy FROM dual", {}, "X", "DUMMY"},
        {"SELECT NVL(OBS, 'a text long enough to go past what the server keeps of a name') FROM ORVEX_VEN.ITEM WHERE ID = 2",
         {}, "x", "NVL(OBS,'A TEXT LONG ENOUGH TO GO PAST WHAT THE SERVER KEEPS OF A NAME')"},
        // SYSDATE is the server's clock, constant within a statement; USER.
        {"SELECT SYSDATE - SYSDATE, CASE WHEN SYSDATE > DATE '2024-01-01' THEN 1 ELSE 0 END FROM DUAL", {}, "0|1", nullptr},
        {"SELECT TO_NUMBER(TO_CHAR(SYSDATE, 'YYYY')) - ?1 FROM DUAL", {Value::fromInteger(year)}, "0", nullptr},
        {"SELECT USER FROM DUAL", {}, "ORVEX_TEST", "USER"},
        // DECODE (NULL matches NULL), NVL, NVL2; '' and bound empty texts are NULL.
        {"SELECT DECODE(OBS, NULL, 'none', 'x', 'ex', 'other') FROM ORVEX_VEN.ITEM ORDER BY ID", {}, "none;ex;none", nullptr},
        {"SELECT NVL(OBS, '-'), NVL2(PRECO, 'yes', 'no') FROM ORVEX_VEN.ITEM ORDER BY ID", {}, "-|yes;x|yes;-|no", nullptr},
        {"SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END, CASE WHEN ?1 IS NULL THEN 1 ELSE 0 END FROM DUAL",
         {Value::fromString(QString())}, "1|1", nullptr},
        // || where NULL is an empty text, numbers and dates as Oracle writes them.
        {"SELECT NOME || OBS, OBS || OBS, 'a' || NULL || 'b' FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "Alfa|NULL|ab", nullptr},
        {"SELECT ID || '-' || PRECO FROM ORVEX_VEN.ITEM WHERE ID < 3 ORDER BY ID", {}, "1-10.5;2-3", nullptr},
        {"SELECT 'p' || ?1 || '/' || ?2 || ?3 FROM DUAL", {Value::fromFloat(0.5), Value::fromInteger(7), Value::fromString("!")},
         "p.5/7!", nullptr},
        {"SELECT 'D:' || DATA FROM ORVEX_VEN.ITEM WHERE ID = 2", {}, "D:10-MAR-24", nullptr},
        // NUMBER division; division by zero.
        {"SELECT COUNT(*) / 2, 7 / 2, COUNT(*) / 9 FROM ORVEX_VEN.ITEM", {}, "1.5|3.5|0.333333333333333", nullptr},
        {"SELECT 1 / 0 FROM DUAL", {}, "ORA-01476", nullptr},
        // Dates: DATE - DATE in days, DATE +/- days; TRUNC of dates and numbers.
        {"SELECT DATA - DATE '2024-02-29', DATA + 1, DATA - 0.5 FROM ORVEX_VEN.ITEM WHERE ID = 2", {},
         "10.5|2024-03-11 12:00:00|2024-03-10 00:00:00", nullptr},
        {"SELECT TRUNC(DATA), TRUNC(DATA, 'MM'), TRUNC(PRECO), TRUNC(10.567, 2) FROM ORVEX_VEN.ITEM WHERE ID = 1", {},
         "2024-03-01 00:00:00|2024-03-01 00:00:00|10|10.56", nullptr},
        {"SELECT ROUND(DATA), ROUND(DATA, 'MM'), ROUND(DATE '2024-07-01', 'YYYY'), TRUNC(DATA + 0.3, 'HH24'), ROUND(2.5), "
         "ROUND(-2.456, 2) FROM ORVEX_VEN.ITEM WHERE ID = 2", {},
         "2024-03-11 00:00:00|2024-03-01 00:00:00|2025-01-01 00:00:00|2024-03-10 19:00:00|3|-2.46", nullptr},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE DATA BETWEEN ?1 AND ?2",
         {Value::fromDateTime(at(2024, 3, 5)), Value::fromDateTime(at(2024, 3, 11))}, "Beta", nullptr},
        // Conversions with masks.
        {"SELECT TO_CHAR(DATA, 'DD/MM/YYYY HH24:MI:SS'), TO_CHAR(PRECO, 'FM999G990D00'), TO_CHAR(ID, '09') "
         "FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "01/03/2024 00:00:00|10.50| 01",
         "TO_CHAR(DATA,'DD/MM/YYYY HH24:MI:SS')|TO_CHAR(PRECO,'FM999G990D00')|TO_CHAR(ID,'09')"},
        {"SELECT TO_DATE('05/03/2024', 'DD/MM/YYYY'), TO_NUMBER('12.5') + 1 FROM DUAL", {}, "2024-03-05 00:00:00|13.5", nullptr},
        // TO_CHAR of a bound value alone: its bound type decides, in the session's formats.
        {"SELECT TO_CHAR(?1), TO_CHAR(?2), TO_CHAR(?3) FROM DUAL",
         {Value::fromDateTime(at(2024, 3, 5)), Value::fromFloat(0.25), Value::fromString("x")}, "05-MAR-24|.25|x", nullptr},
        {"SELECT TO_NUMBER('abc') FROM DUAL", {}, "ORA-01722", nullptr},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE DATA > '05-MAR-24' OR '01-MAR-24' = DATA ORDER BY ID", {}, "Alfa;Beta", nullptr},
        {"SELECT TO_DATE('05-MAR-24'), EXTRACT(YEAR FROM DATA), 'v' || 0.5 || '/' || -0.25 FROM ORVEX_VEN.ITEM WHERE ID = 1", {},
         "2024-03-05 00:00:00|2024|v.5/-.25", nullptr},
        {"SELECT ID FROM ORVEX_VEN.ITEM WHERE ID = 'abc'", {}, "ORA-01722", nullptr},
        // ROWNUM, LISTAGG, GREATEST/LEAST, months, texts.
        {"SELECT ROWNUM, NOME FROM ORVEX_VEN.ITEM WHERE ROWNUM < 3", {}, "1|Alfa;2|Beta", nullptr},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ROWNUM <= ?1", {Value::fromFloat(2)}, "Alfa;Beta", nullptr},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID > 1 AND ROWNUM < ?1", {Value::fromInteger(2)}, "Beta", nullptr},
        {"SELECT LISTAGG(NOME, ',') WITHIN GROUP (ORDER BY ID DESC) FROM ORVEX_VEN.ITEM", {}, "Gama,Beta,Alfa", nullptr},
        {"SELECT GREATEST(1, 3, 2), LEAST('b', 'a'), GREATEST(1, NULL) FROM DUAL", {}, "3|a|NULL", nullptr},
        {"SELECT ADD_MONTHS(DATE '2024-01-31', 1), LAST_DAY(DATE '2024-02-10'), "
         "MONTHS_BETWEEN(DATE '2024-03-15', DATE '2024-01-15') FROM DUAL", {},
         "2024-02-29 00:00:00|2024-02-29 00:00:00|2", nullptr},
        {"SELECT NEXT_DAY(DATE '2024-03-15', 'friday'), NEXT_DAY(DATA, 'MON') FROM ORVEX_VEN.ITEM WHERE ID = 2", {},
         "2024-03-22 00:00:00|2024-03-11 12:00:00", nullptr},
        {"SELECT NEXT_DAY(SYSDATE, 'XX') FROM DUAL", {}, "ORA-01846", nullptr},
        {"SELECT INSTR('abcabc', 'b', 1, 2), SUBSTR('abcdef', -3, 2), LPAD(7, 3, '0'), RPAD('ab', 4, '*') FROM DUAL", {},
         "5|de|007|ab**", nullptr},
        {"SELECT INSTR(NOME, 'a'), SUBSTR(NOME, 2), LENGTH(OBS), UPPER(NOME), LOWER(NOME), MOD(7, 3), REPLACE(NOME, 'a') "
         "FROM ORVEX_VEN.ITEM WHERE ID = 3", {}, "2|ama|NULL|GAMA|gama|1|Gm", nullptr},
        // ROWID names a row (its text differs between the backends).
        {"SELECT I.ROWID, NOME FROM ORVEX_VEN.ITEM I WHERE ID = 1", {}, "*", "ROWID|NOME"},
        {"SELECT COUNT(*) FROM ORVEX_VEN.ITEM WHERE ROWID IS NOT NULL", {}, "3", nullptr},
        // CONNECT BY: depth first, siblings in their order, LEVEL, loops.
        {"select nome, level from orvex_ven.grupo g where id < 8 start with pai is null connect by prior id = pai"
         " order siblings by nome", {}, "Carnes|1;Aves|2;Peito|3;Bovinos|2;Alcatra|3;Picanha|3;Outros|1", "NOME|LEVEL"},
        {"select nome from orvex_ven.grupo g where id < 8 start with pai is null connect by prior id = pai"
         " order siblings by g.nome desc", {}, "Outros;Carnes;Bovinos;Picanha;Alcatra;Aves;Peito", nullptr},
        {"select nome from orvex_ven.grupo where nome <> 'Bovinos' start with id = 1 connect by pai = prior id"
         " and level <= 2 order siblings by nome", {}, "Carnes;Aves", nullptr},
        {"select count(*), max(level) from orvex_ven.grupo start with id = 1 connect by prior id = pai", {}, "6|3", nullptr},
        {"select nome from orvex_ven.grupo start with id = 8 connect by prior id = pai", {}, "ORA-01436", nullptr},
        {"select level from dual connect by level <= 3", {}, "1;2;3", nullptr},
        {"select g.*, level from orvex_ven.grupo g start with id = 3 connect by prior id = pai", {}, "3|1|Aves|1;6|3|Peito|2", nullptr},
        {"select nome from orvex_ven.grupo start with id = 8 connect by nocycle prior id = pai", {}, "Laco A;Laco B", nullptr},
        // (+) outer joins.
        {"SELECT I.ID, O.NOME FROM ORVEX_VEN.ITEM I, ORVEX_VEN.ITEM O WHERE I.ID = O.ID(+) AND O.PRECO(+) > 5 ORDER BY I.ID",
         {}, "1|Alfa;2|NULL;3|NULL", nullptr},
        // Stored code: a registered name without parentheses, a dotted call.
        {"SELECT ORVEX.PKG_TESTE.CONSTANTE, ORVEX.DOBRO(4) FROM DUAL", {}, "42|8", nullptr},
        {"SET ROLE GERENTE IDENTIFIED BY errada", {}, "ORA-01979", nullptr},
        {"SET ROLE GERENTE IDENTIFIED BY \"Certa\"", {}, "*", nullptr},
        // Blocks run whole or not at all.
        {"BEGIN INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (4, 'Delta'); "
         "UPDATE ORVEX_VEN.ITEM SET OBS = 'y' WHERE ID = 4; END;", {}, "", nullptr},
        {"BEGIN INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (5, 'E'); INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (4, 'F'); END;",
         {}, "ORA-00001", nullptr},
        {"SELECT ID, OBS FROM ORVEX_VEN.ITEM WHERE ID > 3", {}, "4|y", nullptr},
        // The connection's own session table.
        {"INSERT INTO ORVEX.SESSAO (CHAVE, VALOR) VALUES ('k', 7)", {}, "", nullptr},
        {"SELECT VALOR FROM ORVEX.SESSAO WHERE CHAVE = 'k'", {}, "7", nullptr},
        // Tables made with Oracle's types read back as on the embedded backend.
        {"CREATE TABLE ORVEX_VEN.NOVA (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(5), QUANDO DATE, VALOR NUMBER(8,2), X NUMBER)",
         {}, "", nullptr},
        {"INSERT INTO ORVEX_VEN.NOVA VALUES (1, 'abc', ?1, 2.5, 1.25)", {Value::fromDateTime(at(2024, 5, 6, 18))}, "", nullptr},
        {"SELECT ID + 1, NOME, QUANDO + 0.25, VALOR, X FROM ORVEX_VEN.NOVA", {}, "2|abc|2024-05-07 00:00:00|2.5|1.25", nullptr},
        {"INSERT INTO ORVEX_VEN.NOVA (ID, NOME) VALUES (1, 'a')", {}, "ORA-00001", nullptr},
        // Errors.
        {"SELECT NADA FROM ORVEX_VEN.ITEM", {}, "ORA-00904", nullptr},
        {"SELECT * FROM ORVEX_VEN.NADA", {}, "ORA-00942", nullptr},
        {"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", {}, "ORA-00911", nullptr},
        {"PRAGMA table_info(ITEM)", {}, "ORA-00900", nullptr},
        {"SELECT ID, FROM ORVEX_VEN.ITEM", {}, "ORA-00936", nullptr},
        {"SELECT ID FROM ORVEX_VEN.ITEM ORDER ID", {}, "ORA-00933", nullptr},
        {"SELECT (ID FROM ORVEX_VEN.ITEM", {}, "ORA-00907", nullptr},
        {"SELECT 'abc FROM DUAL", {}, "ORA-01756", nullptr},
        {"SELECT ROWNUM FROM ORVEX_VEN.ITEM ORDER BY ID", {}, "1;2;3;4", nullptr}, // numbered before the sort
        // Oracle's limits: NUMBER's range, DATE's years, a VARCHAR2's 4000 bytes.
        {"SELECT 1e308 * 10 FROM DUAL", {}, "ORA-01426", nullptr},
        {"SELECT 1e100 * 1e100 FROM DUAL", {}, "ORA-01426", nullptr},
        {"SELECT TO_NUMBER('1e400') FROM DUAL", {}, "ORA-01426", nullptr},
        {"SELECT 1e126, TO_CHAR(1e126), 'n' || -1.5e70, TO_CHAR(1e63) FROM DUAL", {},
         "1e+126|1E+126|n-1.5E+70|1000000000000000000000000000000000000000000000000000000000000000", nullptr},
        {"SELECT ADD_MONTHS(SYSDATE, 9223372036854775807) FROM DUAL", {}, "ORA-01841", nullptr},
        {"SELECT ADD_MONTHS(DATE '9999-11-30', 2) FROM DUAL", {}, "ORA-01841", nullptr},
        {"SELECT ADD_MONTHS(DATE '9999-11-30', 1) FROM DUAL", {}, "9999-12-31 00:00:00", nullptr},
        {"SELECT LAST_DAY(1e300) FROM DUAL", {}, "ORA-01841", nullptr},
        {"SELECT SYSDATE + 3000000 FROM DUAL", {}, "ORA-01841", nullptr},
        {"SELECT DATA + 3000000 FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "ORA-01841", nullptr},
        {"SELECT LENGTH(LPAD('x', 2000000000)), LENGTH(RPAD('x', 5000, 'é')), LENGTH(RPAD(NOME, 4001, '*')) "
         "FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "4000|2000|4000", nullptr},
        {"SELECT LISTAGG(RPAD(NOME, 1500, '*'), ',') WITHIN GROUP (ORDER BY ID) FROM ORVEX_VEN.ITEM", {}, "ORA-01489", nullptr},
        {"SELECT LENGTH(LISTAGG(RPAD(NOME, 1332, '*'), ',') WITHIN GROUP (ORDER BY ID)) FROM ORVEX_VEN.ITEM WHERE ID < 4", {},
         "3998",
         nullptr},
        // DECODE of a computed subject (evaluated once): nested, NULL matching NULL.
        {"SELECT DECODE(DECODE(MOD(ID, 2), 0, 'par', 1, 'impar'), 'par', 2, 'impar', 1, 0) FROM ORVEX_VEN.ITEM WHERE ID < 4 ORDER BY ID",
         {}, "1;2;1", nullptr},
        {"SELECT DECODE(NULLIF(ID, 2), NULL, 'none', 1, 'one', 'other') FROM ORVEX_VEN.ITEM WHERE ID < 4 ORDER BY ID", {},
         "one;none;other", nullptr},
        {"SELECT DECODE(UPPER(NOME), 'BETA', 'b', 'GAMA', 'g') FROM ORVEX_VEN.ITEM WHERE ID < 4 ORDER BY ID", {},
         "NULL;b;g", nullptr},
        // The session's NLS settings.
        {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY' NLS_NUMERIC_CHARACTERS = ',.'", {}, "", nullptr},
        {"SELECT 'D:' || DATA, 'N:' || PRECO, TO_NUMBER('2,5') FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "D:01/03/2024|N:10,5|2.5",
         nullptr},
        // D and G of a mask are the session's characters; '.' and ',' stand for themselves.
        {"SELECT TO_CHAR(1234.5, 'FM9G990D00'), TO_CHAR(1234.5, 'FM9,990.00') FROM DUAL", {}, "1.234,50|1,234.50",
         nullptr},
        {"SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'", {}, "DD/MM/YYYY", "VALUE"},
        {"ALTER SESSION SET NLS_FOO = 'x'", {}, "ORA-02248", nullptr},
    };
    expectOnBoth(std::vector<Case>(std::begin(cases), std::end(cases)));
    // The session table's rows were the connection's own.
    auto otherEmbedded = db::sqlite::open(m_dir.path(), {QStringLiteral("SERVER NAME=") + m_dir.path()});
    auto otherServer = db::connect(QStringLiteral("ORACLE"), serverParams());
    for (db::Connection *conn : {otherEmbedded.get(), otherServer.get()})
        EXPECT_EQ(run(*conn, QStringLiteral("SELECT COUNT(*) FROM ORVEX.SESSAO")).rows.toStdString(), "0");
}

TEST_F(DialectCases, AFailedBlockInsideATransactionUndoesOnlyItself)
{
    db::postgres::executeScript(server.get(), QStringLiteral("BEGIN"));
    server->execute(QStringLiteral("INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (10, 'kept')"), {});
    const Outcome failed = run(*server, QStringLiteral("BEGIN INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (11, 'undone');"
                                                       " INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (10, 'twice'); END;"));
    EXPECT_EQ(failed.error.toStdString(), "ORA-00001") << failed.rows.toStdString();
    EXPECT_EQ(run(*server, QStringLiteral("SELECT ID FROM ORVEX_VEN.ITEM WHERE ID >= 10")).rows.toStdString(), "10");
    db::postgres::executeScript(server.get(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(run(*server, QStringLiteral("SELECT COUNT(*) FROM ORVEX_VEN.ITEM WHERE ID >= 10")).rows.toStdString(), "0");
}

// A failed transaction refuses the look-ups of a table's columns too; what a
// statement was translated with then (no types) is not kept, so after the
// rollback the same statement reads as on the embedded backend.
TEST_F(DialectCases, LookUpsRefusedInAFailedTransactionAreNotKept)
{
    const QString sql = QStringLiteral("SELECT 'caixa ' || DATA_IMPRESSA FROM ORVEX_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 1");
    const Outcome expected = run(*embedded, sql);
    ASSERT_TRUE(expected.error.isEmpty()) << expected.rows.toStdString();
    execNative(*server, QStringLiteral("BEGIN")); // also forgets what was looked up
    EXPECT_EQ(run(*server, QStringLiteral("SELECT 1 / 0 FROM DUAL")).error.toStdString(), "ORA-01476");
    EXPECT_FALSE(run(*server, sql).error.isEmpty());
    server->execute(QStringLiteral("ROLLBACK"), {});
    const Outcome after = run(*server, sql);
    EXPECT_EQ(after.rows.toStdString(), expected.rows.toStdString());
}

// A bound date joined to text reads as Oracle writes it, in the session's date
// format (the embedded backend wrote its day number: a date is bound as one
// there); a bound number beside it in the session's decimal character.
TEST_F(DialectCases, ABoundDateJoinedToTextReadsInTheSessionsFormat)
{
    const std::vector<Value> bound{Value::fromDateTime(at(2024, 3, 1, 6)), Value::fromFloat(2.5)};
    const QString sql = QStringLiteral("SELECT 'd:' || ?1 || ' n:' || ?2 FROM DUAL");
    for (db::Connection *conn : {embedded.get(), server.get()}) {
        SCOPED_TRACE(conn->backendName().toStdString());
        EXPECT_EQ(run(*conn, sql, bound).rows.toStdString(), "d:01-MAR-24 n:2.5");
        conn->execute(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY HH24:MI' NLS_NUMERIC_CHARACTERS = ',.'"), {});
        EXPECT_EQ(run(*conn, sql, bound).rows.toStdString(), "d:01/03/2024 06:00 n:2,5");
    }
}

// Switches the sections of the tags on or off as the report does before opening.
QString sections(const QStringList &lines, bool on)
{
    return data::AtivaSecoesTexto(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), stock::conditionTags(), on);
}

TEST_F(DialectCases, TheStockReportStatementsGiveTheSameRowsOnBothBackends)
{
    const double day = platform::Date();
    const std::map<QString, Value> values = {
        {QStringLiteral("P_CODIGO_EMPRESA"), Value::fromFloat(1)},
        {QStringLiteral("P_PRODUTO"), Value::fromFloat(100)},
        {QStringLiteral("P_LINHA"), Value::fromFloat(10)},
        {QStringLiteral("P_DATA_INICIAL"), Value::fromDateTime(day - 5)},
        {QStringLiteral("P_DATA_FINAL"), Value::fromDateTime(day)},
    };
    const struct {
        const char *what;
        QStringList lines;
        bool on;
        int rows;
    } statements[] = {
        {"analytical, conditions on", stock::analyticalStatement(), true, 3},
        {"analytical, conditions off", stock::analyticalStatement(), false, 4},
        {"synthetic, conditions on", stock::syntheticStatement(), true, 1},
        {"synthetic, conditions off", stock::syntheticStatement(), false, 2},
        {"company list", stock::companyListStatement(), true, 1},
    };
    for (const auto &s : statements) {
        SCOPED_TRACE(s.what);
        const db::ParsedSql parsed = db::parseSqlParams(sections(s.lines, s.on));
        std::vector<Value> params;
        for (const QString &name : parsed.names)
            params.push_back(values.at(name.toUpper()));
        const Outcome local = run(*embedded, parsed.text, params);
        const Outcome remote = run(*server, parsed.text, params);
        ASSERT_EQ(local.error.toStdString(), "") << local.rows.toStdString();
        ASSERT_EQ(remote.error.toStdString(), "") << remote.rows.toStdString();
        EXPECT_EQ(remote.names.toStdString(), local.names.toStdString());
        EXPECT_EQ(remote.rows.toStdString(), local.rows.toStdString());
        EXPECT_EQ(local.rows.split(QLatin1Char(';')).size(), s.rows) << local.rows.toStdString();
    }
}

} // namespace
