// ROWNUM as Oracle gives it: numbers the rows as they pass the WHERE
// conditions, before any ORDER BY, so ROWNUM <= n keeps the first n rows and
// ROWNUM = 2 none; the outer query over a sorted inline view takes the top n.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

class OracleRownum : public HostDb {};

TEST_F(OracleRownum, NumbersRowsAsTheyPassTheConditions)
{
    const struct {
        const char *sql;
        const char *rows; // the rows' first columns, joined by ','
    } cases[] = {
        {"select codigo_empresa from orvex_fis.empresa where rownum <= 2", "1,2"},
        {"select codigo_empresa from orvex_fis.empresa where rownum < 2", "1"},
        {"select codigo_empresa from orvex_fis.empresa where uf <> 'SC' and rownum = 1", "2"},
        {"select codigo_empresa from orvex_fis.empresa where rownum = 2", ""},
        {"select * from (select codigo_empresa from orvex_fis.empresa order by codigo_empresa desc) where rownum <= 2",
         "12,2"},
        {"select rownum from orvex_fis.empresa where uf <> 'SC'", "1,2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        EXPECT_NO_DB_ERROR(q.open());
        QStringList rows;
        for (; q.active() && !q.eof(); q.next())
            rows << q.fields(0).asString();
        EXPECT_EQ(rows.join(QLatin1Char(',')).toStdString(), c.rows);
    }
    db::Query named;
    named.setSql({QStringLiteral("select rownum, uf from orvex_fis.empresa where rownum <= 1")});
    EXPECT_NO_DB_ERROR(named.open());
    EXPECT_EQ(named.fields(0).fieldName(), QStringLiteral("ROWNUM"));
}

} // namespace
