// The checks Oracle makes on a statement and the errors it gives, on both
// backends: grouping, single-row subqueries, set operations' types, ambiguous
// and unbound names, column lengths and keys, conversions and sequences.
#include "dialect_fixture.h"
#include "db/value.h"

using db::Value;
using namespace dialecttest;

namespace {

TEST_F(DialectCases, ConformanceGroupingAndSubqueries)
{
    const std::vector<Case> cases = {
        // A select list that aggregates names no column outside an aggregate
        // unless it is grouped: ORA-00937 without GROUP BY, ORA-00979 with one
        // (a key's other columns too); grouped columns, expressions of them,
        // constants, aliases, analytic calls and an outer query's columns pass.
        {"SELECT NOME, COUNT(*) FROM ORVEX_VEN.ITEM", {}, "ORA-00937"},
        {"SELECT ID, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY NOME", {}, "ORA-00979"},
        {"SELECT UF, COUNT(*) FROM ORVEX_FIS.EMPRESA GROUP BY CODIGO_EMPRESA", {}, "ORA-00979"},
        {"SELECT ID, COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY ID ORDER BY ID", {}, "1|1;2|1;3|1"},
        {"SELECT 'x', COUNT(*), MAX(ID) FROM ORVEX_VEN.ITEM", {}, "x|3|3"},
        {"SELECT COUNT(*) ID FROM ORVEX_VEN.ITEM", {}, "3", "ID"},
        {"SELECT LOWER(E.UF) U, MAX(RAZAO_SOCIAL) FROM ORVEX_FIS.EMPRESA E GROUP BY UF ORDER BY U", {}, "rs|Outra;sp|Laticinios Um"},
        {"SELECT UF || '-', COUNT(*) FROM ORVEX_FIS.EMPRESA GROUP BY UF || '-' ORDER BY 1", {}, "RS-|1;SP-|1"},
        {"SELECT NOME, SUM(PRECO) OVER () FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "Alfa|10.5"},
        {"SELECT (SELECT COUNT(*) + I.ID FROM ORVEX_VEN.GRUPO G) FROM ORVEX_VEN.ITEM I WHERE I.ID = 1", {}, "10"},
        // An aggregate in WHERE (ORA-00934).
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE COUNT(*) > 1", {}, "ORA-00934"},
        // A scalar subquery returns at most one row (ORA-01427), wherever it
        // stands; none is NULL. IN and EXISTS take many.
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM) FROM DUAL", {}, "ORA-01427"},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = (SELECT ID FROM ORVEX_VEN.ITEM WHERE ID > 1)", {}, "ORA-01427"},
        {"SELECT NVL((SELECT OBS FROM ORVEX_VEN.ITEM WHERE ID > 1), '-') FROM DUAL", {}, "ORA-01427"},
        {"SELECT (SELECT COUNT(*) FROM ORVEX_VEN.ITEM GROUP BY NOME) FROM DUAL", {}, "ORA-01427"},
        {"UPDATE ORVEX_VEN.ITEM SET OBS = (SELECT NOME FROM ORVEX_VEN.GRUPO) WHERE ID = 1", {}, "ORA-01427"},
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = 1) FROM DUAL", {}, "Alfa"},
        {"SELECT (SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = 9) FROM DUAL", {}, "NULL"},
        {"SELECT (SELECT MAX(ID) FROM ORVEX_VEN.ITEM), (SELECT DATA FROM ORVEX_VEN.ITEM WHERE ID = 1) FROM DUAL", {},
         "3|2024-03-01 00:00:00"},
        {"SELECT I.NOME, (SELECT G.NOME FROM ORVEX_VEN.GRUPO G WHERE G.ID = I.ID) AS GRUPO FROM ORVEX_VEN.ITEM I ORDER BY I.ID", {},
         "Alfa|Carnes;Beta|Bovinos;Gama|Aves", "NOME|GRUPO"},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID IN (SELECT ID FROM ORVEX_VEN.ITEM WHERE ID > 1) ORDER BY ID", {}, "Beta;Gama"},
        // The queries of a set operation give corresponding columns the same
        // type group (ORA-01790); NULL stands for any.
        {"SELECT ID FROM ORVEX_VEN.ITEM UNION SELECT NOME FROM ORVEX_VEN.ITEM", {}, "ORA-01790"},
        {"SELECT DATA FROM ORVEX_VEN.ITEM UNION ALL SELECT 1 FROM DUAL", {}, "ORA-01790"},
        {"SELECT ID, NOME FROM ORVEX_VEN.ITEM WHERE ID = 1 UNION ALL SELECT 2, DATA FROM ORVEX_VEN.ITEM WHERE ID = 2", {}, "ORA-01790"},
        {"SELECT ID FROM ORVEX_VEN.ITEM MINUS SELECT NOME FROM ORVEX_VEN.ITEM", {}, "ORA-01790"},
        {"SELECT ID FROM ORVEX_VEN.ITEM WHERE ID = 1 UNION ALL SELECT NULL FROM DUAL", {}, "1;NULL"},
        {"SELECT NOME FROM ORVEX_VEN.ITEM WHERE ID = 1 UNION SELECT 'x' FROM DUAL", {}, "Alfa;x"},
        // A column of two tables of the query, unqualified (ORA-00918).
        {"SELECT ID FROM ORVEX_VEN.ITEM I, ORVEX_VEN.GRUPO G WHERE I.ID = G.ID", {}, "ORA-00918"},
        {"SELECT NOME FROM ORVEX_VEN.ITEM, ORVEX_VEN.GRUPO", {}, "ORA-00918"},
        {"SELECT I.NOME FROM ORVEX_VEN.ITEM I, ORVEX_VEN.GRUPO G WHERE I.ID = G.ID AND I.ID = 1", {}, "Alfa"},
        // Every bind variable needs a value (ORA-01008).
        {"SELECT ?1, ?2 FROM DUAL", {Value::fromInteger(1)}, "ORA-01008"},
        {"SELECT ?2 FROM DUAL", {Value::fromInteger(1)}, "ORA-01008"},
        {"SELECT ?1 FROM DUAL", {Value::fromInteger(1)}, "1"},
    };
    expectOnBoth(cases);
}

