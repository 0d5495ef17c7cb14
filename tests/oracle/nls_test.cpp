// The session's NLS settings in implicit conversions, as Oracle applies them:
// TO_CHAR without a mask, || with a date or a number, TO_DATE and TO_NUMBER
// without a mask. ALTER SESSION changes them for the connection only.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

class OracleNls : public HostDb {
protected:
    QString text(const char *sql)
    {
        db::Query q;
        q.setSql({QString::fromUtf8(sql)});
        q.open();
        return q.fields(0).asString();
    }
    void run(const char *sql)
    {
        db::Query q;
        q.setSql({QString::fromUtf8(sql)});
        q.execSQL();
    }
};

TEST_F(OracleNls, ImplicitConversionsFollowTheSessionsFormats)
{
    const struct {
        const char *alter; // run before the statement; nullptr: nothing
        const char *sql;
        const char *text;
    } cases[] = {
        // Oracle's defaults for an AMERICAN session: DD-MON-RR and '.,'.
        {nullptr, "select to_char(sysdate) x from dual", "15-MAR-24"},
        {nullptr, "select 'em ' || trunc(sysdate) x from dual", "em 15-MAR-24"},
        {nullptr, "select to_char(to_date('01-FEB-24')) x from dual", "01-FEB-24"},
        {nullptr, "select 'v' || 2.5 x from dual", "v2.5"},
        {"alter session set nls_date_format = 'DD/MM/YYYY HH24:MI:SS'", "select to_char(sysdate) x from dual",
         "15/03/2024 10:30:00"},
        {nullptr, "select sysdate || ' agora' x from dual", "15/03/2024 10:30:00 agora"},
        {nullptr, "select to_char(to_date('16/03/2024 08:00:00') + 1) x from dual", "17/03/2024 08:00:00"},
        {nullptr, "select to_char(max(data_impressa)) x from orvex_pcp.lote_entrada", "12/03/2024 00:00:00"},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.' NLS_DATE_FORMAT = 'DD/MM/YYYY'",
         "select to_char(2.5) x from dual", "2,5"},
        {nullptr, "select 'v' || 2.5 || '/' || 7 x from dual", "v2,5/7"},
        {nullptr, "select to_char(to_number('1,25') * 2) x from dual", "2,5"},
        {nullptr, "select to_char(trunc(sysdate)) x from dual", "15/03/2024"},
        // An explicit mask is unchanged by the session.
        {nullptr, "select to_char(1234.5, '9999.99') x from dual", " 1234.50"},
        {nullptr, "select to_char(sysdate, 'YYYY-MM-DD') x from dual", "2024-03-15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.alter)
            EXPECT_NO_DB_ERROR(run(c.alter));
        QString got;
        EXPECT_NO_DB_ERROR(got = text(c.sql));
        EXPECT_EQ(got.toStdString(), c.text);
    }
}

TEST_F(OracleNls, BadSettingsAreRefused)
{
    const struct {
        const char *sql;
        const char *error;
    } cases[] = {
        {"alter session set nls_bogus = 'x'", "ORA-02248: invalid option for ALTER SESSION"},
        {"alter session set nls_date_format = 7", "ORA-02248: invalid option for ALTER SESSION"},
        {"alter session set nls_numeric_characters = ','", "ORA-12705"},
        {"alter session set nls_date_format = 'DD/MM/YYYY' extra", "ORA-00922: missing or invalid option"},
        {"select to_number('1,5') x from dual", "ORA-01722: invalid number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            db::Query q;
            q.setSql({QString::fromUtf8(c.sql)});
            if (QByteArray(c.sql).startsWith("alter"))
                q.execSQL();
            else
                q.open();
            ADD_FAILURE() << "no error";
        } catch (const platform::EDatabaseError &e) {
            EXPECT_TRUE(e.databaseText().startsWith(QString::fromUtf8(c.error))) << e.databaseText().toStdString();
        }
    }
}

} // namespace

// The session's formats are read per execution: an expression over them and
// bound values alone is the same on every row of one run, and the next run of
// the same query follows an ALTER SESSION made between the two.
TEST_F(OracleNls, AnExpressionOverBindsFollowsTheSessionAtEachRun)
{
    db::Query q;
    q.setSql({QStringLiteral("SELECT TO_CHAR(:D) || ' / ' || TO_CHAR(:N) X FROM ORVEX_PCP.LOTE_ENTRADA")});
    q.paramByName(QStringLiteral("D")).setAsDateTime(platform::EncodeDate(2024, 3, 1));
    q.paramByName(QStringLiteral("N")).setAsFloat(2.5);
    const struct {
        const char *alter;
        const char *text;
    } runs[] = {
        {nullptr, "01-MAR-24 / 2.5"},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.' NLS_DATE_FORMAT = 'DD/MM/YYYY'", "01/03/2024 / 2,5"},
        {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,' NLS_DATE_FORMAT = 'YYYY-MM-DD'", "2024-03-01 / 2.5"},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.text);
        if (r.alter)
            EXPECT_NO_DB_ERROR(run(r.alter));
        EXPECT_NO_DB_ERROR(q.open());
        int rows = 0;
        for (; !q.eof(); q.next(), ++rows)
            EXPECT_EQ(q.fields(0).asString().toStdString(), r.text);
        EXPECT_GT(rows, 1);
        q.close();
    }
}
