// Types and names of computed result columns as Oracle gives them, with no
// field types declared (a lookup or an ad-hoc statement): date + number is a
// date, date - date a number, TRUNC/NVL/COALESCE/DECODE/CASE/MIN/MAX of dates
// are dates, through inline views, WITH queries, scalar subqueries and set
// operations. Unaliased expressions are named by their text as Oracle does.
#include "db/fixture.h"

using db::FieldType;
using db::Value;
using dbtest::daysAgo;
using dbtest::HostDb;

namespace {

// Adds nothing to HostDb. Expected values such as a count of 9 or daysAgo(10) rest on the rows and
// clock the fixture sets up.
class OracleTypes : public HostDb {};

// Wraps a day count as a DateTime value. The tolerance of 0.5 / 86400 used below treats it as
// days, so whole days step by 1 and 0.5 is twelve hours.
Value date(double d) { return Value::fromDateTime(d); }
Value num(double v) { return Value::fromFloat(v); }

TEST_F(OracleTypes, ComputedColumnsTakeOraclesType)
{
    // Read once before the loop; sysdate results are compared with it within half a second.
    const double now = dbtest::serverNow();
    const struct {
        const char *sql;
        FieldType type;
        // Worked example: min(data_impressa) + 0.5 expects twelve hours after the earliest date,
        // daysAgo(10) + 0.5. The last_day case expects the month's last day minus one, at
        // sysdate's time of day, which is 10.5 / 24 past midnight.
        Value value; // first row's first column; null for none
    } cases[] = {
        {"select trunc(sysdate) + 1 d from dual", FieldType::DateTime, date(daysAgo(-1))},
        {"select 1 + trunc(sysdate) d from dual", FieldType::DateTime, date(daysAgo(-1))},
        {"select sysdate - 1 d from dual", FieldType::DateTime, date(now - 1)},
        {"select sysdate d from dual", FieldType::DateTime, date(now)},
        {"select trunc(sysdate) - to_date('05/03/2024', 'DD/MM/YYYY') n from dual", FieldType::Float, num(10)},
        {"select (trunc(sysdate) - l.data_impressa) n from orvex_pcp.lote_entrada l where numero_caixa = 1",
         FieldType::Float, num(10)},
        {"select nvl(max(data_impressa), sysdate) m from orvex_pcp.lote_entrada", FieldType::DateTime, date(daysAgo(3))},
        {"select nvl(max(data_impressa), sysdate) m from orvex_pcp.lote_entrada where 1 = 0", FieldType::DateTime, date(now)},
        {"select max(l.data_impressa) m from orvex_pcp.lote_entrada l where cancelado = 1", FieldType::DateTime,
         date(daysAgo(10))},
        {"select min(data_impressa) + 0.5 m from orvex_pcp.lote_entrada", FieldType::DateTime, date(daysAgo(10) + 0.5)},
        {"select coalesce(null, data_producao) c from orvex_pcp.lote_entrada where numero_caixa = 7", FieldType::DateTime,
         date(daysAgo(5))},
        {"select decode(numero_caixa, 1, data_impressa) c from orvex_pcp.lote_entrada where numero_caixa = 1",
         FieldType::DateTime, date(daysAgo(10))},
        {"select case when numero_caixa = 1 then trunc(data_impressa) else null end c from orvex_pcp.lote_entrada"
         " where numero_caixa = 1",
         FieldType::DateTime, date(daysAgo(10))},
        {"select add_months(trunc(sysdate), 1) from dual", FieldType::DateTime, date(daysAgo(-31))},
        {"select last_day(sysdate) - 1 from dual", FieldType::DateTime, date(daysAgo(-15) + 10.5 / 24)},
        {"select to_date('2024-03-01', 'YYYY-MM-DD') + 1 d from dual", FieldType::DateTime, date(daysAgo(13))},
        {"select date '2024-03-01' d from dual", FieldType::DateTime, date(daysAgo(14))},
        // Through an inline view, a WITH query, a scalar subquery and a set operation.
        {"select x.d + 1 e from (select data_impressa d from orvex_pcp.lote_entrada where numero_caixa = 1) x",
         FieldType::DateTime, date(daysAgo(9))},
        {"select * from (select trunc(sysdate) hoje from dual)", FieldType::DateTime, date(daysAgo(0))},
        {"with t as (select max(data_impressa) d from orvex_pcp.lote_entrada) select d from t", FieldType::DateTime,
         date(daysAgo(3))},
        {"select (select max(data_impressa) from orvex_pcp.lote_entrada) d from dual", FieldType::DateTime,
         date(daysAgo(3))},
        {"select null d from dual union all select trunc(sysdate) from dual", FieldType::DateTime, {}},
        // Numbers and text.
        {"select count(*) n from orvex_pcp.lote_entrada", FieldType::Float, num(9)},
        {"select sum(peso) / 2 n from orvex_pcp.lote_entrada where numero_caixa < 3", FieldType::Float, num(10.75)},
        {"select descricao || '!' t from orvex_ven.linha where sequencial_linha = 10", FieldType::String,
         Value::fromString(QStringLiteral("Aves!"))},
        {"select to_char(trunc(sysdate), 'DD/MM/YYYY') t from dual", FieldType::String,
         Value::fromString(QStringLiteral("15/03/2024"))},
        // No rows: the type is still known.
        {"select trunc(sysdate) + 1 d from dual where 1 = 0", FieldType::DateTime, {}},
        {"select max(data_impressa) - 1 d from orvex_pcp.lote_entrada where 1 = 0", FieldType::DateTime, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        EXPECT_NO_DB_ERROR(q.open());
        // A statement that failed to open is already reported by the line above; skipping it
        // avoids reading fields of an inactive query.
        if (!q.active())
            continue;
        // The enum is compared as int so gtest can print both values.
        EXPECT_EQ(int(q.fields(0).dataType()), int(c.type));
        // The union case lands here: its first row comes from the null branch, yet the column
        // still takes DateTime from the second branch.
        if (c.value.isNull()) { // no row, or a null first
            EXPECT_TRUE(q.eof() || q.fields(0).value().isNull()) << q.fields(0).value().asString().toStdString();
            continue;
        }
        ASSERT_FALSE(q.eof()) << "no row";
        const Value v = q.fields(0).value();
        // DateTime values match within half a second. Floats use EXPECT_DOUBLE_EQ, for example
        // sum(peso) / 2 = 10.75 over boxes below 3, and text is compared exactly.
        if (c.type == FieldType::DateTime)
            EXPECT_NEAR(v.asDateTime(), c.value.asDateTime(), 0.5 / 86400) << v.asString().toStdString();
        else if (c.type == FieldType::Float)
            EXPECT_DOUBLE_EQ(v.asFloat(), c.value.asFloat());
        else
            EXPECT_EQ(v.asString().toStdString(), c.value.asString().toStdString());
    }
}

TEST_F(OracleTypes, ComputedColumnsOfAViewTakeTheirType)
{
    db::Query ddl;
    // The view's columns have no declared types. idade adds a number to a date difference and
    // stays Float, while vespera subtracts a number from a date and stays DateTime.
    ddl.setSql({QStringLiteral("create view orvex_pcp.v_lote as select numero_caixa, trunc(data_impressa) + 1 dia,"
                               " data_impressa - 1 vespera, data_producao - data_impressa + 0 idade, peso * 2 dobro,"
                               " 'caixa ' || numero_caixa txt, nvl(data_producao, data_impressa) producao"
                               " from orvex_pcp.lote_entrada")});
    EXPECT_NO_DB_ERROR(ddl.execSQL());
    auto q = open({QStringLiteral("select * from orvex_pcp.v_lote where numero_caixa = 1")});
    const struct {
        const char *field;
        FieldType type;
    } cases[] = {{"DIA", FieldType::DateTime},   {"VESPERA", FieldType::DateTime}, {"IDADE", FieldType::Float},
                 {"DOBRO", FieldType::Float},    {"TXT", FieldType::String},       {"PRODUCAO", FieldType::DateTime}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(int(q->fieldByName(QString::fromUtf8(c.field)).dataType()), int(c.type));
    }
    // Box 1's print date is daysAgo(10); trunc plus one is the day after, shown as DD/MM/YYYY.
    EXPECT_EQ(q->fieldByName(QStringLiteral("DIA")).displayText(), QStringLiteral("06/03/2024"));
    // And through a view over the view.
    ddl.setSql({QStringLiteral("create view orvex_pcp.v_lote2 as select dia + 1 depois from orvex_pcp.v_lote")});
    EXPECT_NO_DB_ERROR(ddl.execSQL());
    auto q2 = open({QStringLiteral("select depois from orvex_pcp.v_lote2")});
    EXPECT_EQ(q2->fieldByName(QStringLiteral("DEPOIS")).dataType(), FieldType::DateTime);
}

TEST_F(OracleTypes, ADeclaredFieldTypeStillWins)
{
    db::Query q;
    q.setSql({QStringLiteral("select trunc(sysdate) + 1 d, max(data_impressa) m from orvex_pcp.lote_entrada")});
    // Declared before open and only for D, so D becomes Float even though date + number would be
    // DateTime, while M keeps its inferred DateTime.
    q.declareField(QStringLiteral("D"), FieldType::Float);
    EXPECT_NO_DB_ERROR(q.open());
    EXPECT_EQ(q.fieldByName("D").dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName("M").dataType(), FieldType::DateTime);
}

TEST_F(OracleTypes, UnaliasedExpressionsAreNamedByTheirTextAsOracleDoes)
{
    // Whitespace and comments are dropped and the text is upper-cased, including literal contents
    // ('a'||'b' gives 'A'||'B'). A quoted alias keeps its case. A bare qualified column loses its
    // qualifier, but one inside a call keeps it (LOWER(E.UF)). e.* expands to the table's columns
    // in order.
    const struct {
        const char *sql;
        QStringList names;
    } cases[] = {
        {"select 1 + 1 from dual", {QStringLiteral("1+1")}},
        {"select count(*) from orvex_fis.empresa", {QStringLiteral("COUNT(*)")}},
        {"select nvl(uf, 'x'), uf from orvex_fis.empresa", {QStringLiteral("NVL(UF,'X')"), QStringLiteral("UF")}},
        {"select sysdate, user from dual", {QStringLiteral("SYSDATE"), QStringLiteral("USER")}},
        {"select 'a' || 'b' from dual", {QStringLiteral("'A'||'B'")}},
        {"select orvex.permissao_empresa(4) from dual", {QStringLiteral("ORVEX.PERMISSAO_EMPRESA(4)")}},
        {"select e.uf, lower(e.uf) from orvex_fis.empresa e", {QStringLiteral("UF"), QStringLiteral("LOWER(E.UF)")}},
        {"select 7/2, 7 / 2 metade from dual", {QStringLiteral("7/2"), QStringLiteral("METADE")}},
        {"select decode(uf, 'SC', 1, 0) \"Sc\" from orvex_fis.empresa", {QStringLiteral("Sc")}},
        {"select trunc(sysdate) - 1 /* ontem */ from dual", {QStringLiteral("TRUNC(SYSDATE)-1")}},
        {"select e.* from orvex_fis.empresa e", {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                                  QStringLiteral("UF"), QStringLiteral("LOGOTIPO")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        EXPECT_NO_DB_ERROR(q.open());
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.fields(i).fieldName();
        // Joining with '|' shows both name lists on one line when they differ.
        EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(), c.names.join(QLatin1Char('|')).toStdString());
    }
}

TEST_F(OracleTypes, ConcatenationChainsOfAnyLength)
{
    // Lengths either side of 127/128 and up to 1000 check that long || chains translate and
    // evaluate without failing.
    for (int n : {2, 127, 128, 200, 1000}) {
        SCOPED_TRACE(n);
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QStringLiteral("'%1'").arg(i % 10);
        db::Query q;
        q.setSql({QStringLiteral("select ") + parts.join(QStringLiteral(" || ")) + QStringLiteral(" x from dual")});
        EXPECT_NO_DB_ERROR(q.open());
        QString expected;
        for (int i = 0; i < n; ++i)
            expected += QString::number(i % 10);
        EXPECT_EQ(q.fieldByName(QStringLiteral("X")).asString(), expected);
    }
}

} // namespace
