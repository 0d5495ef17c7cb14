// Query: parameters by name, navigation, row cache, declared types, local edits.
#include "support/sanitizers.h"
#include "fixture.h"
#include <QFile>

using db::FieldType;
using db::Value;
using dbtest::HostDb;
using platform::EDatabaseError;

namespace {

class QueryTest : public HostDb {};

TEST_F(QueryTest, UnknownAndUnboundParametersAreNamed)
{
    db::Query q;
    q.setSql({QStringLiteral("select razao_social from orvex_fis.empresa where codigo_empresa = :empresa")});
    try {
        q.paramByName(QStringLiteral("empresaX"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("empresaX")));
    }
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("empresa")));
    }
    EXPECT_FALSE(q.active());
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(2);
    EXPECT_NO_DB_ERROR(q.open());
    EXPECT_EQ(q.fields(0).asString(), QStringLiteral("Beta Carnes"));
}

TEST_F(QueryTest, RebuildingKeepsValuesOfNamesThatRemain)
{
    db::Query q;
    q.setSql({QStringLiteral("select :a a, :b b from dual")});
    q.paramByName("a").setAsInteger(1);
    q.paramByName("b").setAsInteger(2);
    q.setSql({QStringLiteral("select :b b, :c c from dual")});
    ASSERT_EQ(q.paramCount(), 2);
    EXPECT_TRUE(q.paramByName("b").isBound());
    EXPECT_EQ(q.paramByName("b").value().asInteger(), 2);
    EXPECT_FALSE(q.paramByName("c").isBound());
    EXPECT_EQ(q.findParam("a"), nullptr);
}

TEST_F(QueryTest, NavigatesAndCachesRows)
{
    int before = 0, after = 0;
    db::Query q;
    q.beforeOpen = [&](db::Query &) { ++before; };
    q.afterOpen = [&](db::Query &) { ++after; };
    q.setSql({QStringLiteral("select codigo_empresa, razao_social from orvex_fis.empresa order by codigo_empresa")});
    q.open();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName("codigo_empresa").dataType(), FieldType::Integer);
    QStringList names;
    while (!q.eof()) {
        names << q.fieldByName("RAZAO_SOCIAL").asString();
        q.next();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Frigorífico Alfa"), QStringLiteral("Beta Carnes"), QStringLiteral("Gama")}));
    EXPECT_EQ(q.fields(0).asInteger(), 12); // stays on the last row at Eof
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.fields(0).asInteger(), 2);
    q.first();
    EXPECT_EQ(q.fields(0).asInteger(), 1);
    q.moveTo(2);
    EXPECT_EQ(q.fields(0).asVariant().toInt(), 12);
    EXPECT_EQ(q.cell(1, 1).asString(), QStringLiteral("Beta Carnes"));

    q.close();
    q.setSql({QStringLiteral("select * from orvex_fis.empresa where 1 = 0")});
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldCount(), 4);
}

TEST_F(QueryTest, FetchesOnDemandForGridModels)
{
    db::Query q;
    q.setSql({QStringLiteral("select numero_caixa from orvex_pcp.lote_entrada order by numero_caixa")});
    q.open();
    EXPECT_EQ(q.fetchedCount(), 1);
    EXPECT_TRUE(q.cell(4, 0).isNull()); // not read yet
    EXPECT_EQ(q.fetchMore(4), 4);
    EXPECT_EQ(q.cell(4, 0).asInteger(), 5);
    EXPECT_FALSE(q.allFetched());
    EXPECT_EQ(q.fetchAll(), 9);
    EXPECT_TRUE(q.allFetched());
    EXPECT_EQ(q.fetchMore(10), 0);
}

TEST_F(QueryTest, CachedValuesAreLocalEditsOnly)
{
    auto q = open({QStringLiteral("select 0 sel, codigo_empresa from orvex_fis.empresa order by codigo_empresa")});
    q->fetchAll();
    q->setCachedValue(1, 0, Value::fromInteger(1));
    q->moveTo(1);
    EXPECT_EQ(q->fieldByName("SEL").asInteger(), 1);
    q->first();
    EXPECT_EQ(q->fieldByName("SEL").asInteger(), 0);
    q->close();
    q->open();
    q->moveTo(1);
    EXPECT_EQ(q->fieldByName("SEL").asInteger(), 0);
}

