// Values that stay the same through a statement (USER, SYSDATE, a bound
// value turned to text) wherever they stand: per row, grouped, in a filter,
// an order, a write, and a column's DEFAULT. Oracle evaluates SYSDATE once per
// statement and USER is the session's user throughout; a bound value joined
// with || reads as text in the session's format.
#include "dialect_fixture.h"
#include "platform/format.h"

using db::Value;
using namespace dialecttest;

namespace {

TEST_F(DialectCases, ConformanceValuesFixedForTheStatement)
{
    const Value seven = Value::fromInteger(7), x = Value::fromString(QStringLiteral("x"));
    const Value from = Value::fromDateTime(platform::EncodeDate(2024, 3, 1)), to = Value::fromDateTime(platform::EncodeDate(2024, 3, 10));
    expectOnBoth({
        // One value on every row, beside the row's own.
        {"SELECT ID, USER, ?1 || '-' || NOME FROM ORVEX_VEN.ITEM ORDER BY ID", {seven},
         "1|ORVEX_TEST|7-Alfa;2|ORVEX_TEST|7-Beta;3|ORVEX_TEST|7-Gama", nullptr},
        {"SELECT COUNT(DISTINCT SYSDATE), COUNT(DISTINCT USER), COUNT(*) FROM ORVEX_VEN.ITEM A, ORVEX_VEN.ITEM B", {},
         "1|1|9", nullptr},
        // A bound date in a literal mask (the report's period), per row and grouped.
        {"SELECT ID, TO_CHAR(?1, 'DD/MM/YYYY') || ' a ' || TO_CHAR(?2, 'DD/MM/YYYY') FROM ORVEX_VEN.ITEM ORDER BY ID",
         {from, to}, "1|01/03/2024 a 10/03/2024;2|01/03/2024 a 10/03/2024;3|01/03/2024 a 10/03/2024", nullptr},
        {"SELECT TO_CHAR(?1, 'YYYY \"m\" MM'), COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY TO_CHAR(?1, 'YYYY \"m\" MM')", {from},
         "2024 m 03|3", nullptr},
        {"SELECT COUNT(*) FROM ORVEX_VEN.ITEM WHERE TO_CHAR(DATA, 'DD/MM/YYYY') = TO_CHAR(?1, 'DD/MM/YYYY')", {from}, "1", nullptr},
        // Grouped by it, or beside a grouped column and an aggregate.
        {"SELECT USER, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY USER", {}, "ORVEX_TEST|3", nullptr},
        {"SELECT NOME, USER, ?1 || COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY NOME ORDER BY NOME", {x},
         "Alfa|ORVEX_TEST|x1;Beta|ORVEX_TEST|x1;Gama|ORVEX_TEST|x1", nullptr},
        {"SELECT ?1 || '/' || USER, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY ?1 || '/' || USER", {x}, "x/ORVEX_TEST|3", nullptr},
        // In a filter, an order and a subquery.
        {"SELECT COUNT(*) FROM ORVEX_VEN.ITEM WHERE ?1 || NOME = 'xAlfa' AND USER = 'ORVEX_TEST'", {x}, "1", nullptr},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID IN (SELECT ID FROM ORVEX_VEN.ITEM WHERE ?1 || ID <> '72') ORDER BY ?1 || NOME DESC",
         {seven}, "Gama;Alfa", nullptr},
        {"SELECT TRUNC(SYSDATE) - TRUNC(SYSDATE), CASE WHEN SYSDATE >= TRUNC(SYSDATE) THEN USER END FROM DUAL", {}, "0|ORVEX_TEST", nullptr},
        // A write, and a table whose columns default to them.
        {"CREATE TABLE ORVEX_VEN.NOTA (ID NUMBER(10), QUEM VARCHAR2(30), QUANDO DATE, TEXTO VARCHAR2(30))", {}, "", nullptr},
        {"INSERT INTO ORVEX_VEN.NOTA VALUES (1, USER, SYSDATE, ?1 || '-' || USER)", {seven}, "", nullptr},
        {"INSERT INTO ORVEX_VEN.NOTA SELECT ID + 1, USER, SYSDATE, ?1 || NOME FROM ORVEX_VEN.ITEM WHERE ID = 1", {x}, "", nullptr},
        {"UPDATE ORVEX_VEN.NOTA SET TEXTO = TEXTO || ?1 WHERE ID = 2", {seven}, "", nullptr},
        {"SELECT ID, QUEM, TEXTO, CASE WHEN QUANDO <= SYSDATE AND QUANDO > SYSDATE - 1 THEN 'now' END FROM ORVEX_VEN.NOTA ORDER BY ID",
         {}, "1|ORVEX_TEST|7-ORVEX_TEST|now;2|ORVEX_TEST|xAlfa7|now", nullptr},
        {"DROP TABLE ORVEX_VEN.NOTA", {}, "", nullptr},
    });
}

// A column's DEFAULT on the server takes USER and SYSDATE as they are (a
// DEFAULT takes no subquery there). The embedded host database's DDL has no
// such defaults.
TEST_F(DialectCases, ServerDefaultsOfUserAndSysdate)
{
    server->execute(QStringLiteral("CREATE TABLE ORVEX_VEN.NOTA (ID NUMBER(10), QUEM VARCHAR2(30) DEFAULT USER,"
                                   " QUANDO DATE DEFAULT SYSDATE)"), {});
    server->execute(QStringLiteral("INSERT INTO ORVEX_VEN.NOTA (ID) VALUES (1)"), {});
    auto c = server->execute(QStringLiteral("SELECT QUEM, CASE WHEN QUANDO <= SYSDATE AND QUANDO > SYSDATE - 1 THEN 'now' END"
                                            " FROM ORVEX_VEN.NOTA"), {});
    ASSERT_TRUE(c->next());
    EXPECT_EQ(c->value(0).asString(), QStringLiteral("ORVEX_TEST"));
    EXPECT_EQ(c->value(1).asString(), QStringLiteral("now"));
}

} // namespace
