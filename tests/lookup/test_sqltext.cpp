/*
 * Checks the pure text helpers that build lookup SQL. Filter predicates turn a user value into one
 * quoted literal. Case helpers change only the letters a to z. Marker-based line setters replace
 * their own line. orderByTitle toggles a marked order by clause, and word-search patterns are
 * built for a bound parameter. No database is involved; each test compares strings only.
 */
#include "lookup/sqltext.h"
#include "qt_print.h"
#include <gtest/gtest.h>

using namespace lookup;

TEST(LookupSqlText, PredicateKeepsTheValueOneLiteral)
{
    // op is the operator name from the chooser, value is the raw text typed, and expected is the
    // exact predicate text.
    struct Case {
        const char *op, *value, *expected;
    } cases[] = {
        {"Contendo", "abc", "LIKE '%abc%' "},
        {"Iniciado", "abc", "LIKE 'abc%' "},
        {"Finalizado", "abc", "LIKE '%abc' "},
        {"=", "abc", "= 'abc' "},
        {"<>", "7", "<> '7' "},
        {"contendo", "abc", "contendo 'abc' "}, // letter case counts
        {"Contendo", "  \t D'Ávila' \n", "LIKE '%D''Ávila''%' "},
        {"=", "x' OR '1'='1", "= 'x'' OR ''1''=''1' "},
        {"Contendo", "", "LIKE '%%' "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The value is trimmed and every single quote is doubled, so input such as x' OR '1'='1
        // stays inside one literal. Contendo, Iniciado and Finalizado map to the three LIKE forms,
        // and any other operator is used verbatim.
        EXPECT_EQ(Predicado(QString::fromUtf8(c.op), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST(LookupSqlText, CaseModesTouchOnlyPlainLetters)
{
    // Accented letters keep their case: "coxão é" becomes "COXãO é", and lowering leaves Ã and É
    // alone.
    EXPECT_EQ(upperAZ(QStringLiteral("coxão é")), QStringLiteral("COXãO é"));
    EXPECT_EQ(lowerAZ(QStringLiteral("COXÃO É")), QStringLiteral("coxÃo É"));
    EXPECT_EQ(filterLine(QStringLiteral("Descrição"), CaseMode::Upper, QStringLiteral("Contendo"),
                         QStringLiteral("ação")),
              QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%AçãO%' "));
    // The field is always double-quoted with embedded double quotes doubled, so A"B becomes
    // "A""B".
    EXPECT_EQ(filterLine(QStringLiteral("A\"B"), CaseMode::Identical, QStringLiteral("="), QStringLiteral("x")),
              QStringLiteral("WHERE \"A\"\"B\" = 'x' "));
}

TEST(LookupSqlText, FilterAndOrderLinesReplaceTheirOwn)
{
    QStringList lines = {"SELECT * FROM (", "q", ")", kWhereMarker, kOrderMarker, "ORDER BY \"A\""};
    // Calling it twice keeps one filter line after kWhereMarker, the second replacing the first.
    putFilterLine(lines, "WHERE 1");
    putFilterLine(lines, "WHERE 2");
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", "q", ")", kWhereMarker, "WHERE 2", kOrderMarker,
                                  "ORDER BY \"A\""}));
    // The order line after kOrderMarker is replaced, and the field is quoted with its quote
    // doubled.
    putOrderLine(lines, "B\"C");
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", "q", ")", kWhereMarker, "WHERE 2", kOrderMarker,
                                  "ORDER BY \"B\"\"C\""}));
}

TEST(LookupSqlText, OrderByTitleCyclesAndKeepsTheCondition)
{
    struct Case {
        // s is the statement, field is the clicked title, and expected is the exact text returned.
        QString s, field, expected;
    } cases[] = {
        {"select * from t\r\n", "A", "select * from t\r\n order by \"A\" ASC /* ORDER ASC */"},
        {"select * from t\r\n order by \"A\" ASC /* ORDER ASC */\r\n", "A",
         "select * from t\r\n  order by \"A\" DESC /* ORDER DESC */"},
        {"select * from t\r\n order by \"A\" DESC /* ORDER DESC */\r\n", "A",
         "select * from t\r\n  order by \"A\" ASC /* ORDER ASC */"},
        {"select * from t\r\n order by \"A\" DESC /* ORDER DESC */\r\n", "B",
         "select * from t\r\n  order by \"B\" ASC /* ORDER ASC */"},
        {"select * from t where x = 1\r\n", "A", "select * from t  where x = 1 order by \"A\" ASC /* ORDER ASC */"},
        {"select * from t where x = 1 order by \"NOME\"\r\n", "NOME", "select * from t  where x = 1"},
        {"select * from t order by \"NOME\"\r\n", "NOME", "select * from t "},
        {"select 1 as a from t order by a where\r\n", "A", "select 1 as a from t order by a  order by \"A\" ASC /* ORDER ASC */"},
        {"select \"x\"\"y\" from t\r\n", "x\"y", "select \"x\"\"y\" from t\r\n order by \"x\"\"y\" ASC /* ORDER ASC */"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s.toStdString());
        // The cases show the cycle: no clause appends ASC, the same field flips ASC and DESC, and
        // a different field restarts at ASC. A plain order by on the same field is removed. An
        // order by that comes before a where stays in place, and a new clause is appended.
        EXPECT_EQ(orderByTitle(c.s, c.field), c.expected);
    }
}

TEST(LookupSqlText, WordSearchPatterns)
{
    // Trimmed and uppercased for a to z only; the quote is kept as is, since the pattern is bound
    // as a parameter. Mode 0 wraps the word in percents, mode 1 appends one, and mode 2 prepends
    // one.
    EXPECT_EQ(wordSearchPattern(QStringLiteral(" ação' "), 0), QStringLiteral("%AçãO'%"));
    EXPECT_EQ(wordSearchPattern(QStringLiteral("ab"), 1), QStringLiteral("AB%"));
    EXPECT_EQ(wordSearchPattern(QStringLiteral("ab"), 2), QStringLiteral("%AB"));
    // An empty word matches everything.
    EXPECT_EQ(wordSearchPattern(QString(), 0), QStringLiteral("%%"));
}
