// Oracle functions and set operators as `orvex-hostdb sql` prints them, with
// the values Oracle's documentation gives (its examples where it has one, its
// stated rules otherwise).
#include "support.h"

#include "hostdb/cli.h"

using namespace hostdb;

TEST(HostDbCliFunctions, PrintOraclesValues)
{
    TempHostDb host;
    const struct {
        const char *expr;
        const char *value; // as printed; empty for NULL
    } cases[] = {
        {"LPAD('Page 1', 15, '*.')", "*.*.*.*.*Page 1"},
        {"LPAD('abc', 2)", "ab"},
        {"LPAD('ab', 5)", "   ab"},
        {"RPAD('MORRISON', 12, 'ab')", "MORRISONabab"},
        {"RPAD('abc', 1, 'x')", "a"},
        {"INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
        {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
        {"INSTR('CORPORATE FLOOR', 'OR')", "2"},
        {"INSTR('CORPORATE FLOOR', 'XY')", "0"},
        {"MOD(11, 4)", "3"},
        {"MOD(-11, 4)", "-3"},
        {"MOD(11, -4)", "3"},
        {"MOD(11, 0)", "11"},
        {"MOD(7.5, 2)", "1.5"},
        {"CEIL(15.7)", "16"},
        {"CEIL(-15.7)", "-15"},
        {"FLOOR(15.7)", "15"},
        {"FLOOR(-15.7)", "-16"},
        {"ADD_MONTHS(TO_DATE('15/01/2024', 'DD/MM/YYYY'), 1)", "15/02/2024"},
        {"ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1)", "29/02/2024"},
        {"ADD_MONTHS(TO_DATE('30/04/2024', 'DD/MM/YYYY'), 1)", "31/05/2024"},
        {"ADD_MONTHS(TO_DATE('31/03/2024', 'DD/MM/YYYY'), -1)", "29/02/2024"},
        {"ADD_MONTHS(TO_DATE('15/11/2023', 'DD/MM/YYYY'), 3)", "15/02/2024"},
        {"LAST_DAY(TO_DATE('15/02/2024', 'DD/MM/YYYY'))", "29/02/2024"},
        {"LAST_DAY(TO_DATE('01/02/2023', 'DD/MM/YYYY'))", "28/02/2023"},
        {"LAST_DAY(TO_DATE('31/12/2024', 'DD/MM/YYYY'))", "31/12/2024"},
        {"INITCAP('the soap')", "The Soap"},
        {"INITCAP('hELLO wORLD-foo bar_baz')", "Hello World-Foo Bar_Baz"},
        {"LENGTH('CANDIDE')", "7"},
        {"LENGTH('Ação')", "4"},
        {"LENGTH('')", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = cli::run({QStringLiteral("sql"), host.dir(),
                                   QStringLiteral("select %1 v from dual").arg(QString::fromUtf8(c.expr))},
                                  o, e);
        o.flush();
        ASSERT_EQ(code, 0) << err.toStdString();
        EXPECT_EQ(out.toStdString(), "V\n" + std::string(c.value) + "\n");
    }
}

TEST(HostDbCliFunctions, MinusKeepsDistinctRowsOfTheFirstQueryNotInTheSecond)
{
    TempHostDb host;
    const struct {
        const char *sql;
        const char *out;
    } cases[] = {
        {"select 3 n from dual union all select 1 from dual union all select 1 from dual union all select 2 from dual"
         " minus select 2 from dual order by 1",
         "N\n1\n3\n"},
        {"select 'a' c from dual minus select 'a' from dual", "C\n"},
        {"select n from (select 1 n from dual minus select 2 from dual)", "N\n1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = cli::run({QStringLiteral("sql"), host.dir(), QString::fromUtf8(c.sql)}, o, e);
        o.flush();
        ASSERT_EQ(code, 0) << err.toStdString();
        EXPECT_EQ(out.toStdString(), c.out);
    }
}
