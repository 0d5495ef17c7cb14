// The Oracle dialect as the system's statements rely on it: each case is one
// SELECT ... FROM DUAL with the value Oracle gives.
#include "db/fixture.h"
#include "oracle/functions.h"
#include <cmath>

using db::Value;
using dbtest::HostDb;

namespace {

// One expression case: the SELECT, and the value its first column must hold. When error is set,
// opening must raise a database error whose text starts with it, and expected is not looked at.
struct Case {
    const char *sql;
    // Compared through same(), so an Integer and a Float with equal values both pass. An empty {}
    // is a default Value, used for a NULL result.
    Value expected;
    const char *error = nullptr; // expected start of the error text instead
};

// Short builders that keep the case table readable: s for text, i for integers, f for floats.
Value s(const char *t) { return Value::fromString(QString::fromUtf8(t)); }
Value i(qint64 v) { return Value::fromInteger(v); }
Value f(double v) { return Value::fromFloat(v); }

// Oracle's NUMBER has no integer/float split: numbers compare by value.
bool same(const Value &a, const Value &b)
{
    // Integer and Float are both treated as NUMBER here. Any other type, text included, falls
    // through to Value's own equality.
    const auto numeric = [](const Value &v) { return v.type() == db::FieldType::Integer || v.type() == db::FieldType::Float; };
    // Both numeric: compared as doubles, so i(2) equals f(2.0). The comparison is exact, so
    // f(2.78) must match the double the query returns bit for bit.
    if (numeric(a) && numeric(b))
        return a.asFloat() == b.asFloat();
    // Otherwise Value equality decides, so the text "7" never matches i(7).
    return a == b;
}

class OracleSemantics : public HostDb {};

TEST_F(OracleSemantics, ExpressionsGiveOraclesValues)
{
    const Case cases[] = {
        // Division is NUMBER division, never integer division.
        {"select 7/2 x from dual", f(3.5)},
        {"select 4/2 x from dual", f(2)},
        {"select 10 / 4 * 2 x from dual", f(5)},
        {"select 1 / 0 x from dual", {}, "ORA-01476: divisor is equal to zero"},
        {"select round((4 / 3) + 0.4) x from dual", i(2)},
        {"select round((6 / 3) + 0.4) x from dual", i(2)},
        {"select round((7 / 3) + 0.4) x from dual", i(3)},
        // DECODE: NULL matches NULL; no match and no default gives NULL.
        {"select decode(null, null, 'null', 'other') x from dual", s("null")},
        {"select decode(1, 0, 'zero', 1, 'one', 'other') x from dual", s("one")},
        {"select decode(5, 0, 'zero') x from dual", {}},
        // '' is NULL.
        {"select nvl('', 'empty') x from dual", s("empty")},
        {"select case when '' is null then 1 else 0 end x from dual", i(1)},
        {"select nvl(null, 3) x from dual", i(3)},
        // || treats NULL as empty text and writes numbers as Oracle does.
        {"select 'a' || 7 x from dual", s("a7")},
        {"select 'a' || 2.5 x from dual", s("a2.5")},
        {"select 'a' || 0.5 x from dual", s("a.5")},
        {"select 'a' || -0.5 x from dual", s("a-.5")},
        {"select 'v' || 14 / 2 x from dual", s("v7")},
        {"select 'x' || null || 'y' x from dual", s("xy")},
        {"select null || '' x from dual", {}},
        {"select 1 || ' - ' || 'Alfa' x from dual", s("1 - Alfa")},
        // Dates: days, whole seconds, date minus date in days.
        {"select to_date('15/03/2024', 'DD/MM/YYYY') - to_date('05/03/2024', 'DD/MM/YYYY') x from dual", i(10)},
        {"select to_char(trunc(to_date('15/03/2024 18:45:10', 'DD/MM/YYYY HH24:MI:SS')), 'DD/MM/YYYY HH24:MI:SS') x from dual",
         s("15/03/2024 00:00:00")},
        {"select to_char(to_date('05/03/2024 07:08:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS') x from dual",
         s("05/03/2024 07:08:09")},
        {"select to_char(sysdate, 'DD/MM/YYYY HH24:MI:SS') x from dual", s("15/03/2024 10:30:00")},
        {"select trunc(sysdate) - to_date('05/03/2024', 'DD/MM/YYYY') x from dual", i(10)},
        {"select to_char(to_date('2024-02-29', 'YYYY-MM-DD'), 'DD MON YYYY') x from dual", s("29 FEB 2024")},
        {"select to_date('31/02/2024', 'DD/MM/YYYY') x from dual", {}, "ORA-01839"},
        // TRUNC and ROUND of numbers.
        {"select trunc(-2.7) x from dual", i(-2)},
        {"select trunc(2.789, 2) x from dual", f(2.78)},
        {"select round(2.5) x from dual", i(3)},
        {"select round(-2.5) x from dual", i(-3)},
        {"select round(2.675, 2) x from dual", f(2.68)},
        // TO_CHAR of numbers: a sign position before the digits.
        {"select to_char(1, '09') x from dual", s(" 01")},
        {"select to_char(12, '09') x from dual", s(" 12")},
        {"select to_char(-1, '09') x from dual", s("-01")},
        {"select to_char(123, '09') x from dual", s("###")},
        {"select to_char(5, '999') x from dual", s("   5")},
        {"select to_char(1234.5, '9,999.99') x from dual", s(" 1,234.50")},
        {"select to_char(0.5, 'FM9.99') x from dual", s(".5")},
        {"select to_char(7) x from dual", s("7")},
        // Text in arithmetic is read as a number.
        {"select '5' + 1 x from dual", i(6)},
        {"select 10 / ' 4 ' x from dual", f(2.5)},
        {"select -'2.5' * 2 x from dual", f(-5)},
        // TO_NUMBER.
        {"select to_number('12') x from dual", i(12)},
        {"select to_number(' 2.5 ') x from dual", f(2.5)},
        {"select to_number('abc') x from dual", {}, "ORA-01722: invalid number"},
        // SUBSTR with Oracle's positions.
        {"select substr('ABCDEF', 2, 3) x from dual", s("BCD")},
        {"select substr('ABCDEF', -2) x from dual", s("EF")},
        {"select substr('ABCDEF', 0, 2) x from dual", s("AB")},
        {"select substr('ABC', 5) x from dual", {}},
        {"select substr('ABC', 2, 0) x from dual", {}},
        {"select substr('ação', 2, 2) x from dual", s("çã")},
        // UPPER and LOWER on accented letters; LIKE is case-sensitive.
        {"select upper('ação') x from dual", s("AÇÃO")},
        {"select lower('ÉRICA') x from dual", s("érica")},
        {"select case when 'abc' like 'A%' then 1 else 0 end x from dual", i(0)},
        {"select case when 'abc' like 'a%' then 1 else 0 end x from dual", i(1)},
        // USER is the connection's user name, upper-cased; DUAL has one row.
        {"select user x from dual", s("ORVEX$ADMIN")},
        {"select dummy x from dual", s("X")},
        {"select count(*) x from dual", i(1)},
        // Stored code with and without parentheses.
        {"select orvex.pkg_orvex.get_empresa x from dual", i(1)},
        {"select ORVEX.PKG_ORVEX.GET_EMPRESA() x from dual", i(1)},
        {"select orvex.permissao_empresa(12) x from dual", i(0)},
    };
    // Every case opens its own query, so an error in one case does not stop the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        try {
            q.open();
            // The statement ran although an error was expected. continue skips the value check,
            // which would compare against an unset value.
            if (c.error) {
                ADD_FAILURE() << "no error, expected " << c.error;
                continue;
            }
            // Only the first column is checked; the alias x is never read.
            const Value v = q.fields(0).value();
            // The message prints both types as numbers, so a result of the right text but the
            // wrong type can be told apart.
            EXPECT_TRUE(same(v, c.expected)) << "got " << v.asString().toStdString() << " (type " << int(v.type())
                                         << "), expected " << c.expected.asString().toStdString() << " (type "
                                         << int(c.expected.type()) << ")";
        } catch (const platform::EDatabaseError &e) {
            // An unexpected error fails the case with its message. An expected one is matched by
            // prefix, so a bare code such as ORA-01839 accepts any message that starts with it.
            if (!c.error)
                ADD_FAILURE() << e.message().toStdString();
            else
                EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.error))) << e.databaseText().toStdString();
        }
    }
}