TEST_F(QueryTest, DeclaredFieldTypesTypeExpressionColumns)
{
    db::Query q;
    q.declareField(QStringLiteral("ultima"), FieldType::DateTime);
    q.setSql({QStringLiteral("select max(data_impressa) ultima, min(data_impressa) primeira from orvex_pcp.lote_entrada")});
    q.open();
    EXPECT_EQ(q.fieldByName("ULTIMA").dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("ULTIMA").value().type(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("ULTIMA").displayText(), QStringLiteral("12/03/2024"));
    // Undeclared, the engine types MIN of a date column as Oracle does: a date.
    EXPECT_EQ(q.fieldByName("PRIMEIRA").dataType(), FieldType::DateTime);
}

TEST_F(QueryTest, ExecSqlRunsDmlAndBlocks)
{
    db::Query q;
    q.setSql({QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;")});
    q.execSQL();
    q.setSql({QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;")});
    q.execSQL();
    auto list = open({QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                      QStringLiteral("  from orvex_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
                      QStringLiteral("         i.especie"), QStringLiteral(" ")});
    EXPECT_EQ(list->fetchAll(), 2);
    EXPECT_EQ(list->fieldByName("DATA").dataType(), FieldType::DateTime);
    EXPECT_EQ(list->fieldByName("DESCRICAO").asString(), QStringLiteral("erro"));
    list->close();
    q.setSql({QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                             "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;")});
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 2);
    list->open();
    EXPECT_TRUE(list->isEmpty());
}

TEST_F(QueryTest, FailingBlockLeavesNoPartialWork)
{
    db::Query q;
    q.setSql({QStringLiteral("BEGIN DELETE ORVEX_FIS.EMPRESA; ORVEX.NAO_EXISTE; END;")});
    EXPECT_THROW(q.execSQL(), EDatabaseError);
    auto n = open({QStringLiteral("select count(*) n from orvex_fis.empresa")});
    EXPECT_EQ(n->fieldByName("N").asInteger(), 3);
}

TEST_F(QueryTest, SessionParameterRowsAreReadThenDeleted)
{
    QString text;
    db::Query q(QStringLiteral("data_base"));
    q.setSql({QStringLiteral("select * from orvex.orvex_session where name like '*BDE*%' order by n_value")});
    q.open();
    while (!q.eof()) {
        text += q.fieldByName("name").asString().remove(QStringLiteral("*BDE*")) + QLatin1Char('=')
                + q.fieldByName("c_value").asString() + QStringLiteral("\r\n");
        q.next();
    }
    q.setSql({QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'")});
    q.execSQL();
    EXPECT_EQ(text, QStringLiteral("SERVER NAME=PRD\r\nLANGUAGE=2\r\n"));
    EXPECT_EQ(q.rowsAffected(), 2);
    auto rest = open({QStringLiteral("select count(*) n from orvex.orvex_session")});
    EXPECT_EQ(rest->fields(0).asInteger(), 1);
}

TEST_F(QueryTest, UtilityStatementsRunUnchanged)
{
    auto nome = std::make_unique<db::Query>();
    nome->setSql({QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    nome->paramByName("empresa").setAsFloat(1.0);
    nome->open();
    EXPECT_EQ(nome->fieldByName("NOME").asString(), QStringLiteral("Frigorífico Alfa"));

    auto logo = open({QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA")});
    EXPECT_FALSE(logo->isEmpty());
    EXPECT_TRUE(logo->fieldByName("LOGOTIPO").isNull());

    // BuscaCampo binds the compared value as text.
    db::Query busca;
    busca.setSql({QStringLiteral("SELECT SEQUENCIAL_PRODUTO FROM ORVEX_VEN.PRODUTO WHERE CODIGO_PRODUTO = :1")});
    busca.paramByName("1").setAsString(QStringLiteral("12"));
    busca.open();
    EXPECT_EQ(busca.fields(0).asInteger(), 101);

    auto msg = std::make_unique<db::Query>();
    msg->setSql({QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual")});
    msg->paramByName("1").setAsString(QStringLiteral("linha 1\nlinha 2: CTB"));
    msg->open();
    EXPECT_EQ(msg->fieldByName("mensagem").asString(), QStringLiteral("Mensagem: linha 1\nlinha 2: CTB"));
}

// Resident memory of this process in kB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : -1;
}

TEST_F(QueryTest, UniDirectionalKeepsOneRow)
{
    // A recursive CTE makes many rows of text without a table.
    const QStringList sql = {QStringLiteral("with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < 300000)"),
                             QStringLiteral("select i, 'label number ' || i texto from n")};
    db::Query q;
    q.setUniDirectional(true);
    q.setSql(sql);
    q.open();
    long rows = 0, sum = 0;
    long peakGrowth = 0;
    const long start = residentKb();
    while (!q.eof()) {
        sum += q.fields(0).asInteger();
        ++rows;
        EXPECT_LE(q.fetchedCount(), 1);
        if (rows % 50000 == 0)
            peakGrowth = std::max(peakGrowth, residentKb() - start);
        q.next();
    }
    EXPECT_EQ(rows, 300000);
    EXPECT_EQ(sum, 300000L * 300001L / 2);
    EXPECT_EQ(q.fetchedCount(), 1);
    // Cached, the same rows take tens of megabytes; one row takes nothing measurable.
    if (kMemoryFiguresMeaningful)
        EXPECT_LT(peakGrowth, 8 * 1024);
    EXPECT_THROW(q.prior(), EDatabaseError);
}

} // namespace
