// Every SQL text the module stores runs unchanged through the engine on the
// demo host database and returns what the host would. Expected figures come
// from plain SQLite over the same files, not from the Oracle dialect.
#include "support.h"

// The report's own statements: the test runs exactly the texts the report window sends.
#include "data/sqlsections.h"
#include "reports/stock/stock_sql.h"

#include <sqlite3.h>
#include <algorithm>

using namespace hostdb;
using namespace hostdb::test;

namespace {

const QDate kToday(2024, 6, 28);

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Plain SQLite on the session's own handle: one row of numbers.
std::vector<double> plain(Session &s, const QString &text)
{
    sqlite3 *h = db::sqlite::nativeHandle(s.connection());
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, text.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    std::vector<double> out;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            out.push_back(sqlite3_column_double(st, i));
    sqlite3_finalize(st);
    return out;
}

const char *const kStock =
    " from ORVEX_PCP.LOTE_ENTRADA L join ORVEX_VEN.PRODUTO P on P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
    " join ORVEX_MAT.ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
    " where L.CANCELADO = 0 and L.EXPEDIDO = 0";

class HostDbStatements : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_host = new TempHostDb(6000, 5, kToday); }
    static void TearDownTestSuite() { delete s_host; }
    static TempHostDb *s_host;
    FixedClock clock{day(2024, 6, 28) + 0.4375}; // 10:30 on the day of the data
};
TempHostDb *HostDbStatements::s_host = nullptr;

struct Filter {
    const char *what;
    int company;   // 0: switched off
    bool product;  // the busiest product of the company, else off
    bool line;     // that product's line, else off
    int days;      // the last N days, 0: off
};

const Filter kFilters[] = {
    {"as stored", 1, true, true, 90},
    {"company and period", 2, false, false, 30},
    {"every condition off", 0, false, false, 0},
};

} // namespace

