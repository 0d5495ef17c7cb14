// The stored statements of the system run unchanged: both report statements
// with their conditions on and switched off, the company list, and a caller's
// SELECT wrapped by the lookup dialogs.
#include "fixture.h"
#include "data/sqlsections.h"
#include "reports/stock/stock_sql.h"

using dbtest::HostDb;
using dbtest::daysAgo;

namespace {

// The statements exactly as the report window keeps them.
const QStringList &kAnalytical = stock::analyticalStatement();
const QStringList &kSynthetic = stock::syntheticStatement();
const QStringList &kCompanies = stock::companyListStatement();
const QStringList &kTags = stock::conditionTags();

// Switches the sections of the tags off as the report does before opening.
QStringList switchedOff(const QStringList &lines, const QStringList &tags)
{
    QStringList out = data::AtivaSecoesTexto(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), tags, false)
                          .split(QLatin1Char('\n'));
    out.removeLast();
    return out;
}

class ReportStatements : public HostDb {
protected:
    std::unique_ptr<db::Query> report(const QStringList &sql, double empresa, double produto, double linha, int fromDaysAgo,
                                      int toDaysAgo)
    {
        auto q = std::make_unique<db::Query>();
        q->setSql(sql);
        q->declareField(QStringLiteral("DATA_1"), db::FieldType::DateTime);
        q->declareField(QStringLiteral("DATA_2"), db::FieldType::DateTime);
        q->declareField(QStringLiteral("DATA_3"), db::FieldType::DateTime);
        // Every name a statement holds takes its value; switched-off ones are gone.
        const struct {
            const char *name;
            db::Value v;
        } values[] = {{"P_CODIGO_EMPRESA", db::Value::fromFloat(empresa)},
                      {"P_PRODUTO", db::Value::fromFloat(produto)},
                      {"P_LINHA", db::Value::fromFloat(linha)},
                      {"P_DATA_INICIAL", db::Value::fromDateTime(daysAgo(fromDaysAgo))},
                      {"P_DATA_FINAL", db::Value::fromDateTime(daysAgo(toDaysAgo))}};
        for (const auto &v : values)
            if (db::Param *p = q->findParam(QString::fromLatin1(v.name)))
                p->setValue(v.v);
        q->open();
        return q;
    }
};

TEST_F(ReportStatements, AnalyticalWithConditionsOn)
{
    std::unique_ptr<db::Query> q;
    EXPECT_NO_DB_ERROR(q = report(kAnalytical, 1, 100, 10, 9, 7));
    ASSERT_TRUE(q);
    QStringList boxes;
    for (; !q->eof(); q->next())
        boxes << q->fieldByName("NUMERO_CAIXA").asString();
    // Labels of product 100 printed from 9 to 7 days ago, bounds included; cancelled and shipped left out.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    q->first();
    EXPECT_EQ(q->fieldByName("LINHA").asString(), QStringLiteral("1"));
    EXPECT_EQ(q->fieldByName("DESCRICAO").asString(), QStringLiteral("Peito"));
    EXPECT_EQ(q->fieldByName("QTDE_CAIXAS").asInteger(), 1);
    EXPECT_EQ(q->fieldByName("QTDE_PESO").asFloat(), 11.0);
    EXPECT_EQ(q->fieldByName("DATA_FABRICACAO").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q->fieldByName("DATA_FABRICACAO").asDateTime(), daysAgo(9));
    EXPECT_EQ(q->fieldByName("QTDE_DIAS").asInteger(), 9);
    EXPECT_EQ(q->fieldByName("USUARIO").asString(), QStringLiteral("ORVEX$ADMIN"));
    EXPECT_EQ(q->fieldByName("P_CODIGO_EMPRESA").asString(), QStringLiteral("1 - Frigorífico Alfa"));
    EXPECT_EQ(q->fieldByName("P_SEQUENCIAL_LINHA").asString(), QStringLiteral("10 - Aves"));
    EXPECT_EQ(q->fieldByName("P_CODIGO_PRODUTO").asString(), QStringLiteral("100 - Peito"));
    EXPECT_EQ(q->fieldByName("P_PERIODO").asString(), QStringLiteral("06/03/2024 à 08/03/2024"));
}

TEST_F(ReportStatements, AnalyticalWithEveryConditionOff)
{
    const QStringList off = switchedOff(kAnalytical, kTags);
    db::Query probe;
    probe.setSql(off);
    QStringList names;
    for (int i = 0; i < probe.paramCount(); ++i)
        names << probe.params(i).name();
    // Only the select list's parameters remain.
    EXPECT_EQ(names, (QStringList{QStringLiteral("P_CODIGO_EMPRESA"), QStringLiteral("P_LINHA"), QStringLiteral("P_PRODUTO"),
                                  QStringLiteral("P_DATA_INICIAL"), QStringLiteral("P_DATA_FINAL")}));
    std::unique_ptr<db::Query> q;
    EXPECT_NO_DB_ERROR(q = report(off, 0, 0, 0, 30, 0));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->fetchAll(), 7);
    EXPECT_EQ(q->fieldByName("P_CODIGO_EMPRESA").asString(), QStringLiteral("<Todas>"));
    EXPECT_EQ(q->fieldByName("P_SEQUENCIAL_LINHA").asString(), QStringLiteral("<Todas>"));
    EXPECT_EQ(q->fieldByName("P_CODIGO_PRODUTO").asString(), QStringLiteral("<Todos>"));
    // Ordered by line description, product description, print date.
    QStringList order;
    for (q->first(); !q->eof(); q->next())
        order << q->fieldByName("DESCRICAO").asString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Coxa"), QStringLiteral("Peito"), QStringLiteral("Peito"),
                                  QStringLiteral("Peito"), QStringLiteral("Peito"), QStringLiteral("Picanha"),
                                  QStringLiteral("Picanha")}));
}

