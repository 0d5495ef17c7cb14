// Oracle's regular expressions on the embedded database beyond the documented
// examples the conformance table holds: NULLs, empty matches, positions and
// occurrences past the matches, text beyond ASCII, per-row patterns and match
// parameters, and patterns that would backtrack for ever.
#include "db/fixture.h"

using db::Value;
using dbtest::HostDb;

namespace {

struct Case {
    const char *sql;
    const char *expected; // rows joined by ';', NULL for a NULL; or the start of the error text
};

class OracleRegexp : public HostDb {
protected:
    void expectRows(const Case *begin, const Case *end)
    {
        for (const Case *c = begin; c != end; ++c) {
            SCOPED_TRACE(c->sql);
            const QString expected = QString::fromUtf8(c->expected);
            db::Query q;
            q.setSql({QString::fromUtf8(c->sql)});
            try {
                q.open();
                QStringList rows;
                for (; !q.eof(); q.next())
                    rows << (q.fields(0).value().type() == db::FieldType::Unknown ? QStringLiteral("NULL")
                                                                                 : q.fields(0).value().asString());
                EXPECT_EQ(rows.join(QLatin1Char(';')).toStdString(), expected.toStdString());
            } catch (const platform::EDatabaseError &e) {
                EXPECT_TRUE(expected.startsWith(QLatin1String("ORA-")) && e.databaseText().startsWith(expected))
                    << e.databaseText().toStdString();
            }
        }
    }
};

TEST_F(OracleRegexp, NullsEmptyMatchesAndPositionsPastTheMatches)
{
    const Case cases[] = {
        // A NULL text or pattern gives NULL (REGEXP_REPLACE: no pattern leaves the text).
        {"select regexp_substr(null, 'a') from dual", "NULL"},
        {"select regexp_substr('abc', null) from dual", "NULL"},
        {"select regexp_instr('abc', 'b', null) from dual", "NULL"},
        {"select regexp_instr('abc', 'b', 1, 1, null) from dual", "NULL"},
        {"select regexp_count(null, 'a') from dual", "NULL"},
        {"select regexp_replace('abc', null, 'x') from dual", "abc"},
        {"select regexp_replace('abc', 'b', null) from dual", "ac"},
        {"select regexp_substr('abc', 'b', 1, 1, null) from dual", "b"},
        {"select count(*) from dual where regexp_like(null, 'a') or regexp_like('a', null)", "0"},
        // Empty matches: counted once per place, an empty result is NULL.
        {"select regexp_count('abc', 'x*') from dual", "4"},
        {"select regexp_replace('abc', 'x*', '-') from dual", "-a-b-c-"},
        {"select regexp_substr('abc', 'x*') from dual", "NULL"},
        {"select regexp_instr('abc', 'x*') from dual", "1"},
        // An occurrence or a position past the last match.
        {"select regexp_substr('a1b2', '\\d', 1, 3) from dual", "NULL"},
        {"select regexp_instr('a1b2', '\\d', 1, 3) from dual", "0"},
        {"select regexp_replace('a1b2', '\\d', 'x', 1, 3) from dual", "a1b2"},
        {"select regexp_instr('abc', 'c', 10) from dual", "0"},
        {"select regexp_replace('abc', 'c', 'x', 10) from dual", "abc"},
        {"select regexp_count('abc', 'c', 4) from dual", "0"},
        {"select regexp_substr('abc', '(b)|(x)', 1, 1, null, 2) from dual", "NULL"},
        // Replacement: \\ is a backslash, a subexpression that is not there adds nothing.
        {"select regexp_replace('a.b', '\\.', '\\\\') from dual", "a\\b"},
        {"select regexp_replace('ab', '(a)', '[\\1\\5]') from dual", "[a]b"},
        // Numbers are matched as the text Oracle writes for them.
        {"select regexp_substr(0.5, '\\.\\d') from dual", ".5"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(OracleRegexp, CountsCharactersNotBytes)
{
    const Case cases[] = {
        {"select regexp_instr('ação', 'o') from dual", "4"},
        {"select regexp_instr('ação', 'ç', 1, 1, 1) from dual", "3"},
        {"select regexp_instr('€a€b', '[ab]', 3) from dual", "4"},
        {"select regexp_substr('€1€2', '[^€]', 1, 2) from dual", "2"},
        {"select regexp_replace('çaç', 'ç', 'c', 2) from dual", "çac"},
        {"select regexp_count('ÁáÀ', 'á', 1, 'i') from dual", "2"},
        {"select regexp_substr('Ärger über', '[[:alpha:]]+', 1, 2) from dual", "über"},
        {"select regexp_substr('x:é', '.$') from dual", "é"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// Patterns and match parameters that change from row to row: each row is
// matched with its own, whatever the statement compiled before.
TEST_F(OracleRegexp, PatternsAndParametersPerRow)
{
    const Case cases[] = {
        {"select regexp_count('aA', 'a', 1, m) from (select 'i' m from dual union all select 'c' from dual "
         "union all select 'ic' from dual union all select 'ci' from dual)",
         "2;1;1;2"},
        {"select regexp_substr('abc123', p) from (select '\\d+' p from dual union all select '[a-z]+' from dual "
         "union all select '\\d+' from dual)",
         "123;abc;123"},
        {"select regexp_substr('abc', p) from (select 'b' p from dual union all select '(' from dual)",
         "ORA-12725: unmatched parentheses in regular expression"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// A pattern that would backtrack for ever stops with an error, never a hang
// and never a silent "no match"; a limit written into the pattern cannot
// raise the engine's own.
TEST_F(OracleRegexp, RunawayBacktrackingIsAnError)
{
    const char *tooComplex = "ORA-12733";
    const Case cases[] = {
        {"select count(*) from dual where regexp_like(rpad('a', 60, 'a') || '!', '^(a+)+$')", tooComplex},
        {"select count(*) from dual where not regexp_like(rpad('a', 60, 'a') || '!', '^(a|aa)*$')", tooComplex},
        {"select regexp_replace(rpad('a', 60, 'a') || '!', '^(a*)*$', 'x') from dual", tooComplex},
        {"select regexp_instr(rpad('a', 60, 'a') || '!', '(*LIMIT_MATCH=4000000000)^(a+)+$') from dual", tooComplex},
        // The same patterns where they match or fail at once.
        {"select regexp_instr(rpad('a', 60, 'a'), '^(a+)+$', 1, 1, 1) from dual", "61"},
        {"select count(*) from dual where regexp_like('a!', '^(a+)+$')", "0"},
        // A VARCHAR2's worth of text through a repeated group is no runaway.
        {"select regexp_count(rpad('x', 4000, 'ab'), '^x(a|b)*$') from dual", "1"},
        {"select regexp_instr(rpad('x', 3999, 'ab') || '!', '(a|b)*!') from dual", "2"},
        {"select length(regexp_replace(rpad('x', 4000, 'ab'), '(a)(b)', '\\2\\1')) from dual", "4000"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

} // namespace