TEST_F(HostDbStatements, ReportStatementsWithTheirConditions)
{
    Session s(*s_host);
    const double today = day(2024, 6, 28);
    for (const Filter &f : kFilters) {
        SCOPED_TRACE(f.what);
        // The busiest product of the company in stock, and its line.
        qint64 product = 0, line = 0;
        QString where = QString::fromLatin1(kStock);
        if (f.company)
            where += QStringLiteral(" and A.CODIGO_EMPRESA = %1").arg(f.company);
        if (f.product || f.line) {
            const auto top = plain(s, QStringLiteral("select L.SEQUENCIAL_PRODUTO, P.SEQUENCIAL_LINHA, count(*) n") + where +
                                          QStringLiteral(" group by 1, 2 order by 3 desc limit 1"));
            ASSERT_EQ(top.size(), 3u);
            product = qint64(top[0]);
            line = qint64(top[1]);
        }
        if (f.product)
            where += QStringLiteral(" and L.SEQUENCIAL_PRODUTO = %1").arg(product);
        if (f.line)
            where += QStringLiteral(" and P.SEQUENCIAL_LINHA = %1").arg(line);
        if (f.days)
            where += QStringLiteral(" and L.DATA_IMPRESSA between %1 and %2").arg(today - f.days + 1).arg(today);
        const auto expected = plain(s, QStringLiteral("select count(*), total(L.PESO), total(L.QUANTIDADE),"
                                                      " count(distinct L.SEQUENCIAL_PRODUTO * 100000 + L.DATA_IMPRESSA)") + where);
        ASSERT_GT(expected[0], 0);

        const Binds binds = {{QStringLiteral("P_CODIGO_EMPRESA"), db::Value::fromFloat(f.company)},
                             {QStringLiteral("P_PRODUTO"), db::Value::fromFloat(f.product ? product : 0)},
                             {QStringLiteral("P_LINHA"), db::Value::fromFloat(f.line ? line : 0)},
                             {QStringLiteral("P_DATA_INICIAL"), db::Value::fromDateTime(today - (f.days ? f.days - 1 : 0))},
                             {QStringLiteral("P_DATA_FINAL"), db::Value::fromDateTime(today)}};
        const auto switched = [&](const QStringList &stored) {
            QString t = joined(stored);
            if (!f.company)
                t = data::AtivaSecoesTexto(t, {QStringLiteral("P_CODIGO_EMPRESA")}, false);
            if (!f.product)
                t = data::AtivaSecoesTexto(t, {QStringLiteral("P_PRODUTO")}, false);
            if (!f.line)
                t = data::AtivaSecoesTexto(t, {QStringLiteral("P_LINHA")}, false);
            if (!f.days)
                t = data::AtivaSecoesTexto(t, {QStringLiteral("P_DATA")}, false);
            return t;
        };

        // Analytical: one row per label, by line, product description and date.
        QStringList names;
        const auto rows = s.rows(switched(stock::analyticalStatement()), binds, &names);
        ASSERT_EQ(names.join(QLatin1Char(',')),
                  QStringLiteral("LINHA,DESCRICAO_LINHA,PALLET,PRODUTO,DESCRICAO,QTDE_CAIXAS,QTDE_PESO,QTDE_PECAS,"
                                 "DATA_FABRICACAO,NUMERO_CAIXA,QTDE_DIAS,USUARIO,CODIGO_EMPRESA,SEQUENCIAL_PRODUTO,"
                                 "SEQUENCIAL_LINHA,P_CODIGO_EMPRESA,P_SEQUENCIAL_LINHA,P_CODIGO_PRODUTO,P_PERIODO"));
        ASSERT_EQ(double(rows.size()), expected[0]);
        double weight = 0, pieces = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            weight += r[6].asFloat();
            pieces += r[7].asFloat();
            ASSERT_EQ(r[5].asInteger(), 1);
            ASSERT_EQ(r[8].type(), db::FieldType::DateTime);
            ASSERT_EQ(r[10].asFloat(), today - r[8].asDateTime());
            if (i > 0) {
                const Row &p = rows[i - 1];
                const auto key = [](const Row &x) { return std::make_tuple(x[1].asString(), x[4].asString(), x[8].asDateTime()); };
                ASSERT_LE(key(p), key(r)) << i;
            }
        }
        EXPECT_NEAR(weight, expected[1], 1e-6);
        EXPECT_EQ(pieces, expected[2]);
        const Row &first = rows.front();
        const QString period = f.days ? QDate(2024, 6, 28).addDays(1 - f.days).toString(QStringLiteral("dd/MM/yyyy"))
                                      : QStringLiteral("28/06/2024");
        EXPECT_EQ(first[18].asString(), period + QStringLiteral(" à 28/06/2024"));
        if (f.company)
            EXPECT_EQ(first[15].asString(), QStringLiteral("%1 - ").arg(f.company) +
                                                s.scalar(QStringLiteral("select razao_social from orvex_fis.empresa where codigo_empresa = :c"),
                                                         {{QStringLiteral("c"), db::Value::fromInteger(f.company)}}).asString());
        else
            EXPECT_EQ(first[15].asString(), QStringLiteral("<Todas>"));
        // The analytical header shows the internal keys.
        EXPECT_EQ(first[16].asString(), f.line ? QStringLiteral("%1 - %2").arg(line).arg(first[1].asString()) : QStringLiteral("<Todas>"));
        EXPECT_EQ(first[17].asString(), f.product ? QStringLiteral("%1 - %2").arg(product).arg(first[4].asString()) : QStringLiteral("<Todos>"));

        // Synthetic: every label counted once, each product's dates spread over
        // the three columns, rows by company, line code and product code as a number.
        const auto syn = s.rows(switched(stock::syntheticStatement()), binds, &names);
        ASSERT_EQ(names.mid(0, 20).join(QLatin1Char(',')),
                  QStringLiteral("CODIGO_LINHA,DESCRICAO_LINHA,CODIGO_PRODUTO,DESCRICAO_PRODUTO,RAZAO_SOCIAL,TOTAL_PESO,"
                                 "TOTAL_QUANTIDADE,TOTAL_CAIXAS,DATA_1,DATA_2,DATA_3,PESO_1,PESO_2,PESO_3,QTDE_DIAS_1,"
                                 "QTDE_DIAS_2,QTDE_DIAS_3,CAIXAS_1,CAIXAS_2,CAIXAS_3"));
        double boxes = 0, synWeight = 0;
        int dates = 0;
        for (size_t i = 0; i < syn.size(); ++i) {
            const Row &r = syn[i];
            boxes += r[7].asFloat();
            synWeight += r[5].asFloat();
            ASSERT_EQ(r[7].asFloat(), r[17].asFloat() + r[18].asFloat() + r[19].asFloat());
            for (int c = 0; c < 3; ++c) {
                if (r[8 + c].isNull()) {
                    ASSERT_EQ(r[11 + c].asFloat(), 0);
                    ASSERT_EQ(r[14 + c].asFloat(), 0);
                    ASSERT_EQ(r[17 + c].asFloat(), 0);
                } else {
                    ++dates;
                    ASSERT_EQ(r[14 + c].asFloat(), today - r[8 + c].asDateTime());
                }
            }
            if (i > 0 && syn[i - 1][4] == r[4]) { // within one company
                const Row &p = syn[i - 1];
                ASSERT_LE(std::make_tuple(p[0].asInteger(), p[2].asString().toLongLong()),
                          std::make_tuple(r[0].asInteger(), r[2].asString().toLongLong())) << i;
            }
        }
        EXPECT_EQ(boxes, expected[0]);
        EXPECT_NEAR(synWeight, expected[1], 1e-6);
        // One filled slot per product, company and date (the demo's products
        // each belong to one line).
        if (f.company)
            EXPECT_EQ(dates, expected[3]);
        EXPECT_EQ(syn.front()[22].asString(),
                  f.line ? syn.front()[0].asString() + QStringLiteral(" - ") + syn.front()[1].asString() : QStringLiteral("<Todas>"));
    }
}

