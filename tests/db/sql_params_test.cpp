// The parameter rewriter: one row per case.
#include "db/sql_params.h"
#include <gtest/gtest.h>

namespace {

struct Case {
    const char *sql;
    const char *prepared;
    const char *names; // comma-separated, in order of first occurrence
};

const Case kCases[] = {
    {"select :a from dual", "select ?1 from dual", "a"},
    {"x = :P_DATA and y = :p_data", "x = ?1 and y = ?1", "P_DATA"},
    {"a = :1 and b = :2 and c = :1", "a = ?1 and b = ?2 and c = ?1", "1,2"},
    {"select '::' || ':x' from t", "select '::' || ':x' from t", ""},
    {"select \":x\" from t", "select \":x\" from t", ""},
    {"select 'it''s :x' , :y", "select 'it''s :x' , ?1", "y"},
    {"a::b", "a:b", ""},
    {"a::::b", "a::b", ""},
    {"x = :a /* :b */", "x = ?1 /* ?2 */", "a,b"},
    {"/*P_LINHA(R) AND P.SEQUENCIAL_LINHA = ::P_LINHA P_LINHA(R)*/ :P_DATA",
     "/*P_LINHA(R) AND P.SEQUENCIAL_LINHA = :P_LINHA P_LINHA(R)*/ ?1", "P_DATA"},
    {"-- :c\nx", "-- ?1\nx", "c"},
    {"time '10:30' and :", "time '10:30' and :", ""},
    {"a = : b", "a = : b", ""},
    {"f(:x,:y)||:x", "f(?1,?2)||?1", "x,y"},
    {"unclosed 'quote :x", "unclosed 'quote :x", ""},
    {"c = :Código", "c = ?1", "Código"},
};

TEST(SqlParams, RewritesMarksByTheTable)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.sql);
        const db::ParsedSql p = db::parseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text.toStdString(), c.prepared);
        EXPECT_EQ(p.names.join(QLatin1Char(',')).toStdString(), c.names);
    }
}

} // namespace
