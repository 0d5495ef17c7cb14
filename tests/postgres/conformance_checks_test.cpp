// The checks Oracle makes on a statement and the errors it gives, on both
// backends: grouping, single-row subqueries, set operations' types, ambiguous
// and unbound names, column lengths and keys, conversions and sequences.
#include "dialect_fixture.h"
#include "db/value.h"

using db::Value;
using namespace dialecttest;

namespace {

TEST_F(DialectCases, ConformanceChecks)
{
    const std::vector<Case> cases = {
        // A column neither grouped nor aggregated: ORA-00937 without GROUP BY,
        // ORA-00979 with one; grouped columns and constants pass.
        {"SELECT NOME, COUNT(*) FROM ORVEX_VEN.ITEM", {}, "ORA-00937"},
        {"SELECT ID, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY NOME", {}, "ORA-00979"},
        {"SELECT ID, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY ID ORDER BY ID", {}, "1|1;2|1;3|1"},
        {"SELECT 'x', COUNT(*), MAX(ID) FROM ORVEX_VEN.ITEM", {}, "x|3|3"},
        // A scalar subquery returns at most one row (ORA-01427); none is NULL.
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM) FROM DUAL", {}, "ORA-01427"},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = (SELECT ID FROM ORVEX_VEN.ITEM WHERE ID > 1)", {}, "ORA-01427"},
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = 1) FROM DUAL", {}, "Alfa"},
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = 9) FROM DUAL", {}, "NULL"},
        // Set operations: corresponding columns of the same type group (ORA-01790).
        {"SELECT ID FROM ORVEX_VEN.ITEM UNION SELECT NOME FROM ORVEX_VEN.ITEM", {}, "ORA-01790"},
        {"SELECT DATA FROM ORVEX_VEN.ITEM UNION ALL SELECT 1 FROM DUAL", {}, "ORA-01790"},
        {"SELECT ID FROM ORVEX_VEN.ITEM WHERE ID = 1 UNION ALL SELECT NULL FROM DUAL", {}, "1;NULL"},
        // An unqualified column of two tables (ORA-00918).
        {"SELECT ID FROM ORVEX_VEN.ITEM I, ORVEX_VEN.GRUPO G WHERE I.ID = G.ID", {}, "ORA-00918"},
        // Every bind variable needs a value (ORA-01008).
        {"SELECT ?1, ?2 FROM DUAL", {Value::fromInteger(1)}, "ORA-01008"},
        // Lengths and keys.
        {"INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (3, 'X', 'SPX')", {}, "ORA-12899"},
        {"UPDATE ORVEX_FIS.EMPRESA SET UF = UF || 'X'", {}, "ORA-12899"},
        {"INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (NULL, 'Delta')", {}, "ORA-01400"},
        // Conversions.
        {"SELECT CAST(2.5 AS INTEGER), CAST(-2.5 AS INTEGER), CAST(1.49 AS INTEGER) FROM DUAL", {}, "3|-3|1"},
        {"SELECT CAST(123.456 AS NUMBER(5,2)), CAST(-0.5 AS NUMBER(3)) FROM DUAL", {}, "123.46|-1"},
        {"SELECT CAST(1234.5 AS NUMBER(5,2)) FROM DUAL", {}, "ORA-01438"},
        {"SELECT CAST('12.5' AS NUMBER), CAST(PRECO AS NUMBER) FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "12.5|10.5"},
        {"SELECT ROUND(1.005, 2), ROUND(-1.005, 2) FROM DUAL", {}, "1.01|-1.01"},
        {"SELECT TO_DATE('2024-13-01', 'YYYY-MM-DD') FROM DUAL", {}, "ORA-01843"},
        {"SELECT TO_DATE('32/01/2024', 'DD/MM/YYYY') FROM DUAL", {}, "ORA-01847"},
        {"SELECT TO_DATE('29/02/2023', 'DD/MM/YYYY') FROM DUAL", {}, "ORA-01839"},
        // Sequences.
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_ITEM START WITH 10 INCREMENT BY 5", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.CURRVAL FROM DUAL", {}, "ORA-08002"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.NEXTVAL FROM DUAL", {}, "10", "NEXTVAL"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.NEXTVAL, ORVEX_VEN.SEQ_ITEM.NEXTVAL, ORVEX_VEN.SEQ_ITEM.CURRVAL FROM DUAL", {}, "15|15|15"},
        {"SELECT ORVEX_VEN.NO_SUCH.NEXTVAL FROM DUAL", {}, "ORA-02289"},
    };
    expectOnBoth(cases);
}

} // namespace