TEST_F(HostDbStatements, AProductOrLineWithoutMatchGivesNoRows)
{
    Session s(*s_host);
    // A code that matches nothing keeps its condition on with the key 0.
    for (const QString &tagOff : {QStringLiteral("P_LINHA"), QStringLiteral("P_PRODUTO")}) {
        SCOPED_TRACE(tagOff.toStdString());
        const Binds binds = {{QStringLiteral("P_CODIGO_EMPRESA"), db::Value::fromFloat(1)},
                             {QStringLiteral("P_PRODUTO"), db::Value::fromFloat(0)},
                             {QStringLiteral("P_LINHA"), db::Value::fromFloat(0)},
                             {QStringLiteral("P_DATA_INICIAL"), db::Value::fromDateTime(day(2024, 1, 1))},
                             {QStringLiteral("P_DATA_FINAL"), db::Value::fromDateTime(day(2024, 6, 28))}};
        for (const QStringList *stored : {&stock::analyticalStatement(), &stock::syntheticStatement()})
            EXPECT_TRUE(s.rows(data::AtivaSecoesTexto(joined(*stored), {tagOff}, false), binds).empty());
    }
}

TEST_F(HostDbStatements, CompanyListAndLookups)
{
    Session s(*s_host);
    QStringList names;
    auto rows = s.rows(joined(stock::companyListStatement()), {}, &names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("CODIGO_EMPRESA,UF,RAZAO_SOCIAL"));
    QStringList shown;
    for (const Row &r : rows)
        shown << r[0].asString() + QLatin1Char('|') + r[2].asString();
    // Ordered by the shown text, which starts with the code.
    EXPECT_EQ(shown.join(QLatin1Char(';')), QStringLiteral("1|( 01) Frigorífico Vale do Taquari Ltda;"
                                                           "2|( 02) Abatedouro Campos Gerais S.A.;3|( 03) Carnes Serra Dourada Ltda"));

    // The lookup dialogs wrap the caller's statement and add a filter line
    // after the WHERE marker and an order line after the ORDER BY marker.
    const QString product = QStringLiteral(" Select /*PRG# 6869*/ codigo_produto \"Código\", descricao \"Descrição\" from orvex_ven.produto ");
    const QString line = QStringLiteral("Select /*PRG# 6869*/ codigo_linha \"Código\", descricao \"Descrição\" from orvex_ven.linha ");
    const QString multi = QStringLiteral("select 0 SEL, codigo_produto \"Código\", descricao \"Descrição\","
                                         " case when sequencial_linha = 1 then 0 else 1 end ATIVO from orvex_ven.produto");
    const struct {
        const char *what;
        QStringList lines;
        qint64 expected; // rows
        bool ascendingCodes;
    } cases[] = {
        {"single, as opened",
         {QStringLiteral("SELECT * FROM ("), product, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("/* Clausula ORDER BY */")}, 300, false},
        {"single, containing, ordered",
         {QStringLiteral("SELECT * FROM ("), product, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%FRANGO%' "), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY \"Código\"")}, -1, true},
        {"single, number compared with a literal",
         {QStringLiteral("SELECT * FROM ("), line, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("WHERE \"Código\" >= '30' "), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY \"Código\"")}, 4, true},
        {"multiple, starting with, active only",
         {QStringLiteral("SELECT T.*  FROM ("), multi, QStringLiteral(") T "), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("WHERE Lower(\"Descrição\") LIKE 'p%' "), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral(" AND ATIVO = 1 ")}, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rows = s.rows(c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), {}, &names);
        EXPECT_TRUE(names.contains(QStringLiteral("Código")) && names.contains(QStringLiteral("Descrição")))
            << names.join(QLatin1Char(',')).toStdString();
        if (c.expected >= 0)
            EXPECT_EQ(qint64(rows.size()), c.expected);
        else
            EXPECT_GT(rows.size(), 0u);
        const int desc = int(names.indexOf(QStringLiteral("Descrição")));
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString d = rows[i][desc].asString();
            if (QByteArray(c.what).contains("containing"))
                ASSERT_TRUE(d.contains(QStringLiteral("FRANGO"))) << d.toStdString();
            if (QByteArray(c.what).contains("multiple")) {
                ASSERT_TRUE(d.startsWith(QLatin1Char('P'))) << d.toStdString();
                ASSERT_EQ(rows[i].back().asInteger(), 1);
            }
        }
        if (c.ascendingCodes) {
            // Product codes are VARCHAR2 (text order), line codes NUMBER (numeric order).
            const int code = int(names.indexOf(QStringLiteral("Código")));
            const bool numeric = c.lines.join(QString()).contains(QStringLiteral("codigo_linha"));
            QStringList got, sorted;
            for (const Row &r : rows)
                got << r[code].asString();
            sorted = got;
            std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
                return numeric ? a.toDouble() < b.toDouble() : a < b;
            });
            ASSERT_GT(got.size(), 1);
            EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), sorted.join(QLatin1Char(' ')).toStdString());
        }
    }
}

