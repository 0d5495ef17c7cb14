// Ordering and the shape of results as Oracle gives them, on both backends:
// where NULLs sort, the row-limiting clause, ROWNUM over sorted, grouped and
// compound inline views, ROLLUP/CUBE/GROUPING SETS, the columns of a
// hierarchical query's alias.*.
#include "dialect_fixture.h"

using db::Value;
using namespace dialecttest;

namespace {

// NOTA: ten marks, two of them NULL, ties at 7 and 9.
// ID:   1    2    3    4    5    6    7    8    9    10
// NOME: Ana  Bia  Caio Duda Eva  Fabi Gil  Hugo Ivo  Jo
// NOTA: 7    NULL 9    7    NULL 8    9    5    7    6
// VENDA: sales by region and year, one of them with no region.
class ConformanceOrdering : public DialectCases {
protected:
    void SetUp() override
    {
        DialectCases::SetUp();
        if (HasFatalFailure())
            return;
        const char *names[] = {"Ana", "Bia", "Caio", "Duda", "Eva", "Fabi", "Gil", "Hugo", "Ivo", "Jo"};
        const Value marks[] = {Value::fromInteger(7), Value(),  Value::fromInteger(9), Value::fromInteger(7),
                               Value(),               Value::fromInteger(8), Value::fromInteger(9), Value::fromInteger(5),
                               Value::fromInteger(7), Value::fromInteger(6)};
        struct Sale {
            const char *region;
            int year;
            int amount;
        };
        const Sale sales[] = {{"Sul", 2023, 10}, {"Sul", 2024, 20}, {"Norte", 2023, 5}, {"Norte", 2024, 7}, {nullptr, 2024, 1}};
        for (db::Connection *c : {embedded.get(), server.get()}) {
            c->execute(QStringLiteral("CREATE TABLE ORVEX_VEN.NOTA (ID NUMBER(4) PRIMARY KEY, NOME VARCHAR2(20), NOTA NUMBER(4,1))"), {});
            c->execute(QStringLiteral("CREATE TABLE ORVEX_VEN.VENDA (REGIAO VARCHAR2(10), ANO NUMBER(4), VALOR NUMBER(10))"), {});
            for (int k = 0; k < 10; ++k)
                c->execute(QStringLiteral("INSERT INTO ORVEX_VEN.NOTA VALUES (?1, ?2, ?3)"),
                           {Value::fromInteger(k + 1), Value::fromString(QString::fromLatin1(names[k])), marks[k]});
            for (const Sale &s : sales)
                c->execute(QStringLiteral("INSERT INTO ORVEX_VEN.VENDA VALUES (?1, ?2, ?3)"),
                           {s.region ? Value::fromString(QString::fromLatin1(s.region)) : Value(), Value::fromInteger(s.year),
                            Value::fromInteger(s.amount)});
        }
    }
};

TEST_F(ConformanceOrdering, NullsSortLastAscendingAndFirstDescending)
{
    expectOnBoth({
        // NULLS LAST is the default for ascending order, NULLS FIRST for
        // descending; NULLS FIRST / NULLS LAST say otherwise.
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA, ID", {}, "8;10;1;4;9;6;3;7;2;5"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA ASC, ID DESC", {}, "8;10;9;4;1;6;7;3;5;2"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC, ID", {}, "2;5;3;7;6;1;4;9;10;8"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA NULLS FIRST, ID", {}, "2;5;8;10;1;4;9;6;3;7"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC NULLS LAST, ID", {}, "3;7;6;1;4;9;10;8;2;5"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA ASC NULLS LAST, ID", {}, "8;10;1;4;9;6;3;7;2;5"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY", {}, "ORA-00936"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA,", {}, "ORA-00936"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY DESC", {}, "ORA-00936"},
        // By position and by alias, as by the expression.
        {"SELECT ID, NOTA FROM ORVEX_VEN.NOTA WHERE ID < 6 ORDER BY 2, 1", {}, "1|7;4|7;3|9;2|NULL;5|NULL"},
        {"SELECT ID, NOTA N FROM ORVEX_VEN.NOTA WHERE ID < 6 ORDER BY N DESC, ID", {}, "2|NULL;5|NULL;3|9;1|7;4|7"},
        {"SELECT NVL(NOTA, -1) + 0 * ID FROM ORVEX_VEN.NOTA WHERE ID < 4 ORDER BY NOTA", {}, "7;9;-1"},
        // A grouped query, a compound query, an inline view sorted inside.
        {"SELECT NOTA, COUNT(*) FROM ORVEX_VEN.NOTA GROUP BY NOTA ORDER BY NOTA", {}, "5|1;6|1;7|3;8|1;9|2;NULL|2"},
        {"SELECT NOTA FROM ORVEX_VEN.NOTA WHERE ID < 3 UNION SELECT NOTA FROM ORVEX_VEN.NOTA WHERE ID = 8 ORDER BY 1 DESC",
         {}, "NULL;7;5"},
        {"SELECT ID FROM (SELECT ID, NOTA FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC, ID) WHERE ROWNUM <= 3", {}, "2;5;3"},
        {"SELECT MAX(ID) FROM (SELECT ID FROM ORVEX_VEN.NOTA WHERE NOTA IS NULL OR NOTA > 8 ORDER BY NOTA DESC)", {}, "7"},
        // Analytic functions order their windows alike.
        {"SELECT ID, RANK() OVER (ORDER BY NOTA) FROM ORVEX_VEN.NOTA ORDER BY ID", {},
         "1|3;2|9;3|7;4|3;5|9;6|6;7|7;8|1;9|3;10|2"},
        {"SELECT ID, RANK() OVER (ORDER BY NOTA DESC) FROM ORVEX_VEN.NOTA ORDER BY ID", {},
         "1|6;2|1;3|3;4|6;5|1;6|5;7|3;8|10;9|6;10|9"},
        {"SELECT ID, ROW_NUMBER() OVER (ORDER BY NOTA NULLS FIRST, ID) FROM ORVEX_VEN.NOTA WHERE ID < 6 ORDER BY ID", {},
         "1|3;2|1;3|5;4|4;5|2"},
        {"SELECT ID, FIRST_VALUE(ID) OVER (ORDER BY NOTA DESC, ID) FROM ORVEX_VEN.NOTA WHERE ID IN (1, 2, 3) ORDER BY ID",
         {}, "1|2;2|2;3|2"},
        {"SELECT LISTAGG(ID, ',') WITHIN GROUP (ORDER BY NOTA, ID) FROM ORVEX_VEN.NOTA", {}, "8,10,1,4,9,6,3,7,2,5"},
        {"SELECT LISTAGG(ID, ',') WITHIN GROUP (ORDER BY NOTA DESC, ID) FROM ORVEX_VEN.NOTA", {}, "2,5,3,7,6,1,4,9,10,8"},
        {"SELECT LISTAGG(ID, ',') WITHIN GROUP (ORDER BY NOTA NULLS FIRST, ID) FROM ORVEX_VEN.NOTA", {},
         "2,5,8,10,1,4,9,6,3,7"},
        {"SELECT LISTAGG(ID, ',') WITHIN GROUP (ORDER BY NOTA DESC NULLS LAST, ID DESC) FROM ORVEX_VEN.NOTA", {},
         "7,3,6,9,4,1,10,8,5,2"},
    });
}

TEST_F(ConformanceOrdering, RowLimitingClause)
{
    expectOnBoth({
        // FETCH FIRST n ROWS ONLY, OFFSET n ROWS, both (FIRST and NEXT, ROW and
        // ROWS alike); FETCH FIRST ROW ONLY is one row.
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 3 ROWS ONLY", {}, "1;2;3"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH NEXT 1 ROW ONLY", {}, "1"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST ROW ONLY", {}, "1"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 8 ROWS", {}, "9;10"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 2 ROWS FETCH NEXT 2 ROWS ONLY", {}, "3;4"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET ?1 ROWS FETCH NEXT ?2 ROWS ONLY",
         {Value::fromInteger(1), Value::fromInteger(2)}, "2;3"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC, ID FETCH FIRST 3 ROWS ONLY", {}, "2;5;3"},
        // A count past the rows gives them all, an offset past them none; a
        // negative offset is 0, a negative or NULL count no rows; fractions are
        // truncated.
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 0 ROWS ONLY", {}, ""},
        {"SELECT COUNT(*) FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 20 ROWS ONLY)", {}, "10"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 20 ROWS", {}, ""},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET -1 ROWS FETCH FIRST 2 ROWS ONLY", {}, "1;2"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST -1 ROWS ONLY", {}, ""},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST ?1 ROWS ONLY", {Value()}, ""},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 1.9 ROWS FETCH FIRST 2.9 ROWS ONLY", {}, "2;3"},
        // Without ORDER BY: that many rows, and WITH TIES adds none.
        {"SELECT COUNT(*) FROM (SELECT ID FROM ORVEX_VEN.NOTA FETCH FIRST 4 ROWS ONLY)", {}, "4"},
        {"SELECT COUNT(*) FROM (SELECT ID FROM ORVEX_VEN.NOTA FETCH FIRST 2 ROWS WITH TIES)", {}, "2"},
        {"SELECT COUNT(*) FROM (SELECT ID FROM ORVEX_VEN.NOTA OFFSET 7 ROWS)", {}, "3"},
        // WITH TIES: also the rows that sort equal to the last one, NULLs
        // being equal; after an offset.
        {"SELECT ID FROM (SELECT ID, NOTA FROM ORVEX_VEN.NOTA ORDER BY NOTA FETCH FIRST 3 ROWS WITH TIES) ORDER BY ID", {},
         "1;4;8;9;10"},
        {"SELECT ID FROM (SELECT ID, NOTA N FROM ORVEX_VEN.NOTA ORDER BY N DESC FETCH FIRST 1 ROWS WITH TIES) ORDER BY ID",
         {}, "2;5"},
        {"SELECT ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC FETCH FIRST 3 ROWS WITH TIES) ORDER BY ID", {},
         "2;3;5;7"},
        {"SELECT ID FROM (SELECT ID, NOTA FROM ORVEX_VEN.NOTA ORDER BY 2 OFFSET 2 ROWS FETCH NEXT 1 ROWS WITH TIES) ORDER BY ID",
         {}, "1;4;9"},
        {"SELECT ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA, ID FETCH FIRST 3 ROWS WITH TIES) ORDER BY ID", {},
         "1;8;10"},
        {"SELECT NOTA FROM (SELECT NOTA, COUNT(*) FROM ORVEX_VEN.NOTA GROUP BY NOTA ORDER BY COUNT(*) DESC"
         " FETCH FIRST 2 ROWS WITH TIES) ORDER BY NOTA", {}, "7;9;NULL"},
        // PERCENT of all the rows, rounded up (25% of 10 is 3 rows), after
        // any offset; WITH TIES after it too.
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 25 PERCENT ROWS ONLY", {}, "1;2;3"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 10 PERCENT ROWS ONLY", {}, "1"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 0.1 PERCENT ROWS ONLY", {}, "1"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 0 PERCENT ROWS ONLY", {}, ""},
        {"SELECT COUNT(*) FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 150 PERCENT ROWS ONLY)", {}, "10"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 8 ROWS FETCH NEXT 50 PERCENT ROWS ONLY", {}, "9;10"},
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID OFFSET 2 ROWS FETCH NEXT 20 PERCENT ROWS ONLY", {}, "3;4"},
        {"SELECT ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA FETCH FIRST 25 PERCENT ROWS WITH TIES) ORDER BY ID",
         {}, "1;4;8;9;10"},
        {"SELECT ID FROM ORVEX_VEN.NOTA WHERE NOTA > 6 ORDER BY ID FETCH FIRST 50 PERCENT ROWS ONLY", {}, "1;3;4"},
        // An empty table.
        {"SELECT X FROM ORVEX.VAZIA ORDER BY X FETCH FIRST 50 PERCENT ROWS ONLY", {}, ""},
        {"SELECT X FROM ORVEX.VAZIA ORDER BY X FETCH FIRST 2 ROWS WITH TIES", {}, ""},
        // A compound query is limited as a whole.
        {"SELECT ID FROM ORVEX_VEN.NOTA WHERE ID < 3 UNION ALL SELECT ID FROM ORVEX_VEN.NOTA WHERE ID > 8 ORDER BY 1 DESC"
         " FETCH FIRST 3 ROWS ONLY", {}, "10;9;2"},
        {"SELECT ID FROM ORVEX_VEN.NOTA WHERE ID < 3 UNION ALL SELECT ID FROM ORVEX_VEN.NOTA WHERE ID > 8 ORDER BY 1"
         " FETCH FIRST 50 PERCENT ROWS ONLY", {}, "1;2"},
        // A malformed clause is refused.
        {"SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID FETCH FIRST 2 ROWS", {}, "ORA-00933"},
    });
}

TEST_F(ConformanceOrdering, RownumOverSortedGroupedAndCompoundViews)
{
    expectOnBoth({
        // ROWNUM numbers the rows as the inline view gives them: the top n of a
        // sorted view, row numbers over a grouped or compound one.
        {"SELECT * FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC NULLS LAST, ID) WHERE ROWNUM <= 3", {}, "3;7;6"},
        {"SELECT ROWNUM, T.* FROM (SELECT NOTA, COUNT(*) C FROM ORVEX_VEN.NOTA GROUP BY NOTA ORDER BY NOTA) T", {},
         "1|5|1;2|6|1;3|7|3;4|8|1;5|9|2;6|NULL|2"},
        {"SELECT ROWNUM, X FROM (SELECT 'b' X FROM DUAL UNION ALL SELECT 'a' FROM DUAL)", {}, "1|b;2|a"},
        {"SELECT ROWNUM, X FROM (SELECT NOME X FROM ORVEX_VEN.NOTA WHERE ID < 3 UNION SELECT 'Zeca' FROM DUAL ORDER BY 1 DESC)",
         {}, "1|Zeca;2|Bia;3|Ana"},
        // Numbered before the query's own ORDER BY.
        {"SELECT ROWNUM, ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID) WHERE ROWNUM < 4 ORDER BY ID DESC", {},
         "3|3;2|2;1|1"},
        // The classic page of a sorted view: ROWNUM in a nested view.
        {"SELECT ID FROM (SELECT ROWNUM RN, ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA, ID) WHERE ROWNUM <= 5)"
         " WHERE RN > 2", {}, "1;4;9"},
        {"SELECT NOME FROM ORVEX_VEN.NOTA WHERE ID IN (SELECT ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY NOTA DESC)"
         " WHERE ROWNUM <= 2) ORDER BY NOME", {}, "Bia;Eva"},
        // The rows are numbered (and cut) before they are grouped or sorted.
        {"SELECT COUNT(*) FROM ORVEX_VEN.NOTA WHERE ROWNUM <= 3", {}, "3"},
        {"SELECT COUNT(*), MAX(ID) FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID) WHERE ROWNUM <= 4", {}, "4|4"},
        {"SELECT ID FROM (SELECT ID FROM ORVEX_VEN.NOTA ORDER BY ID) WHERE ROWNUM <= 3 ORDER BY ID DESC", {}, "3;2;1"},
        {"SELECT DISTINCT NOTA FROM (SELECT NOTA FROM ORVEX_VEN.NOTA ORDER BY ID) WHERE ROWNUM <= 4 ORDER BY NOTA", {},
         "7;9;NULL"},
        {"SELECT NOTA, COUNT(*) FROM (SELECT NOTA FROM ORVEX_VEN.NOTA ORDER BY ID) WHERE ROWNUM <= 4 GROUP BY NOTA"
         " ORDER BY NOTA", {}, "7|2;9|1;NULL|1"},
    });
}

TEST_F(ConformanceOrdering, RollupCubeAndGroupingSets)
{
    expectOnBoth({
        // ROLLUP(a, b): the groups of (a, b), then of (a), then the grand total,
        // the rolled-up columns NULL there; GROUPING(x) is 1 where x is rolled
        // up (a NULL of the data itself has GROUPING 0).
        {"SELECT REGIAO, ANO, SUM(VALOR), GROUPING(REGIAO), GROUPING(ANO) FROM ORVEX_VEN.VENDA"
         " GROUP BY ROLLUP(REGIAO, ANO) ORDER BY REGIAO, ANO, GROUPING(REGIAO)", {},
         "Norte|2023|5|0|0;Norte|2024|7|0|0;Norte|NULL|12|0|1;Sul|2023|10|0|0;Sul|2024|20|0|0;Sul|NULL|30|0|1;"
         "NULL|2024|1|0|0;NULL|NULL|1|0|1;NULL|NULL|43|1|1", "REGIAO|ANO|SUM(VALOR)|GROUPING(REGIAO)|GROUPING(ANO)"},
        {"SELECT REGIAO R, SUM(VALOR) TOTAL FROM ORVEX_VEN.VENDA GROUP BY ROLLUP(REGIAO) HAVING GROUPING(REGIAO) = 1", {},
         "NULL|43", "R|TOTAL"},
        // A composite column (a, b) rolls up as one.
        {"SELECT REGIAO, ANO, SUM(VALOR) FROM ORVEX_VEN.VENDA WHERE REGIAO = 'Sul' GROUP BY ROLLUP((REGIAO, ANO))"
         " ORDER BY 3", {}, "Sul|2023|10;Sul|2024|20;NULL|NULL|30"},
        // Inside an inline view, with the row-limiting clause after the ORDER BY.
        {"SELECT COUNT(*) FROM (SELECT REGIAO, ANO FROM ORVEX_VEN.VENDA GROUP BY CUBE(REGIAO, ANO))", {}, "11"},
        {"SELECT REGIAO, SUM(VALOR) FROM ORVEX_VEN.VENDA GROUP BY ROLLUP(REGIAO) ORDER BY 2 DESC FETCH FIRST 2 ROWS ONLY",
         {}, "NULL|43;Sul|30"},
        {"SELECT REGIAO, SUM(VALOR) FROM ORVEX_VEN.VENDA WHERE REGIAO IS NOT NULL GROUP BY ROLLUP(REGIAO)"
         " ORDER BY GROUPING(REGIAO), REGIAO", {}, "Norte|12;Sul|30;NULL|42"},
        // CUBE(a, b): every combination.
        {"SELECT REGIAO, ANO, SUM(VALOR) FROM ORVEX_VEN.VENDA WHERE REGIAO IS NOT NULL GROUP BY CUBE(REGIAO, ANO)"
         " ORDER BY REGIAO, ANO", {},
         "Norte|2023|5;Norte|2024|7;Norte|NULL|12;Sul|2023|10;Sul|2024|20;Sul|NULL|30;NULL|2023|15;NULL|2024|27;NULL|NULL|42"},
        // GROUPING SETS: just the groupings listed; () is the grand total.
        {"SELECT REGIAO, ANO, SUM(VALOR) FROM ORVEX_VEN.VENDA WHERE REGIAO IS NOT NULL"
         " GROUP BY GROUPING SETS ((REGIAO), (ANO), ()) ORDER BY REGIAO, ANO", {},
         "Norte|NULL|12;Sul|NULL|30;NULL|2023|15;NULL|2024|27;NULL|NULL|42"},
        // A plain column beside ROLLUP is in every grouping; HAVING filters them all.
        {"SELECT ANO, REGIAO, SUM(VALOR) FROM ORVEX_VEN.VENDA WHERE REGIAO IS NOT NULL GROUP BY ANO, ROLLUP(REGIAO)"
         " HAVING SUM(VALOR) > 6 ORDER BY ANO, REGIAO", {}, "2023|Sul|10;2023|NULL|15;2024|Norte|7;2024|Sul|20;2024|NULL|27"},
        {"SELECT DECODE(GROUPING(REGIAO), 1, 'Total', REGIAO), COUNT(*) FROM ORVEX_VEN.VENDA WHERE REGIAO IS NOT NULL"
         " GROUP BY ROLLUP(REGIAO) ORDER BY 1", {}, "Norte|2;Sul|2;Total|4"},
        // An empty table has the grand total row only.
        {"SELECT X, COUNT(*) FROM ORVEX.VAZIA GROUP BY ROLLUP(X)", {}, "NULL|0"},
    });
}

TEST_F(ConformanceOrdering, AliasStarOverAHierarchyIsTheTablesColumns)
{
    expectOnBoth({
        // alias.* and * of a hierarchical query are the table's columns (LEVEL
        // only where it is asked for).
        {"SELECT G.* FROM ORVEX_VEN.GRUPO G START WITH ID = 2 CONNECT BY PRIOR ID = PAI ORDER BY ID", {},
         "2|1|Bovinos;4|2|Picanha;5|2|Alcatra", "ID|PAI|NOME"},
        {"SELECT g.*, LEVEL FROM ORVEX_VEN.GRUPO g START WITH ID = 3 CONNECT BY PRIOR ID = PAI", {},
         "3|1|Aves|1;6|3|Peito|2", "ID|PAI|NOME|LEVEL"},
        {"SELECT * FROM ORVEX_VEN.GRUPO START WITH ID = 3 CONNECT BY PRIOR ID = PAI", {}, "3|1|Aves;6|3|Peito",
         "ID|PAI|NOME"},
        {"SELECT G.* FROM ORVEX_VEN.GRUPO G START WITH ID = 8 CONNECT BY NOCYCLE PRIOR ID = PAI", {},
         "8|9|Laco A;9|8|Laco B", "ID|PAI|NOME"},
        {"SELECT GRUPO.* FROM ORVEX_VEN.GRUPO START WITH ID = 3 CONNECT BY PRIOR ID = PAI", {}, "3|1|Aves;6|3|Peito",
         "ID|PAI|NOME"},
        {"SELECT orvex_ven.grupo.* FROM ORVEX_VEN.GRUPO START WITH ID = 3 CONNECT BY PRIOR ID = PAI", {},
         "3|1|Aves;6|3|Peito", "ID|PAI|NOME"},
        // A quoted alias in upper case is the same name as the unquoted one.
        {"SELECT g.* FROM ORVEX_VEN.GRUPO \"G\" START WITH ID = 3 CONNECT BY PRIOR ID = PAI", {}, "3|1|Aves;6|3|Peito",
         "ID|PAI|NOME"},
        {"SELECT \"G\".*, LEVEL FROM ORVEX_VEN.GRUPO g START WITH ID = 8 CONNECT BY NOCYCLE PRIOR ID = PAI"
         " ORDER SIBLINGS BY \"G\".NOME", {}, "8|9|Laco A|1;9|8|Laco B|2", "ID|PAI|NOME|LEVEL"},
    });
}

} // namespace