// Unquoted names come back upper-cased (um becomes UM). A quoted alias keeps its case and its
// accented letter.
TEST_F(OracleSemantics, ResultNamesAreUpperCaseUnlessQuoted)
{
    auto q = open({QStringLiteral("select codigo_empresa, razao_social \"Código\", 1 um from orvex_fis.empresa")});
    ASSERT_EQ(q->fieldCount(), 3);
    EXPECT_EQ(q->fields(0).fieldName(), QStringLiteral("CODIGO_EMPRESA"));
    EXPECT_EQ(q->fields(1).fieldName(), QStringLiteral("Código"));
    EXPECT_EQ(q->fields(2).fieldName(), QStringLiteral("UM"));
}

TEST_F(OracleSemantics, DatesReadBackAsDateTimeFields)
{
    // SYSDATE, its TRUNC, a stored date column, and their difference, read from the row with box
    // number 1.
    auto q = open({QStringLiteral("select sysdate agora, trunc(sysdate) hoje, l.data_impressa,"),
                   QStringLiteral(" trunc(sysdate) - l.data_impressa dias from orvex_pcp.lote_entrada l"),
                   QStringLiteral(" where numero_caixa = 1")});
    EXPECT_EQ(q->fieldByName("AGORA").dataType(), db::FieldType::DateTime);
    // The expected instants come from the fixture's serverNow and daysAgo(0), so the test does not
    // depend on the real clock.
    EXPECT_EQ(q->fieldByName("AGORA").asDateTime(), dbtest::serverNow());
    EXPECT_EQ(q->fieldByName("HOJE").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q->fieldByName("HOJE").asDateTime(), dbtest::daysAgo(0));
    EXPECT_EQ(q->fieldByName("DATA_IMPRESSA").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q->fieldByName("DATA_IMPRESSA").displayText(), QStringLiteral("05/03/2024"));
    // The difference between a truncated date and a date-only column is a whole number of days,
    // read here as an integer.
    EXPECT_EQ(q->fieldByName("DIAS").asInteger(), 10);
}

