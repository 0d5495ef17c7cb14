// The report statements with their optional conditions switched as the report
// window switches them, against the same conditions written by hand.
#include "reports/stock/stock_queries.h"
#include "hostdb/testing.h"
#include "db/database.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

struct Totals {
    qint64 boxes = 0;
    double weight = 0;
};

class StockQueriesTest : public ::testing::Test {
protected:
    StockQueriesTest() : host(4000), conn(host.connect()), database(QStringLiteral("Data_Base"))
    {
        database.setHandle(conn.get());
    }
    ~StockQueriesTest() override { database.setHandle(nullptr); }

    hostdb::TempHostDb host;
    std::unique_ptr<db::Connection> conn;
    db::Database database;
};

TEST_F(StockQueriesTest, EverySwitchCombinationGivesTheRowsOfTheHandWrittenConditions)
{
    // A product in stock, its line and company, and a period around its labels.
    db::Query pick;
    pick.setSql({QStringLiteral("select p.codigo_produto, p.sequencial_produto, li.codigo_linha, li.sequencial_linha,"),
                 QStringLiteral("       a.codigo_empresa, min(l.data_impressa) d0, max(l.data_impressa) d1"),
                 QStringLiteral("  from orvex_pcp.lote_entrada l, orvex_ven.produto p, orvex_ven.linha li, orvex_mat.almoxarifado a"),
                 QStringLiteral(" where l.sequencial_produto = p.sequencial_produto and p.sequencial_linha = li.sequencial_linha"),
                 QStringLiteral("   and l.codigo_almoxarifado = a.codigo_almoxarifado and l.cancelado = 0 and l.expedido = 0"),
                 QStringLiteral(" group by p.codigo_produto, p.sequencial_produto, li.codigo_linha, li.sequencial_linha, a.codigo_empresa"),
                 QStringLiteral(" order by count(*) desc")});
    pick.open();
    ASSERT_FALSE(pick.eof());
    const QString productCode = pick.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString();
    const double productKey = pick.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asFloat();
    const QString lineCode = pick.fieldByName(QStringLiteral("CODIGO_LINHA")).asString();
    const double lineKey = pick.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).asFloat();
    const double company = pick.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    const double d0 = std::floor(pick.fieldByName(QStringLiteral("D0")).asFloat());
    const double d1 = std::floor(pick.fieldByName(QStringLiteral("D1")).asFloat());
    const double from = d0 + std::floor((d1 - d0) / 3), to = d1 - std::floor((d1 - d0) / 3);
    pick.close();
    EXPECT_DOUBLE_EQ(stock::productKey(productCode), productKey);
    EXPECT_DOUBLE_EQ(stock::lineKey(lineCode), lineKey);

    stock::FormInputs inputs;
    stock::StockQueries queries([&inputs] { return inputs; });
    for (int mask = 0; mask < 16; ++mask) {
        const bool onCompany = mask & 1, onProduct = mask & 2, onLine = mask & 4, onPeriod = mask & 8;
        SCOPED_TRACE(mask);
        inputs.empresa = onCompany ? company : 0;
        inputs.produto = onProduct ? productCode : QStringLiteral("0");
        inputs.linha = onLine ? lineCode : QStringLiteral("0");
        inputs.dataInicial = onPeriod ? QStringLiteral("x") : QString();
        inputs.dataFinal = onPeriod ? QStringLiteral("y") : QString();
        stock::RunParams p{inputs.empresa, onProduct ? productKey : 0, onLine ? lineKey : 0, from, to};

        QString where = QStringLiteral(
            "from orvex_pcp.lote_entrada l, orvex_ven.produto p, orvex_ven.linha li, orvex_mat.almoxarifado a, orvex_fis.empresa e"
            " where l.sequencial_produto = p.sequencial_produto and p.sequencial_linha = li.sequencial_linha"
            " and l.codigo_almoxarifado = a.codigo_almoxarifado and a.codigo_empresa = e.codigo_empresa"
            " and l.cancelado = 0 and l.expedido = 0");
        if (onCompany) where += QStringLiteral(" and a.codigo_empresa = %1").arg(company);
        if (onProduct) where += QStringLiteral(" and l.sequencial_produto = %1").arg(productKey);
        if (onLine) where += QStringLiteral(" and p.sequencial_linha = %1").arg(lineKey);
        if (onPeriod) where += QStringLiteral(" and l.data_impressa between %1 and %2").arg(from).arg(to);
        db::Query hand;
        hand.setSql({QStringLiteral("select count(*) n, nvl(sum(l.peso), 0) w ") + where});
        hand.open();
        const Totals expected{hand.fields(0).asInteger(), hand.fields(1).asFloat()};
        hand.close();

        Totals analytical;
        stock::bindParams(queries.Q_Relatorio, p);
        queries.Q_Relatorio.open();
        for (; !queries.Q_Relatorio.eof(); queries.Q_Relatorio.next()) {
            analytical.boxes += queries.Q_Relatorio.fieldByName(QStringLiteral("QTDE_CAIXAS")).asInteger();
            analytical.weight += queries.Q_Relatorio.fieldByName(QStringLiteral("QTDE_PESO")).asFloat();
        }
        queries.Q_Relatorio.close();

        Totals synthetic;
        stock::bindParams(queries.Q_RelatorioSintetico, p);
        queries.Q_RelatorioSintetico.open();
        for (; !queries.Q_RelatorioSintetico.eof(); queries.Q_RelatorioSintetico.next()) {
            synthetic.boxes += queries.Q_RelatorioSintetico.fieldByName(QStringLiteral("TOTAL_CAIXAS")).asInteger();
            synthetic.weight += queries.Q_RelatorioSintetico.fieldByName(QStringLiteral("TOTAL_PESO")).asFloat();
        }
        queries.Q_RelatorioSintetico.close();

        EXPECT_GT(expected.boxes, 0);
        EXPECT_EQ(analytical.boxes, expected.boxes);
        EXPECT_EQ(synthetic.boxes, expected.boxes);
        EXPECT_NEAR(analytical.weight, expected.weight, 1e-6);
        EXPECT_NEAR(synthetic.weight, expected.weight, 1e-6);
    }
}

TEST_F(StockQueriesTest, CodesWithoutMatchGiveNoRowsAndTextThatIsNoNumberFailsTheSwitch)
{
    stock::FormInputs inputs{1, QStringLiteral("987654"), QStringLiteral("0"), QString(), QString()};
    stock::StockQueries queries([&inputs] { return inputs; });
    // A positive code with no product switches its condition on with the key 0.
    EXPECT_DOUBLE_EQ(stock::productKey(inputs.produto), 0);
    stock::bindParams(queries.Q_Relatorio, {1, 0, 0, 0, 0});
    queries.Q_Relatorio.open();
    EXPECT_TRUE(queries.Q_Relatorio.isEmpty());
    queries.Q_Relatorio.close();

    inputs.produto = QStringLiteral("0");
    inputs.linha = QStringLiteral("abc");
    EXPECT_THROW(queries.Q_RelatorioSintetico.open(), platform::EConvertError);
    EXPECT_FALSE(queries.Q_RelatorioSintetico.active());
}

} // namespace
