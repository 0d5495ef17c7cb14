// The stored statements of the system run unchanged: both report statements
// with their conditions on and switched off, the company list, and a caller's
// SELECT wrapped by the lookup dialogs.
#include "fixture.h"

using dbtest::HostDb;
using dbtest::daysAgo;

namespace {

// The report statements as stored (conditions on).
const QStringList kAnalytical = {
    QStringLiteral(R"sql(SELECT /*PRG# 6869*/)sql"),
    QStringLiteral(R"sql(       TMP.CODIGO_LINHA                      "LINHA" ,)sql"),
    QStringLiteral(R"sql(       TMP.DESCRICAO_LINHA                   "DESCRICAO_LINHA",)sql"),
    QStringLiteral(R"sql(       TMP.ID_PALLET                         "PALLET",)sql"),
    QStringLiteral(R"sql(       TMP.CODIGO_PRODUTO                    "PRODUTO",)sql"),
    QStringLiteral(R"sql(       TMP.DESCRICAO_PRODUTO                 "DESCRICAO",)sql"),
    QStringLiteral(R"sql(       1                                     "QTDE_CAIXAS",)sql"),
    QStringLiteral(R"sql(       TMP.PESO                              "QTDE_PESO",)sql"),
    QStringLiteral(R"sql(       TMP.QUANTIDADE                        "QTDE_PECAS",)sql"),
    QStringLiteral(R"sql(       TMP.DATA_IMPRESSA                     "DATA_FABRICACAO",)sql"),
    QStringLiteral(R"sql(       TMP.NUMERO_CAIXA                      "NUMERO_CAIXA",)sql"),
    QStringLiteral(R"sql(       (TRUNC(SYSDATE) - TMP.DATA_IMPRESSA)  "QTDE_DIAS",)sql"),
    QStringLiteral(R"sql(       USER                                  "USUARIO",)sql"),
    QStringLiteral(R"sql(       TMP.CODIGO_EMPRESA                    "CODIGO_EMPRESA",)sql"),
    QStringLiteral(R"sql(       TMP.SEQUENCIAL_PRODUTO                "SEQUENCIAL_PRODUTO",)sql"),
    QStringLiteral(R"sql(       TMP.SEQUENCIAL_LINHA                  "SEQUENCIAL_LINHA",)sql"),
    QStringLiteral(R"sql(       DECODE(:P_CODIGO_EMPRESA,0,'<Todas>',:P_CODIGO_EMPRESA || ' - ' || TMP.RAZAO_SOCIAL)      P_CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(       DECODE(:P_LINHA,0,'<Todas>',:P_LINHA || ' - ' || TMP.DESCRICAO_LINHA )      P_SEQUENCIAL_LINHA,)sql"),
    QStringLiteral(R"sql(       DECODE(:P_PRODUTO,0,'<Todos>',:P_PRODUTO || ' - ' || TMP.DESCRICAO_PRODUTO) P_CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TO_CHAR(:P_DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:P_DATA_FINAL, 'DD/MM/YYYY') P_PERIODO)sql"),
    QStringLiteral(R"sql()sql"),
    QStringLiteral(R"sql(  FROM ()sql"),
    QStringLiteral(R"sql(        SELECT LI.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(               LI.DESCRICAO DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(               L.ID_PALLET,)sql"),
    QStringLiteral(R"sql(               P.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(               P.DESCRICAO DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(               L.PESO,)sql"),
    QStringLiteral(R"sql(               L.QUANTIDADE,)sql"),
    QStringLiteral(R"sql(               L.DATA_IMPRESSA,)sql"),
    QStringLiteral(R"sql(               L.NUMERO_CAIXA,)sql"),
    QStringLiteral(R"sql(               L.DATA_PRODUCAO,)sql"),
    QStringLiteral(R"sql(               E.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(               E.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(               L.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(               P.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(          FROM ORVEX_VEN.PRODUTO P,)sql"),
    QStringLiteral(R"sql(               ORVEX_MAT.ALMOXARIFADO A,)sql"),
    QStringLiteral(R"sql(               ORVEX_PCP.LOTE_ENTRADA L,)sql"),
    QStringLiteral(R"sql(               ORVEX_VEN.LINHA LI,)sql"),
    QStringLiteral(R"sql(               ORVEX_FIS.EMPRESA E)sql"),
    QStringLiteral(R"sql(         WHERE P.SEQUENCIAL_PRODUTO    = L.SEQUENCIAL_PRODUTO)sql"),
    QStringLiteral(R"sql(           AND P.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(           AND E.CODIGO_EMPRESA        = A.CODIGO_EMPRESA)sql"),
    QStringLiteral(R"sql(           AND A.CODIGO_ALMOXARIFADO   = L.CODIGO_ALMOXARIFADO)sql"),
    QStringLiteral(R"sql(           AND L.CANCELADO             = 0)sql"),
    QStringLiteral(R"sql(           AND L.EXPEDIDO              = 0)sql"),
    QStringLiteral(R"sql(           /*P_PRODUTO(I)*/ AND L.SEQUENCIAL_PRODUTO      = :P_PRODUTO /*P_PRODUTO(F)*/)sql"),
    QStringLiteral(R"sql(           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA   = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/)sql"),
    QStringLiteral(R"sql(           /*P_LINHA(I)*/ AND P.SEQUENCIAL_LINHA          = :P_LINHA /*P_LINHA(F)*/)sql"),
    QStringLiteral(R"sql(           /*P_DATA(I)*/ AND L.DATA_IMPRESSA              BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/)sql"),
    QStringLiteral(R"sql(       ) TMP)sql"),
    QStringLiteral(R"sql( ORDER BY TMP.DESCRICAO_LINHA, TMP.DESCRICAO_PRODUTO, TMP.DATA_IMPRESSA ASC)sql"),
};
const QStringList kSynthetic = {
    QStringLiteral(R"sql(SELECT TMP3.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.PESO) TOTAL_PESO,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.QUANTIDADE) TOTAL_QUANTIDADE,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.CAIXAS)TOTAL_CAIXAS,)sql"),
    QStringLiteral(R"sql(       MAX(TMP3.DATA_1) DATA_1,)sql"),
    QStringLiteral(R"sql(       MAX(TMP3.DATA_2) DATA_2,)sql"),
    QStringLiteral(R"sql(       MAX(TMP3.DATA_3) DATA_3,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.PESO_1) PESO_1,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.PESO_2) PESO_2,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.PESO_3) PESO_3,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.QTDE_DIAS_1) QTDE_DIAS_1,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.QTDE_DIAS_2) QTDE_DIAS_2,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.QTDE_DIAS_3) QTDE_DIAS_3,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.CAIXAS_1) CAIXAS_1,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.CAIXAS_2) CAIXAS_2,)sql"),
    QStringLiteral(R"sql(       SUM(TMP3.CAIXAS_3) CAIXAS_3,)sql"),
    QStringLiteral(R"sql(       USER                                  "USUARIO",)sql"),
    QStringLiteral(R"sql(       DECODE(:P_CODIGO_EMPRESA,0,'<Todas>',:P_CODIGO_EMPRESA || ' - ' || TMP3.RAZAO_SOCIAL)   P_CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(       DECODE(:P_LINHA,0,'<Todas>',TMP3.CODIGO_LINHA || ' - ' || TMP3.DESCRICAO_LINHA )        P_SEQUENCIAL_LINHA,)sql"),
    QStringLiteral(R"sql(       DECODE(:P_PRODUTO,0,'<Todos>',TMP3.CODIGO_PRODUTO || ' - ' || TMP3.DESCRICAO_PRODUTO)   P_CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TO_CHAR(:P_DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:P_DATA_FINAL, 'DD/MM/YYYY') P_PERIODO)sql"),
    QStringLiteral(R"sql(  FROM ()sql"),
    QStringLiteral(R"sql(        SELECT TMP2.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(               TMP2.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(               TMP2.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(               TMP2.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(               TMP2.PESO,)sql"),
    QStringLiteral(R"sql(               TMP2.QUANTIDADE,)sql"),
    QStringLiteral(R"sql(               TMP2.CAIXAS,)sql"),
    QStringLiteral(R"sql(               TMP2.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(               TMP2.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(               TMP2.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(               TMP2.SEQUENCIAL_LINHA,)sql"),
    QStringLiteral(R"sql(               CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN)sql"),
    QStringLiteral(R"sql(                         TMP2.LINHA)sql"),
    QStringLiteral(R"sql(                    WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                         TMP2.LINHA - ROUND((TMP2.TOTAL / 3)+ 0.4))sql"),
    QStringLiteral(R"sql(                    WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                         TMP2.LINHA - (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2) END POSICAO_LINHA,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.DATA_IMPRESSA)sql"),
    QStringLiteral(R"sql(                    ELSE NULL END) DATA_1,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.PESO)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) PESO_1,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.QTDE_DIAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) QTDE_DIAS_1,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.CAIXAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) CAIXAS_1,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.DATA_IMPRESSA)sql"),
    QStringLiteral(R"sql(                    ELSE NULL END) DATA_2,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.PESO)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) PESO_2,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.QTDE_DIAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) QTDE_DIAS_2,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.CAIXAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) CAIXAS_2,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.DATA_IMPRESSA)sql"),
    QStringLiteral(R"sql(                    ELSE NULL END) DATA_3,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4)* 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.PESO)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) PESO_3,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.QTDE_DIAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) QTDE_DIAS_3,)sql"),
    QStringLiteral(R"sql(               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN)sql"),
    QStringLiteral(R"sql(                    TMP2.CAIXAS)sql"),
    QStringLiteral(R"sql(                    ELSE 0 END) CAIXAS_3)sql"),
    QStringLiteral(R"sql(          FROM ()sql"),
    QStringLiteral(R"sql(                SELECT TMP.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(                       TMP.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(                       TMP.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       TMP.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       SUM(TMP.PESO) PESO,)sql"),
    QStringLiteral(R"sql(                       SUM(TMP.QUANTIDADE) QUANTIDADE,)sql"),
    QStringLiteral(R"sql(                       TRUNC(SYSDATE) - TMP.DATA_IMPRESSA QTDE_DIAS,)sql"),
    QStringLiteral(R"sql(                       COUNT(*) CAIXAS,)sql"),
    QStringLiteral(R"sql(                       COUNT(*) OVER(PARTITION BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO ORDER BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO) TOTAL,)sql"),
    QStringLiteral(R"sql(                       ROW_NUMBER() OVER(PARTITION BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO ORDER BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO, TMP.DATA_IMPRESSA ASC) LINHA,)sql"),
    QStringLiteral(R"sql(                       TMP.DATA_IMPRESSA,)sql"),
    QStringLiteral(R"sql(                       TMP.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(                       TMP.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(                       TMP.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       TMP.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(                  FROM ()sql"),
    QStringLiteral(R"sql(                        SELECT LI.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(                               LI.DESCRICAO DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(                               P.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                               P.DESCRICAO DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                               L.PESO,)sql"),
    QStringLiteral(R"sql(                               L.QUANTIDADE,)sql"),
    QStringLiteral(R"sql(                               L.DATA_IMPRESSA,)sql"),
    QStringLiteral(R"sql(                               L.DATA_PRODUCAO,)sql"),
    QStringLiteral(R"sql(                               E.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(                               E.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(                               L.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(                               P.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(                          FROM ORVEX_VEN.PRODUTO P,)sql"),
    QStringLiteral(R"sql(                               ORVEX_MAT.ALMOXARIFADO A,)sql"),
    QStringLiteral(R"sql(                               ORVEX_PCP.LOTE_ENTRADA L,)sql"),
    QStringLiteral(R"sql(                               ORVEX_VEN.LINHA LI,)sql"),
    QStringLiteral(R"sql(                               ORVEX_FIS.EMPRESA E)sql"),
    QStringLiteral(R"sql(                         WHERE P.SEQUENCIAL_PRODUTO    = L.SEQUENCIAL_PRODUTO)sql"),
    QStringLiteral(R"sql(                           AND P.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(                           AND E.CODIGO_EMPRESA        = A.CODIGO_EMPRESA)sql"),
    QStringLiteral(R"sql(                           AND A.CODIGO_ALMOXARIFADO   = L.CODIGO_ALMOXARIFADO)sql"),
    QStringLiteral(R"sql(                           AND L.CANCELADO             = 0)sql"),
    QStringLiteral(R"sql(                           AND L.EXPEDIDO              = 0)sql"),
    QStringLiteral(R"sql(                           /*P_PRODUTO(I)*/ AND L.SEQUENCIAL_PRODUTO      = :P_PRODUTO /*P_PRODUTO(F)*/)sql"),
    QStringLiteral(R"sql(                           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA   = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/)sql"),
    QStringLiteral(R"sql(                           /*P_LINHA(I)*/ AND P.SEQUENCIAL_LINHA          = :P_LINHA /*P_LINHA(F)*/)sql"),
    QStringLiteral(R"sql(                           /*P_DATA(I)*/ AND L.DATA_IMPRESSA BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/)sql"),
    QStringLiteral(R"sql(                      ) TMP)sql"),
    QStringLiteral(R"sql(                 GROUP BY TMP.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(                       TMP.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(                       TMP.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       TMP.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       TMP.DATA_IMPRESSA,)sql"),
    QStringLiteral(R"sql(                       TMP.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(                       TMP.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(                       TMP.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(                       TMP.SEQUENCIAL_LINHA)sql"),
    QStringLiteral(R"sql(                       ) TMP2)sql"),
    QStringLiteral(R"sql(       )TMP3)sql"),
    QStringLiteral(R"sql( GROUP BY TMP3.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.CODIGO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(       TMP3.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(       TMP3.SEQUENCIAL_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.SEQUENCIAL_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.POSICAO_LINHA)sql"),
    QStringLiteral(R"sql( ORDER BY TMP3.CODIGO_EMPRESA,)sql"),
    QStringLiteral(R"sql(       TMP3.RAZAO_SOCIAL,)sql"),
    QStringLiteral(R"sql(       TMP3.CODIGO_LINHA,)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_LINHA,)sql"),
    QStringLiteral(R"sql(       TO_NUMBER(TMP3.CODIGO_PRODUTO),)sql"),
    QStringLiteral(R"sql(       TMP3.DESCRICAO_PRODUTO,)sql"),
    QStringLiteral(R"sql(       TMP3.POSICAO_LINHA)sql"),
};
const QStringList kCompanies = {
    QStringLiteral(R"sql(select /*PRG# 6869*/ * from()sql"),
    QStringLiteral(R"sql(select codigo_empresa,)sql"),
    QStringLiteral(R"sql(       uf,)sql"),
    QStringLiteral(R"sql(       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social)sql"),
    QStringLiteral(R"sql(from orvex_fis.empresa)sql"),
    QStringLiteral(R"sql(where orvex.permissao_empresa(empresa.codigo_empresa) = 1)sql"),
    QStringLiteral(R"sql()order by razao_social)sql"),
    QStringLiteral(R"sql()sql"),
};

// Switches the section of a tag off as the report window does before opening:
// markers turned into one comment, colons doubled inside.
QStringList switchedOff(const QStringList &lines, const QStringList &tags)
{
    QString s;
    for (const QString &l : lines)
        s += l + QLatin1Char('\n');
    for (const QString &t : tags) {
        const QString on = QStringLiteral("/*%1(I)*/").arg(t), end = QStringLiteral("/*%1(F)*/").arg(t);
        for (qsizetype a = s.indexOf(on); a >= 0; a = s.indexOf(on)) {
            const qsizetype b = s.indexOf(end, a);
            QString section = s.mid(a, b + end.size() - a);
            section.replace(on, QStringLiteral("/*%1(R)").arg(t));
            section.replace(end, QStringLiteral("%1(R)*/").arg(t));
            section.replace(QLatin1String(":"), QLatin1String("::"));
            s = s.left(a) + section + s.mid(b + end.size());
        }
    }
    QStringList out = s.split(QLatin1Char('\n'));
    out.removeLast();
    return out;
}

const QStringList kTags = {QStringLiteral("P_PRODUTO"), QStringLiteral("P_CODIGO_EMPRESA"), QStringLiteral("P_LINHA"),
                           QStringLiteral("P_DATA")};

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