TEST_F(ReportStatements, SyntheticPutsDatesThreeToARow)
{
    std::unique_ptr<db::Query> q;
    EXPECT_NO_DB_ERROR(q = report(switchedOff(kSynthetic, {QStringLiteral("P_PRODUTO"), QStringLiteral("P_LINHA")}), 1, 0,
                                  0, 30, 0));
    ASSERT_TRUE(q);
    ASSERT_EQ(q->fetchAll(), 3);
    // Company 1: Aves/5 Peito with four dates in two rows, then Aves/12 Coxa (product code as a number).
    q->moveTo(0);
    EXPECT_EQ(q->fieldByName("CODIGO_PRODUTO").asString(), QStringLiteral("5"));
    EXPECT_EQ(q->fieldByName("DATA_1").value().type(), db::FieldType::DateTime);
    EXPECT_EQ(q->fieldByName("DATA_1").asDateTime(), daysAgo(10));
    EXPECT_EQ(q->fieldByName("DATA_2").asDateTime(), daysAgo(8));
    EXPECT_TRUE(q->fieldByName("DATA_3").isNull());
    EXPECT_EQ(q->fieldByName("PESO_3").asFloat(), 0.0);
    EXPECT_EQ(q->fieldByName("QTDE_DIAS_1").asInteger(), 10);
    EXPECT_EQ(q->fieldByName("CAIXAS_1").asInteger(), 1);
    EXPECT_EQ(q->fieldByName("TOTAL_PESO").asFloat(), 22.5);
    q->moveTo(1);
    EXPECT_EQ(q->fieldByName("DATA_1").asDateTime(), daysAgo(9));
    EXPECT_EQ(q->fieldByName("DATA_2").asDateTime(), daysAgo(7));
    q->moveTo(2);
    EXPECT_EQ(q->fieldByName("CODIGO_PRODUTO").asString(), QStringLiteral("12"));
    EXPECT_EQ(q->fieldByName("P_CODIGO_PRODUTO").asString(), QStringLiteral("<Todos>"));
    EXPECT_EQ(q->fieldByName("P_CODIGO_EMPRESA").asString(), QStringLiteral("1 - Frigorífico Alfa"));
    EXPECT_EQ(q->fieldByName("P_PERIODO").asString(), QStringLiteral("14/02/2024 à 15/03/2024"));
}

TEST_F(ReportStatements, SyntheticWithConditionsOnAndOff)
{
    std::unique_ptr<db::Query> on, off;
    EXPECT_NO_DB_ERROR(on = report(kSynthetic, 2, 200, 20, 3, 3));
    ASSERT_TRUE(on);
    ASSERT_EQ(on->fetchAll(), 1);
    EXPECT_EQ(on->fieldByName("TOTAL_CAIXAS").asInteger(), 2);
    EXPECT_EQ(on->fieldByName("P_SEQUENCIAL_LINHA").asString(), QStringLiteral("2 - Bovinos"));
    EXPECT_EQ(on->fieldByName("P_CODIGO_PRODUTO").asString(), QStringLiteral("7 - Picanha"));
    EXPECT_NO_DB_ERROR(off = report(switchedOff(kSynthetic, kTags), 0, 0, 0, 0, 0));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->fetchAll(), 4);
}

TEST_F(ReportStatements, CompanyListFormatsCodesWithASignPosition)
{
    std::unique_ptr<db::Query> q;
    EXPECT_NO_DB_ERROR(q = open(kCompanies));
    ASSERT_TRUE(q);
    QStringList names;
    for (; !q->eof(); q->next())
        names << q->fieldByName("RAZAO_SOCIAL").asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("( 01) Frigorífico Alfa"), QStringLiteral("( 02) Beta Carnes")}));
    EXPECT_EQ(q->fieldByName("CODIGO_EMPRESA").asInteger(), 2);
}

TEST_F(ReportStatements, LookupWrapsTheCallersSelect)
{
    const QString caller = QStringLiteral("SELECT CODIGO_PRODUTO \"Código\", DESCRICAO \"Descrição\"\nFROM ORVEX_VEN.PRODUTO");
    const QStringList lines = {QStringLiteral("SELECT * FROM ("), caller, QStringLiteral(")"),
                               QStringLiteral("/* Clausula WHERE */"),
                               QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%E%' "),
                               QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Descrição\"")};
    std::unique_ptr<db::Query> q;
    EXPECT_NO_DB_ERROR(q = open(lines));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->fields(1).fieldName(), QStringLiteral("Descrição"));
    QStringList names;
    for (; !q->eof(); q->next())
        names << q->fields(1).asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Peito")}));

    // A quote typed by the user is doubled and stays inside the literal; ROWID is a field.
    const QStringList rowid = {QStringLiteral("SELECT * FROM ("),
                               QStringLiteral("select rowid, descricao from orvex_ven.linha"), QStringLiteral(")"),
                               QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE \"DESCRICAO\" = 'O''Neil' "),
                               QStringLiteral("/* Clausula ORDER BY */")};
    EXPECT_NO_DB_ERROR(q = open(rowid));
    EXPECT_EQ(q->fields(0).fieldName(), QStringLiteral("ROWID"));
    EXPECT_TRUE(q->isEmpty());
}

} // namespace