TEST_F(HostDbStatements, UtilityStatements)
{
    Session s(*s_host);
    const Binds company1 = {{QStringLiteral("empresa"), db::Value::fromFloat(1)}};
    EXPECT_EQ(s.scalar(QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n"), company1).asString(),
              QStringLiteral("Frigorífico Vale do Taquari Ltda"));
    EXPECT_TRUE(s.rows(QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n"),
                       {{QStringLiteral("empresa"), db::Value::fromFloat(77)}}).empty());

    // The logo of the session's company, and none before a company is set.
    const QString logo = QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA\n");
    const QString empresaAtual = QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual\n");
    EXPECT_TRUE(s.rows(logo).empty());
    s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;\n"), {{QStringLiteral("empresa"), db::Value::fromFloat(2)}});
    EXPECT_EQ(s.scalar(empresaAtual).asInteger(), 2);
    const db::Value bmp = s.scalar(logo);
    EXPECT_EQ(bmp.type(), db::FieldType::Blob);
    EXPECT_TRUE(bmp.asBlob().startsWith("BM"));

    // BuscaCampo: the value travels as text; a line code compares as a number.
    const struct {
        const char *sql;
        const char *value;
        const char *expected; // nullptr: no row
    } lookups[] = {
        {"SELECT SEQUENCIAL_LINHA FROM ORVEX_VEN.LINHA WHERE CODIGO_LINHA = :1\n", "30", "3"},
        {"SELECT SEQUENCIAL_LINHA FROM ORVEX_VEN.LINHA WHERE CODIGO_LINHA = :1\n", "0", nullptr},
        {"SELECT DESCRICAO FROM ORVEX_VEN.LINHA WHERE CODIGO_LINHA = :1\nAND (SEQUENCIAL_LINHA > 1)\n", "20", "MIÚDOS"},
        {"SELECT DESCRICAO FROM ORVEX_VEN.LINHA WHERE CODIGO_LINHA = :1\nAND (SEQUENCIAL_LINHA > 1)\n", "10", nullptr},
        {"SELECT SEQUENCIAL_PRODUTO FROM ORVEX_VEN.PRODUTO WHERE CODIGO_PRODUTO = :1\n", "0", nullptr},
    };
    for (const auto &l : lookups) {
        SCOPED_TRACE(l.sql);
        const auto r = s.rows(QString::fromUtf8(l.sql), {{QStringLiteral("1"), db::Value::fromString(QString::fromUtf8(l.value))}});
        if (l.expected)
            EXPECT_TRUE(!r.empty() && r.front().front().asString() == QString::fromUtf8(l.expected));
        else
            EXPECT_TRUE(r.empty());
    }
    const QString code = s.scalar(QStringLiteral("select codigo_produto from orvex_ven.produto where sequencial_produto = 17")).asString();
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT SEQUENCIAL_PRODUTO FROM ORVEX_VEN.PRODUTO WHERE CODIGO_PRODUTO = :1\n"),
                       {{QStringLiteral("1"), db::Value::fromString(code)}}).asInteger(), 17);

    // The server clock, whole seconds.
    QStringList names;
    const auto now = s.rows(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL\n"), {}, &names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Data")});
    EXPECT_EQ(now.front().front().type(), db::FieldType::DateTime);
    EXPECT_DOUBLE_EQ(now.front().front().asDateTime(), day(2024, 6, 28) + 0.4375);
}

