// More of the Oracle a plant suite's SELECTs use, through `orvex-hostdb sql`,
// with the values of Oracle's documentation (its examples where it has one,
// its stated rules otherwise), and the header Oracle names the column by.
#include "support.h"

#include "hostdb/cli.h"
#include "reports/stock/stock_sql.h"

#include <QRegularExpression>

using namespace hostdb;

namespace {

struct Printed {
    int code;
    QString out;
    QString err;
};

Printed sql(const TempHostDb &host, const QString &statement)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = cli::run({QStringLiteral("sql"), host.dir(), statement}, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

} // namespace

TEST(HostDbCliMoreFunctions, PrintOraclesValues)
{
    TempHostDb host;
    const struct {
        const char *expr;
        const char *value; // as printed; empty for NULL
    } cases[] = {
        {"GREATEST('HARRY', 'HARRIOT', 'HAROLD')", "HARRY"},
        {"LEAST('HARRY', 'HARRIOT', 'HAROLD')", "HAROLD"},
        {"GREATEST(1, '3.925', '2.4')", "3.925"},
        {"LEAST(1, '3.925', '2.4')", "1"},
        {"GREATEST(1, NULL, 3)", ""},
        {"GREATEST(TO_DATE('01/02/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY'))", "01/02/2024"},
        {"LEAST(TO_DATE('01/02/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY')) + 1", "16/01/2024"},
        {"ROUND(MONTHS_BETWEEN(TO_DATE('02-02-1995', 'MM-DD-YYYY'), TO_DATE('01-01-1995', 'MM-DD-YYYY')), 8)", "1.03225806"},
        {"MONTHS_BETWEEN(TO_DATE('31/03/2024', 'DD/MM/YYYY'), TO_DATE('29/02/2024', 'DD/MM/YYYY'))", "1"},
        {"MONTHS_BETWEEN(TO_DATE('15/01/2024', 'DD/MM/YYYY'), TO_DATE('15/03/2024', 'DD/MM/YYYY'))", "-2"},
        {"NEXT_DAY(TO_DATE('15/10/2009', 'DD/MM/YYYY'), 'TUESDAY')", "20/10/2009"},
        {"NEXT_DAY(TO_DATE('20/10/2009', 'DD/MM/YYYY'), 'tue')", "27/10/2009"},
        {"EXTRACT(YEAR FROM DATE '1998-03-07')", "1998"},
        {"EXTRACT(MONTH FROM TO_DATE('15/03/2024', 'DD/MM/YYYY'))", "3"},
        {"EXTRACT(DAY FROM TO_DATE('15/03/2024', 'DD/MM/YYYY'))", "15"},
        {"REPLACE('JACK and JUE', 'J', 'BL')", "BLACK and BLUE"},
        {"REPLACE('JACK and JUE', 'J')", "ACK and UE"},
        {"REPLACE('abc', NULL)", "abc"},
        {"REPLACE('abc', 'b', NULL)", "ac"},
        {"TRANSLATE('SQL*Plus User''s Guide', ' */''', '___')", "SQL_Plus_Users_Guide"},
        {"TRANSLATE('2KRW229', '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', '9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX')", "9XXX999"},
        {"INSTR('CORPORATE FLOOR', 'OR', 3)", "5"},
        {"0.1 + 0.2", ".3"},
        {"1.1 * 1.1", "1.21"},
        {"0.3 / 0.1", "3"},
        {"CASE WHEN 0.1 + 0.2 = 0.3 THEN 'equal' END", "equal"},
        {"123456789012345678 + 1", "123456789012345679"},
        {"999999999999999999 - 1", "999999999999999998"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        const Printed r = sql(host, QStringLiteral("select %1 v from dual").arg(QString::fromUtf8(c.expr)));
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), "V\n" + std::string(c.value) + "\n");
    }
}