TEST_F(OracleSemantics, ServerClockCarriesWholeSeconds)
{
    // The clock is moved 0.4 seconds past serverNow; the 86400 converts seconds to a fraction of a
    // day. SYSDATE must still equal serverNow, so the fraction of a second does not reach the
    // result.
    db::sqlite::setServerClock([] { return dbtest::serverNow() + 0.4 / 86400.0; });
    auto q = open({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    EXPECT_EQ(q->fieldByName("Data").asDateTime(), dbtest::serverNow());
}

TEST_F(OracleSemantics, EmptyBoundTextIsNullAndIntegralFloatsBindAsIntegers)
{
    db::Query q;
    // :f is used twice, once for its storage class and once concatenated, so one bound value is
    // checked both ways.
    q.setSql({QStringLiteral("select nvl(:t, 'null') t, storage_class(:f) f, :f || '' g, storage_class(:h) h from dual")});
    // An empty QString binds as NULL, so nvl returns 'null'.
    q.paramByName("t").setAsString(QString());
    // A float with no fractional part is stored as an integer, so concatenating it writes "3" and
    // not "3.0". The value 2.5 in :h stays real.
    q.paramByName("f").setAsFloat(3.0);
    q.paramByName("h").setAsFloat(2.5);
    EXPECT_NO_DB_ERROR(q.open());
    EXPECT_EQ(q.fieldByName("T").asString(), QStringLiteral("null"));
    EXPECT_EQ(q.fieldByName("F").asString(), QStringLiteral("integer"));
    EXPECT_EQ(q.fieldByName("G").asString(), QStringLiteral("3"));
    EXPECT_EQ(q.fieldByName("H").asString(), QStringLiteral("real"));
}

// Calls the number-to-text routine directly, with no database, on values chosen for its edge
// cases.
TEST(OracleNumberText, WritesNumbersAsOracleDoes)
{
    const struct {
        double v;
        const char *text;
    } cases[] = {{7, "7"},       {2.5, "2.5"},  {0.5, ".5"},       {-0.5, "-.5"},   {0.1 + 0.2, ".3"},
                 {1e20, "100000000000000000000"}, {1.5e-7, ".00000015"}, {-1234.25, "-1234.25"}, {0, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(oracle::oracleNumberText(c.v).toStdString(), c.text);
    }
}

} // namespace