TEST_F(HostDbStatements, SessionTableAndInconsistencyList)
{
    Session s(*s_host);
    // The host's rows for the module, and one row of its own that stays.
    const struct {
        const char *name;
        const char *value;
        double order;
    } rowsIn[] = {{"*BDE*LANGUAGE", "2", 3}, {"*BDE*SERVER NAME", "PRD", 1}, {"*BDE*USER NAME*BDE*", "ORVEX$ADMIN", 2},
                  {"HOST_PROGRAM", "orvex", 0}};
    for (const auto &r : rowsIn)
        s.exec(QStringLiteral("insert into orvex.orvex_session (name, c_value, n_value) values (:n, :v, :o)"),
               {{QStringLiteral("n"), db::Value::fromString(QString::fromUtf8(r.name))},
                {QStringLiteral("v"), db::Value::fromString(QString::fromUtf8(r.value))},
                {QStringLiteral("o"), db::Value::fromFloat(r.order)}});
    QStringList names;
    const auto read = s.rows(QStringLiteral("select * from orvex.orvex_session where name like '*BDE*%' order by n_value\n"), {}, &names);
    ASSERT_EQ(read.size(), 3u);
    const int name = int(names.indexOf(QStringLiteral("NAME"))), value = int(names.indexOf(QStringLiteral("C_VALUE")));
    ASSERT_GE(name, 0);
    ASSERT_GE(value, 0);
    EXPECT_EQ(read[0][name].asString() + QLatin1Char('=') + read[0][value].asString(), QStringLiteral("*BDE*SERVER NAME=PRD"));
    EXPECT_EQ(read[2][name].asString(), QStringLiteral("*BDE*LANGUAGE"));
    s.exec(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'\n"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex.orvex_session")).asInteger(), 1);
    s.exec(QStringLiteral("delete orvex.orvex_session"));

    // The inconsistency list: by date, then kind; the description cut to 250.
    s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), db::Value::fromFloat(1)}});
    s.exec(QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    const auto list = s.rows(QStringLiteral("select i.*,\n       substr(i.descricao_erro, 1, 250) descricao\n"
                                            "  from orvex_fis.inconsistencia_contabilizacao i\norder by i.data,\n         i.especie\n \n"),
                             {}, &names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("CODIGO_EMPRESA,DATA,CHAVE,ESPECIE,DOCUMENTO,DESCRICAO_ERRO,DESCRICAO"));
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(std::make_pair(list[i - 1][1].asDateTime(), list[i - 1][3].asString()),
                  std::make_pair(list[i][1].asDateTime(), list[i][3].asString()));
    bool cut = false;
    for (const Row &r : list) {
        EXPECT_EQ(r[1].type(), db::FieldType::DateTime);
        EXPECT_EQ(r[6].asString(), r[5].asString().left(250));
        cut = cut || r[5].asString().size() > 250;
    }
    EXPECT_TRUE(cut);
    s.exec(QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex_fis.inconsistencia_contabilizacao")).asInteger(), 0);
}