TEST_F(DialectCases, ConformanceWrittenRows)
{
    const std::vector<Case> cases = {
        // A value longer than its column is ORA-12899; NULL into a key column
        // ORA-01400, and an update of one to NULL ORA-01407.
        {"INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (3, 'X', 'SPX')", {}, "ORA-12899"},
        {"INSERT INTO ORVEX_FIS.EMPRESA VALUES (3, 'X', ?1)", {Value::fromString("PRX")}, "ORA-12899"},
        {"UPDATE ORVEX_FIS.EMPRESA SET UF = UF || 'X'", {}, "ORA-12899"},
        {"INSERT INTO ORVEX_FIS.EMPRESA SELECT 4, NOME, NOME FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, "ORA-12899"},
        {"INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (NULL, 'Delta')", {}, "ORA-01400"},
        {"INSERT INTO ORVEX_VEN.ITEM (NOME) VALUES ('Delta')", {}, "ORA-01400"},
        {"UPDATE ORVEX_VEN.ITEM SET ID = NULL WHERE ID = 3", {}, "ORA-01407"},
        {"INSERT INTO ORVEX_FIS.EMPRESA VALUES (3, 'Terceira', 'PR')", {}, ""},
        {"UPDATE ORVEX_FIS.EMPRESA SET RAZAO_SOCIAL = 'Nova' WHERE CODIGO_EMPRESA = 3", {}, ""},
        {"SELECT RAZAO_SOCIAL, UF FROM ORVEX_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3", {}, "Nova|PR"},
        {"SELECT COUNT(*) FROM ORVEX_VEN.ITEM", {}, "3"},
    };
    expectOnBoth(cases);
}

TEST_F(DialectCases, ConformanceConversions)
{
    const std::vector<Case> cases = {
        // NUMBER(p,s) rounds to s places, half away from zero, and holds p - s
        // integer digits (ORA-01438 past them); a negative scale rounds to the
        // left of the point. The SQL Language Reference's 7456123.89.
        {"SELECT CAST(7456123.89 AS NUMBER(9,2)), CAST(7456123.89 AS NUMBER(9,1)), CAST(7456123.89 AS NUMBER(7)), "
         "CAST(7456123.89 AS NUMBER(7,-2)), CAST(7456123.89 AS NUMBER) FROM DUAL",
         {}, "7456123.89|7456123.9|7456124|7456100|7456123.89"},
        {"SELECT CAST(7456123.89 AS NUMBER(6)) FROM DUAL", {}, "ORA-01438"},
        {"SELECT CAST(99.995 AS NUMBER(4,2)) FROM DUAL", {}, "ORA-01438"},
        {"SELECT CAST(2.5 AS INTEGER), CAST(-2.5 AS INTEGER), CAST(1.49 AS INTEGER) FROM DUAL", {}, "3|-3|1"},
        {"SELECT CAST(123.456 AS NUMBER(5,2)), CAST(-0.5 AS NUMBER(3)), CAST(0.125 AS NUMBER(3,2)) FROM DUAL", {}, "123.46|-1|0.13"},
        {"SELECT CAST(1234.5 AS NUMBER(5,2)) FROM DUAL", {}, "ORA-01438"},
        {"SELECT CAST('12.5' AS NUMBER), CAST(PRECO AS NUMBER), CAST(NULL AS NUMBER) FROM ORVEX_VEN.ITEM WHERE ID = 1", {},
         "12.5|10.5|NULL"},
        {"SELECT CAST('abc' AS NUMBER) FROM DUAL", {}, "ORA-01722"},
        {"SELECT ROUND(1.005, 2), ROUND(-1.005, 2) FROM DUAL", {}, "1.01|-1.01"},
        // CAST to VARCHAR2 writes a number or a date as TO_CHAR does without a
        // mask; CAST to DATE reads text in the session's date format.
        {"SELECT CAST(0.5 AS VARCHAR2(10)), CAST(ID AS VARCHAR2(10)), CAST(DATA AS VARCHAR2(20)), CAST(NOME AS VARCHAR2(30)) "
         "FROM ORVEX_VEN.ITEM WHERE ID = 1", {}, ".5|1|01-MAR-24|Alfa"},
        {"SELECT CAST('05-MAR-24' AS DATE), CAST(DATA AS DATE) FROM ORVEX_VEN.ITEM WHERE ID = 2", {},
         "2024-03-05 00:00:00|2024-03-10 12:00:00"},
        // TO_DATE: a month past 12 (ORA-01843), a day no month has (ORA-01847),
        // a day this month lacks (ORA-01839).
        {"SELECT TO_DATE('2024-13-01', 'YYYY-MM-DD') FROM DUAL", {}, "ORA-01843"},
        {"SELECT TO_DATE('32/01/2024', 'DD/MM/YYYY') FROM DUAL", {}, "ORA-01847"},
        {"SELECT TO_DATE('29/02/2023', 'DD/MM/YYYY') FROM DUAL", {}, "ORA-01839"},
        {"SELECT TO_DATE('31-04-2024', 'DD-MM-YYYY') FROM DUAL", {}, "ORA-01839"},
        {"SELECT TO_DATE(?1, 'DD/MM/YYYY') FROM DUAL", {Value::fromString("30/02/2024")}, "ORA-01839"},
        {"SELECT TO_DATE('29-02-2024', 'DD-MM-YYYY') FROM DUAL", {}, "2024-02-29 00:00:00"},
    };
    expectOnBoth(cases);
}

TEST_F(DialectCases, ConformanceSequences)
{
    const std::vector<Case> cases = {
        // CURRVAL needs a NEXTVAL in the session first (ORA-08002); NEXTVAL
        // starts at START WITH and steps by INCREMENT BY; one number per row,
        // whatever the number of references in it.
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_ITEM START WITH 10 INCREMENT BY 5 NOCACHE", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.CURRVAL FROM DUAL", {}, "ORA-08002"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.NEXTVAL FROM DUAL", {}, "10", "NEXTVAL"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.CURRVAL, ORVEX_VEN.SEQ_ITEM.NEXTVAL, ORVEX_VEN.SEQ_ITEM.NEXTVAL FROM DUAL", {}, "15|15|15"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.CURRVAL FROM DUAL", {}, "15", "CURRVAL"},
        {"SELECT ORVEX_VEN.SEQ_ITEM.NEXTVAL FROM ORVEX_VEN.ITEM", {}, "20;25;30"},
        {"INSERT INTO ORVEX_VEN.ITEM (ID, NOME) VALUES (ORVEX_VEN.SEQ_ITEM.NEXTVAL, 'Delta')", {}, ""},
        {"SELECT ID, ORVEX_VEN.SEQ_ITEM.CURRVAL FROM ORVEX_VEN.ITEM WHERE NOME = 'Delta'", {}, "35|35"},
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_ITEM", {}, "ORA-00955"},
        // MAXVALUE with NOCYCLE ends the sequence (ORA-08004); CYCLE starts
        // over at MINVALUE; a negative INCREMENT BY counts down from -1.
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_C START WITH 1 MAXVALUE 2 NOCYCLE NOCACHE", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_C.NEXTVAL FROM DUAL", {}, "1"},
        {"SELECT ORVEX_VEN.SEQ_C.NEXTVAL FROM DUAL", {}, "2"},
        {"SELECT ORVEX_VEN.SEQ_C.NEXTVAL FROM DUAL", {}, "ORA-08004"},
        {"SELECT ORVEX_VEN.SEQ_C.CURRVAL FROM DUAL", {}, "2"},
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_Y MINVALUE 1 MAXVALUE 3 INCREMENT BY 2 CYCLE NOCACHE", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_Y.NEXTVAL FROM ORVEX_VEN.ITEM WHERE ID < 4", {}, "1;3;1"},
        {"CREATE SEQUENCE ORVEX_VEN.SEQ_D INCREMENT BY -1", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_D.NEXTVAL FROM DUAL", {}, "-1"},
        {"SELECT ORVEX_VEN.SEQ_D.NEXTVAL FROM DUAL", {}, "-2"},
        // A name that is no sequence, or one dropped (ORA-02289).
        {"SELECT ORVEX_VEN.NO_SUCH.NEXTVAL FROM DUAL", {}, "ORA-02289"},
        {"DROP SEQUENCE ORVEX_VEN.SEQ_C", {}, "*"},
        {"SELECT ORVEX_VEN.SEQ_C.NEXTVAL FROM DUAL", {}, "ORA-02289"},
        {"DROP SEQUENCE ORVEX_VEN.SEQ_C", {}, "ORA-02289"},
    };
    expectOnBoth(cases);
}

} // namespace
