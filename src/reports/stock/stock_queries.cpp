/*
 * Prepares the two report queries: their fixed statements and declared field types, forward-only
 * reading, and before-open handlers that switch the optional condition sections from the inputs
 * read at that moment. The free functions resolve typed product and line codes to keys and
 * descriptions through BuscaCampo, and bind the run's values by parameter name. bindParams closes
 * the query, so it belongs before open.
 */
#include "reports/stock/stock_queries.h"
#include "data/utilities.h"
#include "platform/format.h"
#include "reports/stock/stock_sql.h"

namespace stock {

void switchConditions(db::Query &q, const FormInputs &in)
{
    // Every tag is switched off first, so a condition left on by an earlier run goes away once its
    // input is cleared.
    data::AtivaSecoesSQL(q, conditionTags(), false);
    if (in.empresa > 0)
        data::AtivaSecoesSQL(q, {QStringLiteral("P_CODIGO_EMPRESA")}, true);
    // A code of zero or below leaves the product condition off, just as an empty field does.
    if (platform::StrToInt(in.produto) > 0)
        data::AtivaSecoesSQL(q, {QStringLiteral("P_PRODUTO")}, true);
    if (platform::StrToInt(in.linha) > 0)
        data::AtivaSecoesSQL(q, {QStringLiteral("P_LINHA")}, true);
    // The date condition needs both texts; one date alone leaves it off.
    if (!in.dataInicial.isEmpty() && !in.dataFinal.isEmpty())
        data::AtivaSecoesSQL(q, {QStringLiteral("P_DATA")}, true);
}

namespace {
double keyOf(const db::Value &v)
{
    // A null lookup, meaning no match, becomes key 0.
    return v.isNull() ? 0.0 : v.asFloat();
}
} // namespace

double productKey(const QString &productCode)
{
    return keyOf(data::BuscaCampo(QStringLiteral("ORVEX_VEN.PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                                  QStringLiteral("CODIGO_PRODUTO"), QString(), productCode));
}

double lineKey(const QString &lineCode)
{
    return keyOf(data::BuscaCampo(QStringLiteral("ORVEX_VEN.LINHA"), QStringLiteral("SEQUENCIAL_LINHA"),
                                  QStringLiteral("CODIGO_LINHA"), QString(), lineCode));
}

db::Value productDescription(const QString &productCode)
{
    return data::BuscaCampo(QStringLiteral("ORVEX_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_PRODUTO"), QString(), productCode);
}

db::Value lineDescription(const QString &lineCode)
{
    return data::BuscaCampo(QStringLiteral("ORVEX_VEN.LINHA"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_LINHA"), QString(), lineCode);
}

void bindParams(db::Query &q, const RunParams &p)
{
    // Closed first, so the next open runs with these values and its before-open handler switches
    // the conditions again.
    q.close();
    // All five values are set on every run, 0 keys included, whichever conditions end up on.
    q.paramByName(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(p.empresa);
    q.paramByName(QStringLiteral("P_PRODUTO")).setAsFloat(p.produto);
    q.paramByName(QStringLiteral("P_LINHA")).setAsFloat(p.linha);
    q.paramByName(QStringLiteral("P_DATA_INICIAL")).setAsDateTime(p.dataInicial);
    q.paramByName(QStringLiteral("P_DATA_FINAL")).setAsDateTime(p.dataFinal);
}

StockQueries::StockQueries(std::function<FormInputs()> inputs)
    : Q_Relatorio(QStringLiteral("Data_Base")), Q_RelatorioSintetico(QStringLiteral("Data_Base")),
      m_inputs(std::move(inputs))
{
    Q_Relatorio.setSql(analyticalStatement());
    for (const auto &[name, type] : analyticalFieldTypes())
        Q_Relatorio.declareField(name, type);
    Q_RelatorioSintetico.setSql(syntheticStatement());
    for (const auto &[name, type] : syntheticFieldTypes())
        Q_RelatorioSintetico.declareField(name, type);
    // Reports read forward once: keep memory flat on large stocks.
    Q_Relatorio.setUniDirectional(true);
    Q_RelatorioSintetico.setUniDirectional(true);
    // The handlers call m_inputs at each open, never at construction, so they follow the fields as
    // they stand then.
    Q_Relatorio.beforeOpen = [this](db::Query &q) { Q_RelatorioBeforeOpen(q); };
    Q_RelatorioSintetico.beforeOpen = [this](db::Query &q) { Q_RelatorioSinteticoBeforeOpen(q); };
}

void StockQueries::Q_RelatorioBeforeOpen(db::Query &q)
{
    switchConditions(q, m_inputs());
}

void StockQueries::Q_RelatorioSinteticoBeforeOpen(db::Query &q)
{
    switchConditions(q, m_inputs());
}

} // namespace stock