TEST(HostDbCliMoreFunctions, ListaggOrdersWithinTheGroup)
{
    TempHostDb host;
    const QString rows = QStringLiteral("(select 'b' x, 2 k from dual union all select 'a', 3 from dual"
                                        " union all select 'c', 1 from dual union all select null, 0 from dual)");
    const struct {
        QString statement;
        const char *printed;
    } cases[] = {
        {QStringLiteral("select listagg(x, ', ') within group (order by x) v from ") + rows, "V\na, b, c\n"},
        {QStringLiteral("select listagg(x, ';') within group (order by k desc) v from ") + rows, "V\na;b;c\n"},
        {QStringLiteral("select listagg(x) within group (order by k) v from ") + rows, "V\ncba\n"},
        // Several keys, each with its own direction.
        {QStringLiteral("select listagg(x, ',') within group (order by mod(k, 2), x desc) v from ") + rows, "V\nb,c,a\n"},
        {QStringLiteral("select listagg(x, ',') within group (order by mod(k, 2) desc, x) v from ") + rows, "V\na,c,b\n"},
        {QStringLiteral("select listagg(x, ',') within group (order by x) v from ") + rows + QStringLiteral(" where 1 = 0"),
         "V\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const Printed r = sql(host, c.statement);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.printed);
    }
}

TEST(HostDbCliMoreFunctions, ComputedDatesPrintAsDatesUnderOraclesNames)
{
    TempHostDb host;
    test::FixedClock clock(test::day(2024, 3, 15) + 0.5);
    const struct {
        const char *statement;
        const char *printed;
    } cases[] = {
        {"select trunc(sysdate) + 1 d from dual", "D\n16/03/2024\n"},
        {"select trunc(sysdate) + 1 from dual", "TRUNC(SYSDATE)+1\n16/03/2024\n"},
        {"select nvl(max(data_impressa), trunc(sysdate)) m from orvex_pcp.lote_entrada", "M\n15/03/2024\n"},
        {"select trunc(sysdate) - to_date('05/03/2024', 'DD/MM/YYYY') dias from dual", "DIAS\n10\n"},
        {"select 'x' || 'y', 7 / 2 from dual", "'X'||'Y'\t7/2\nxy\t3.5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const Printed r = sql(host, QString::fromUtf8(c.statement));
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.printed);
    }
}

TEST(HostDbCliMoreFunctions, TheSyntheticStatementsDatesPrintAsDates)
{
    TempHostDb host(300);
    // All products and lines: their conditions switched off as the report does.
    QString statement = stock::syntheticStatement().join(QLatin1Char('\n'));
    statement.remove(QRegularExpression(QStringLiteral("/\\*(P_PRODUTO|P_LINHA)\\(I\\)\\*/.*?/\\*\\1\\(F\\)\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = cli::run({QStringLiteral("sql"), host.dir(), QStringLiteral("--param"), QStringLiteral("P_PRODUTO=0"),
                               QStringLiteral("--param"), QStringLiteral("P_CODIGO_EMPRESA=1"), QStringLiteral("--param"),
                               QStringLiteral("P_LINHA=0"), QStringLiteral("--param"),
                               QStringLiteral("P_DATA_INICIAL=01/01/2000"), QStringLiteral("--param"),
                               QStringLiteral("P_DATA_FINAL=31/12/2099"), statement},
                              o, e);
    o.flush();
    ASSERT_EQ(code, 0) << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    static const QRegularExpression date(QStringLiteral("^(\\d\\d/\\d\\d/\\d{4})?$"));
    int dates = 0;
    for (const char *column : {"DATA_1", "DATA_2", "DATA_3"}) {
        SCOPED_TRACE(column);
        const qsizetype at = header.indexOf(QString::fromLatin1(column));
        ASSERT_GE(at, 0);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString cell = lines[i].split(QLatin1Char('\t')).value(at);
            EXPECT_TRUE(date.match(cell).hasMatch()) << cell.toStdString();
            dates += !cell.isEmpty();
        }
    }
    EXPECT_GT(dates, 0);
}
