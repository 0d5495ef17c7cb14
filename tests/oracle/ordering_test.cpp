// The embedded backend's rewrites of ordering and result shapes at their
// edges: NULLs among the sort keys, the row-limiting clause at 0, past the
// rows, with ties at the boundary and PERCENT rounding up; ROWNUM limits that
// are no whole positive number; grouping sets over no rows and NULLs of the
// data beside the subtotals' NULLs.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

// ORVEX.PONTO: ID GRUPO V
//   1 a 10 / 2 a 20 / 3 b 20 / 4 b NULL / 5 NULL 30 / 6 NULL NULL
// ORVEX.NADA: no rows.
class OracleOrdering : public HostDb {
protected:
    void SetUp() override
    {
        HostDb::SetUp();
        dbtest::execFile(dir() + QStringLiteral("/ORVEX.sqlite"),
                         "CREATE TABLE PONTO (ID NUMBER(4), GRUPO VARCHAR2(5), V NUMBER(6));"
                         "INSERT INTO PONTO VALUES (1, 'a', 10), (2, 'a', 20), (3, 'b', 20), (4, 'b', NULL),"
                         " (5, NULL, 30), (6, NULL, NULL);"
                         "CREATE TABLE NADA (GRUPO VARCHAR2(5), V NUMBER(6));");
    }

    // The rows (| between values, ; between rows), or the error's ORA- code.
    QString rows(const char *sql, const db::Value &param = db::Value(), bool bind = false)
    {
        try {
            db::Query q;
            q.setSql({QString::fromUtf8(sql)});
            if (bind)
                q.paramByName(QStringLiteral("P")).setValue(param);
            q.open();
            QStringList out;
            for (; q.active() && !q.eof(); q.next()) {
                QStringList row;
                for (int i = 0; i < q.fieldCount(); ++i)
                    row << (q.fields(i).isNull() ? QStringLiteral("NULL") : q.fields(i).asString());
                out << row.join(QLatin1Char('|'));
            }
            return out.join(QLatin1Char(';'));
        } catch (const platform::EDatabaseError &e) {
            return e.databaseText().left(9);
        }
    }
};

struct Case {
    const char *sql;
    const char *rows;
};

