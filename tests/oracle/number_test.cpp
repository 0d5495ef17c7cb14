// NUMBER arithmetic as Oracle's decimal NUMBER does it: decimal fractions
// add, subtract, multiply and divide without binary rounding, so results
// compare equal to the decimal they are, in literals and in NUMBER columns.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

// Fixture for the decimal NUMBER tests; its count() helper turns each SQL condition below into a
// row count that is compared with the expected value.
class OracleNumber : public HostDb {
protected:
    // Opens the statement and reads the first column of the first row as an integer. Wrapped as
    // select count(*) from dual where ..., a true condition gives 1 and a false one 0, because
    // DUAL has one row.
    qint64 count(const QString &sql)
    {
        db::Query q;
        q.setSql({sql});
        q.open();
        return q.fields(0).asInteger();
    }
};

// Each equation fails under binary doubles: 0.1 + 0.2 gives 0.30000000000000004, and 4.35 * 100
// gives 434.99999999999994. Integers such as 123456789012345678 are above 2^53, so a double would
// lose their last digit. The integer-only cases check operator precedence and left-to-right order,
// for example 2 + 3 * 4 = 14 and 10 - 2 - 3 = 5.
TEST_F(OracleNumber, DecimalFractionsCompareAsDecimals)
{
    const char *conditions[] = {
        "0.1 + 0.2 = 0.3",
        "0.3 - 0.1 = 0.2",
        "1 - 0.9 = 0.1",
        "1.1 * 1.1 = 1.21",
        "3 * 0.1 = 0.3",
        "4.35 * 100 = 435",
        "1.15 * 100 = 115",
        "0.3 / 0.1 = 3",
        "0.69 / 0.3 = 2.3",
        "-0.1 - 0.2 = -0.3",
        "0.1 + 0.2 + 0.3 = 0.6",
        "1234567.89 + 0.01 = 1234567.9",
        "99999999999999.9 + 0.1 = 100000000000000",
        "123456789012345678 + 1 = 123456789012345679",
        "999999999999999999 - 1 = 999999999999999998",
        "2 * 3 - 1 = 5",
        "10 - 2 - 3 = 5",
        "2 + 3 * 4 = 14",
        "(0.1 + 0.2) * 10 = 3",
        "7 / 2 = 3.5",
    };
    for (const char *c : conditions) {
        // Names the condition in any failure message, because all conditions share one test.
        SCOPED_TRACE(c);
        EXPECT_NO_DB_ERROR(EXPECT_EQ(count(QStringLiteral("select count(*) from dual where %1").arg(QLatin1String(c))), 1));
    }
}

TEST_F(OracleNumber, NumberColumnsAddAsDecimals)
{
    db::Query ddl;
    ddl.setSql({QStringLiteral("create table orvex_pcp.medida (v number(10,2), w number(10,2))")});
    EXPECT_NO_DB_ERROR(ddl.execSQL());
    ddl.setSql({QStringLiteral("insert into orvex_pcp.medida values (0.1, 0.2)")});
    EXPECT_NO_DB_ERROR(ddl.execSQL());
    ddl.setSql({QStringLiteral("insert into orvex_pcp.medida values (1.1, 2.2)")});
    EXPECT_NO_DB_ERROR(ddl.execSQL());
    const struct {
        const char *where;
        qint64 rows;
    } cases[] = {
        {"v + w = 0.3", 1},
        {"v + w in (0.3, 3.3)", 2},
        {"w - v = v", 2},
        {"v * 3 = 0.3 or v * 3 = 3.3", 2},
        {"v * w = 2.42", 1},
        {"w / v = 2", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NO_DB_ERROR(
            EXPECT_EQ(count(QStringLiteral("select count(*) from orvex_pcp.medida where %1").arg(QLatin1String(c.where))), c.rows));
    }
    // SUM adds as a decimal, as an aggregate and over a window.
    const struct {
        const char *sql;
        qint64 rows;
    } sums[] = {
        {"select count(*) from dual where (select sum(v) from orvex_pcp.medida) = 1.2", 1},
        {"select count(*) from dual where (select sum(v) + sum(w) from orvex_pcp.medida) = 3.6", 1},
        {"select count(*) from (select sum(v) over (order by v rows between 1 preceding and current row) s"
         " from orvex_pcp.medida) where s in (0.1, 1.2)", 2},
        {"select count(*) from (select v from orvex_pcp.medida group by v having sum(v + w) = 0.3)", 1},
    };
    for (const auto &c : sums) {
        SCOPED_TRACE(c.sql);
        EXPECT_NO_DB_ERROR(EXPECT_EQ(count(QString::fromUtf8(c.sql)), c.rows));
    }
    // A date with seconds keeps its arithmetic: a day later is the same time.
    auto q = open({QStringLiteral("select to_char(to_date('15/03/2024 10:30:07', 'DD/MM/YYYY HH24:MI:SS') + 1,"
                                  " 'DD/MM/YYYY HH24:MI:SS') d from dual")});
    // Adding 1 to a DATE adds one whole day, so the time of day, seconds included, comes back
    // unchanged.
    EXPECT_EQ(q->fields(0).asString(), QStringLiteral("16/03/2024 10:30:07"));
}

} // namespace