TEST_F(OracleOrdering, NullsSortAsOracleSortsThem)
{
    const Case cases[] = {
        {"select id from orvex.ponto order by v, id", "1;2;3;5;4;6"},
        {"select id from orvex.ponto order by v desc, id", "4;6;5;2;3;1"},
        {"select id from orvex.ponto order by v nulls first, id desc", "6;4;1;3;2;5"},
        {"select id from orvex.ponto order by grupo desc nulls last, v desc nulls last", "3;4;2;1;5;6"},
        {"select id, row_number() over (order by v desc, id) from orvex.ponto where id in (1, 4, 5) order by 1",
         "1|3;4|1;5|2"},
        {"select id, rank() over (partition by grupo order by v) from orvex.ponto order by id", "1|1;2|2;3|1;4|2;5|1;6|2"},
        {"select listagg(v, ',') within group (order by v desc) from orvex.ponto where grupo = 'b'", "20"},
        {"select listagg(id, ',') within group (order by v nulls first, id) from orvex.ponto", "4,6,1,2,3,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql).toStdString(), c.rows);
    }
}

TEST_F(OracleOrdering, RowLimitsAtTheirEdges)
{
    const Case cases[] = {
        {"select id from orvex.ponto order by id fetch first 0 rows only", ""},
        {"select count(*) from (select id from orvex.ponto order by id fetch first 100 rows only)", "6"},
        {"select id from orvex.ponto order by id offset 6 rows", ""},
        {"select id from orvex.ponto order by id offset 5 rows fetch next 3 rows only", "6"},
        // Ties at the boundary, NULLs tying with each other, n past the rows, n = 0.
        {"select count(*) from (select id from orvex.ponto order by v fetch first 2 rows with ties)", "3"},
        {"select count(*) from (select id from orvex.ponto order by v fetch first 3 rows with ties)", "3"},
        {"select count(*) from (select id from orvex.ponto order by v fetch first 5 rows with ties)", "6"},
        {"select count(*) from (select id from orvex.ponto order by v desc fetch first 1 rows with ties)", "2"},
        {"select count(*) from (select id from orvex.ponto order by v fetch first 50 rows with ties)", "6"},
        {"select count(*) from (select id from orvex.ponto order by v fetch first 0 rows with ties)", "0"},
        {"select count(*) from (select id from orvex.ponto order by v offset 1 rows fetch next 1 rows with ties)", "2"},
        {"select count(*) from (select id from orvex.ponto order by v offset 6 rows fetch next 1 rows with ties)", "0"},
        {"select count(*) from (select id from orvex.ponto order by grupo, v fetch first 1 rows with ties)", "1"},
        // PERCENT of 6 rows, rounded up: never one row too many for a share that is exact.
        {"select count(*) from (select id from orvex.ponto order by id fetch first 1 percent rows only)", "1"},
        {"select count(*) from (select id from orvex.ponto order by id fetch first 34 percent rows only)", "3"},
        {"select count(*) from (select id from orvex.ponto order by id fetch first 50 percent rows only)", "3"},
        {"select count(*) from (select id from orvex.ponto order by id fetch first 100 percent rows only)", "6"},
        {"select count(*) from (select id from orvex.ponto order by id fetch first -5 percent rows only)", "0"},
        {"select count(*) from (select id from orvex.ponto order by v fetch first 20 percent rows with ties)", "3"},
        {"select count(*) from (select id from orvex.ponto order by id offset 4 rows fetch next 50 percent rows only)", "2"},
        {"select count(*) from (select v from orvex.nada order by v fetch first 50 percent rows only)", "0"},
        {"select count(*) from (select v from orvex.nada order by v fetch first 1 rows with ties)", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql).toStdString(), c.rows);
    }
    // A NULL count or offset gives no rows.
    for (const char *sql : {"select id from orvex.ponto order by id fetch first :p rows only",
                            "select id from orvex.ponto order by id fetch first :p percent rows only",
                            "select id from orvex.ponto order by id offset :p rows"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(rows(sql, db::Value(), true).toStdString(), "");
    }
    EXPECT_EQ(rows("select id from orvex.ponto order by id fetch first :p rows only", db::Value::fromFloat(1.99), true)
                  .toStdString(),
              "1");
}

TEST_F(OracleOrdering, RownumLimitsThatAreNoWholePositiveNumber)
{
    const Case cases[] = {
        {"select id from orvex.ponto where rownum < 0", ""},
        {"select id from orvex.ponto where rownum <= -1", ""},
        {"select id from orvex.ponto where rownum < 1", ""},
        {"select count(*) from orvex.ponto where rownum <= 2.5", "2"},
        {"select count(*) from orvex.ponto where rownum < 2.5", "2"},
        {"select count(*) from orvex.nada where rownum <= 3", "0"},
        {"select count(*), max(v) from orvex.ponto where grupo = 'a' and rownum <= 5", "2|20"},
        {"select grupo, count(*) from orvex.ponto where rownum <= 3 group by grupo order by grupo", "a|2;b|1"},
        {"select count(*) from (select id from orvex.ponto where rownum <= 1 union all"
         " select id from orvex.ponto where rownum <= 2)", "3"},
        {"select count(*) from (select distinct grupo from orvex.ponto where rownum <= 2)", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql).toStdString(), c.rows);
    }
    EXPECT_EQ(rows("select id from orvex.ponto where rownum <= :p", db::Value(), true).toStdString(), "");
}

TEST_F(OracleOrdering, GroupingSetsKeepTheDatasNullsApartFromSubtotals)
{
    const Case cases[] = {
        // The data's NULL group has GROUPING 0; the total's NULL has 1.
        {"select grupo, sum(v), grouping(grupo) from orvex.ponto group by rollup(grupo) order by grouping(grupo), grupo",
         "a|30|0;b|20|0;NULL|30|0;NULL|80|1"},
        {"select count(grupo), count(*), grouping(grupo) from orvex.ponto group by rollup(grupo)"
         " having grouping(grupo) = 1", "4|6|1"},
        {"select p.grupo, count(*) from orvex.ponto p group by rollup(p.grupo) order by 1 nulls first, 2", "NULL|2;NULL|6;a|2;b|2"},
        // Over no rows: the grand total alone, and nothing without one.
        {"select grupo, count(*), sum(v) from orvex.nada group by rollup(grupo)", "NULL|0|NULL"},
        {"select grupo, v, count(*) from orvex.nada group by cube(grupo, v)", "NULL|NULL|0"},
        {"select grupo, count(*) from orvex.nada group by grouping sets ((grupo))", ""},
        // A set listed twice gives its rows twice, as Oracle's do.
        {"select count(*) from (select grupo from orvex.ponto group by grouping sets ((grupo), (grupo)))", "6"},
        {"select count(*) from (select grupo, v from orvex.ponto group by grupo, rollup(v))", "9"},
        // GROUPING of a column that is no grouping column.
        {"select grouping(v) from orvex.ponto group by rollup(grupo)", "ORA-30481"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql).toStdString(), c.rows);
    }
}

} // namespace
