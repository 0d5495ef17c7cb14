#include "reports/stock/stock_sql.h"

namespace stock {

// Gives one row per box: each LOTE_ENTRADA row with CANCELADO and EXPEDIDO both 0, joined to its
// product, the product's line, its warehouse and that warehouse's company. QTDE_CAIXAS is the
// constant 1, so summing it counts boxes. QTDE_DIAS is today's date with its time cut off minus
// the print date, so a box printed three days ago at 18:00 gives 2.25. Rows come ordered by line
// description, product description, then print date.
const QStringList &analyticalStatement()
{
    static const QStringList lines = {
        QStringLiteral("SELECT /*PRG# 6869*/"),
        QStringLiteral("       TMP.CODIGO_LINHA                      \"LINHA\" ,"),
        QStringLiteral("       TMP.DESCRICAO_LINHA                   \"DESCRICAO_LINHA\","),
        QStringLiteral("       TMP.ID_PALLET                         \"PALLET\","),
        QStringLiteral("       TMP.CODIGO_PRODUTO                    \"PRODUTO\","),
        QStringLiteral("       TMP.DESCRICAO_PRODUTO                 \"DESCRICAO\","),
        QStringLiteral("       1                                     \"QTDE_CAIXAS\","),
        QStringLiteral("       TMP.PESO                              \"QTDE_PESO\","),
        QStringLiteral("       TMP.QUANTIDADE                        \"QTDE_PECAS\","),
        QStringLiteral("       TMP.DATA_IMPRESSA                     \"DATA_FABRICACAO\","),
        QStringLiteral("       TMP.NUMERO_CAIXA                      \"NUMERO_CAIXA\","),
        QStringLiteral("       (TRUNC(SYSDATE) - TMP.DATA_IMPRESSA)  \"QTDE_DIAS\","),
        QStringLiteral("       USER                                  \"USUARIO\","),
        QStringLiteral("       TMP.CODIGO_EMPRESA                    \"CODIGO_EMPRESA\","),
        QStringLiteral("       TMP.SEQUENCIAL_PRODUTO                \"SEQUENCIAL_PRODUTO\","),
        QStringLiteral("       TMP.SEQUENCIAL_LINHA                  \"SEQUENCIAL_LINHA\","),
        QStringLiteral("       DECODE(:P_CODIGO_EMPRESA,0,'<Todas>',:P_CODIGO_EMPRESA || ' - ' || TMP.RAZAO_SOCIAL)      P_CODIGO_EMPRESA,"),
        QStringLiteral("       DECODE(:P_LINHA,0,'<Todas>',:P_LINHA || ' - ' || TMP.DESCRICAO_LINHA )      P_SEQUENCIAL_LINHA,"),
        QStringLiteral("       DECODE(:P_PRODUTO,0,'<Todos>',:P_PRODUTO || ' - ' || TMP.DESCRICAO_PRODUTO) P_CODIGO_PRODUTO,"),
        QStringLiteral("       TO_CHAR(:P_DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:P_DATA_FINAL, 'DD/MM/YYYY') P_PERIODO"),
        QStringLiteral(""),
        QStringLiteral("  FROM ("),
        QStringLiteral("        SELECT LI.CODIGO_LINHA,"),
        QStringLiteral("               LI.DESCRICAO DESCRICAO_LINHA,"),
        QStringLiteral("               L.ID_PALLET,"),
        QStringLiteral("               P.CODIGO_PRODUTO,"),
        QStringLiteral("               P.DESCRICAO DESCRICAO_PRODUTO,"),
        QStringLiteral("               L.PESO,"),
        QStringLiteral("               L.QUANTIDADE,"),
        QStringLiteral("               L.DATA_IMPRESSA,"),
        QStringLiteral("               L.NUMERO_CAIXA,"),
        QStringLiteral("               L.DATA_PRODUCAO,"),
        QStringLiteral("               E.RAZAO_SOCIAL,"),
        QStringLiteral("               E.CODIGO_EMPRESA,"),
        QStringLiteral("               L.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               P.SEQUENCIAL_LINHA"),
        QStringLiteral("          FROM ORVEX_VEN.PRODUTO P,"),
        QStringLiteral("               ORVEX_MAT.ALMOXARIFADO A,"),
        QStringLiteral("               ORVEX_PCP.LOTE_ENTRADA L,"),
        QStringLiteral("               ORVEX_VEN.LINHA LI,"),
        QStringLiteral("               ORVEX_FIS.EMPRESA E"),
        QStringLiteral("         WHERE P.SEQUENCIAL_PRODUTO    = L.SEQUENCIAL_PRODUTO"),
        QStringLiteral("           AND P.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA"),
        QStringLiteral("           AND E.CODIGO_EMPRESA        = A.CODIGO_EMPRESA"),
        QStringLiteral("           AND A.CODIGO_ALMOXARIFADO   = L.CODIGO_ALMOXARIFADO"),
        QStringLiteral("           AND L.CANCELADO             = 0"),
        QStringLiteral("           AND L.EXPEDIDO              = 0"),
        QStringLiteral("           /*P_PRODUTO(I)*/ AND L.SEQUENCIAL_PRODUTO      = :P_PRODUTO /*P_PRODUTO(F)*/"),
        QStringLiteral("           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA   = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/"),
        QStringLiteral("           /*P_LINHA(I)*/ AND P.SEQUENCIAL_LINHA          = :P_LINHA /*P_LINHA(F)*/"),
        QStringLiteral("           /*P_DATA(I)*/ AND L.DATA_IMPRESSA              BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/"),
        QStringLiteral("       ) TMP"),
        QStringLiteral(" ORDER BY TMP.DESCRICAO_LINHA, TMP.DESCRICAO_PRODUTO, TMP.DATA_IMPRESSA ASC"),
    };
    return lines;
}

// Gives a few rows per product. Each product's distinct print dates, oldest first, are cut into
// three consecutive runs of k = ROUND(TOTAL/3 + 0.4) dates, and the n-th date of each run shares
// output row n. For TOTAL = 7, 7/3 + 0.4 = 2.73 rounds to k = 3: dates 1–3 fill column 1, dates
// 4–6 column 2 and date 7 column 3, giving rows (1,4,7), (2,5,–) and (3,6,–). For TOTAL = 4, k = 2
// and column 3 stays empty. For TOTAL = 2, k = 1 and both dates share one row.
const QStringList &syntheticStatement()
{
    // TMP repeats the analytical join and conditions. TMP2 groups those boxes by line, product and
    // print date, so PESO and QUANTIDADE are that date's sums, CAIXAS its box count and QTDE_DIAS
    // its age in days. TOTAL counts the grouped rows of the same line and product. Its ORDER BY
    // uses only the partition keys, so all rows are peers and the running count already covers the
    // whole partition. LINHA numbers those rows 1 to TOTAL by print date, and that number picks
    // the column each date falls in.
    static const QStringList lines = {
        QStringLiteral("SELECT TMP3.CODIGO_LINHA,"),
        QStringLiteral("       TMP3.DESCRICAO_LINHA,"),
        QStringLiteral("       TMP3.CODIGO_PRODUTO,"),
        QStringLiteral("       TMP3.DESCRICAO_PRODUTO,"),
        QStringLiteral("       TMP3.RAZAO_SOCIAL,"),
        QStringLiteral("       SUM(TMP3.PESO) TOTAL_PESO,"),
        QStringLiteral("       SUM(TMP3.QUANTIDADE) TOTAL_QUANTIDADE,"),
        QStringLiteral("       SUM(TMP3.CAIXAS)TOTAL_CAIXAS,"),
        QStringLiteral("       MAX(TMP3.DATA_1) DATA_1,"),
        QStringLiteral("       MAX(TMP3.DATA_2) DATA_2,"),
        QStringLiteral("       MAX(TMP3.DATA_3) DATA_3,"),
        QStringLiteral("       SUM(TMP3.PESO_1) PESO_1,"),
        QStringLiteral("       SUM(TMP3.PESO_2) PESO_2,"),
        QStringLiteral("       SUM(TMP3.PESO_3) PESO_3,"),
        QStringLiteral("       SUM(TMP3.QTDE_DIAS_1) QTDE_DIAS_1,"),
        QStringLiteral("       SUM(TMP3.QTDE_DIAS_2) QTDE_DIAS_2,"),
        QStringLiteral("       SUM(TMP3.QTDE_DIAS_3) QTDE_DIAS_3,"),
        QStringLiteral("       SUM(TMP3.CAIXAS_1) CAIXAS_1,"),
        QStringLiteral("       SUM(TMP3.CAIXAS_2) CAIXAS_2,"),
        QStringLiteral("       SUM(TMP3.CAIXAS_3) CAIXAS_3,"),
        QStringLiteral("       USER                                  \"USUARIO\","),
        QStringLiteral("       DECODE(:P_CODIGO_EMPRESA,0,'<Todas>',:P_CODIGO_EMPRESA || ' - ' || TMP3.RAZAO_SOCIAL)   P_CODIGO_EMPRESA,"),
        QStringLiteral("       DECODE(:P_LINHA,0,'<Todas>',TMP3.CODIGO_LINHA || ' - ' || TMP3.DESCRICAO_LINHA )        P_SEQUENCIAL_LINHA,"),
        QStringLiteral("       DECODE(:P_PRODUTO,0,'<Todos>',TMP3.CODIGO_PRODUTO || ' - ' || TMP3.DESCRICAO_PRODUTO)   P_CODIGO_PRODUTO,"),
        QStringLiteral("       TO_CHAR(:P_DATA_INICIAL, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:P_DATA_FINAL, 'DD/MM/YYYY') P_PERIODO"),
        QStringLiteral("  FROM ("),
        QStringLiteral("        SELECT TMP2.CODIGO_LINHA,"),
        QStringLiteral("               TMP2.DESCRICAO_LINHA,"),
        QStringLiteral("               TMP2.CODIGO_PRODUTO,"),
        QStringLiteral("               TMP2.DESCRICAO_PRODUTO,"),
        QStringLiteral("               TMP2.PESO,"),
        QStringLiteral("               TMP2.QUANTIDADE,"),
        QStringLiteral("               TMP2.CAIXAS,"),
        QStringLiteral("               TMP2.RAZAO_SOCIAL,"),
        QStringLiteral("               TMP2.CODIGO_EMPRESA,"),
        QStringLiteral("               TMP2.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               TMP2.SEQUENCIAL_LINHA,"),
        QStringLiteral("               CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN"),
        QStringLiteral("                         TMP2.LINHA"),
        QStringLiteral("                    WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                         TMP2.LINHA - ROUND((TMP2.TOTAL / 3)+ 0.4)"),
        QStringLiteral("                    WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                         TMP2.LINHA - (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2) END POSICAO_LINHA,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN"),
        QStringLiteral("                    TMP2.DATA_IMPRESSA"),
        QStringLiteral("                    ELSE NULL END) DATA_1,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN"),
        QStringLiteral("                    TMP2.PESO"),
        QStringLiteral("                    ELSE 0 END) PESO_1,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN"),
        QStringLiteral("                    TMP2.QTDE_DIAS"),
        QStringLiteral("                    ELSE 0 END) QTDE_DIAS_1,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA <= ROUND((TMP2.TOTAL / 3)+ 0.4) )  THEN"),
        QStringLiteral("                    TMP2.CAIXAS"),
        QStringLiteral("                    ELSE 0 END) CAIXAS_1,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.DATA_IMPRESSA"),
        QStringLiteral("                    ELSE NULL END) DATA_2,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.PESO"),
        QStringLiteral("                    ELSE 0 END) PESO_2,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.QTDE_DIAS"),
        QStringLiteral("                    ELSE 0 END) QTDE_DIAS_2,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > ROUND((TMP2.TOTAL / 3)+ 0.4) ) AND (TMP2.LINHA <= (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.CAIXAS"),
        QStringLiteral("                    ELSE 0 END) CAIXAS_2,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.DATA_IMPRESSA"),
        QStringLiteral("                    ELSE NULL END) DATA_3,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4)* 2)) THEN"),
        QStringLiteral("                    TMP2.PESO"),
        QStringLiteral("                    ELSE 0 END) PESO_3,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.QTDE_DIAS"),
        QStringLiteral("                    ELSE 0 END) QTDE_DIAS_3,"),
        QStringLiteral("               (CASE WHEN (TMP2.LINHA > (ROUND((TMP2.TOTAL / 3)+ 0.4) * 2)) THEN"),
        QStringLiteral("                    TMP2.CAIXAS"),
        QStringLiteral("                    ELSE 0 END) CAIXAS_3"),
        QStringLiteral("          FROM ("),
        QStringLiteral("                SELECT TMP.CODIGO_LINHA,"),
        QStringLiteral("                       TMP.DESCRICAO_LINHA,"),
        QStringLiteral("                       TMP.CODIGO_PRODUTO,"),
        QStringLiteral("                       TMP.DESCRICAO_PRODUTO,"),
        QStringLiteral("                       SUM(TMP.PESO) PESO,"),
        QStringLiteral("                       SUM(TMP.QUANTIDADE) QUANTIDADE,"),
        QStringLiteral("                       TRUNC(SYSDATE) - TMP.DATA_IMPRESSA QTDE_DIAS,"),
        QStringLiteral("                       COUNT(*) CAIXAS,"),
        QStringLiteral("                       COUNT(*) OVER(PARTITION BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO ORDER BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO) TOTAL,"),
        QStringLiteral("                       ROW_NUMBER() OVER(PARTITION BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO ORDER BY TMP.SEQUENCIAL_LINHA, TMP.SEQUENCIAL_PRODUTO, TMP.DATA_IMPRESSA ASC) LINHA,"),
        QStringLiteral("                       TMP.DATA_IMPRESSA,"),
        QStringLiteral("                       TMP.RAZAO_SOCIAL,"),
        QStringLiteral("                       TMP.CODIGO_EMPRESA,"),
        QStringLiteral("                       TMP.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("                       TMP.SEQUENCIAL_LINHA"),
        QStringLiteral("                  FROM ("),
        QStringLiteral("                        SELECT LI.CODIGO_LINHA,"),
        QStringLiteral("                               LI.DESCRICAO DESCRICAO_LINHA,"),
        QStringLiteral("                               P.CODIGO_PRODUTO,"),
        QStringLiteral("                               P.DESCRICAO DESCRICAO_PRODUTO,"),
        QStringLiteral("                               L.PESO,"),
        QStringLiteral("                               L.QUANTIDADE,"),
        QStringLiteral("                               L.DATA_IMPRESSA,"),
        QStringLiteral("                               L.DATA_PRODUCAO,"),
        QStringLiteral("                               E.RAZAO_SOCIAL,"),
        QStringLiteral("                               E.CODIGO_EMPRESA,"),
        QStringLiteral("                               L.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("                               P.SEQUENCIAL_LINHA"),
        QStringLiteral("                          FROM ORVEX_VEN.PRODUTO P,"),
        QStringLiteral("                               ORVEX_MAT.ALMOXARIFADO A,"),
        QStringLiteral("                               ORVEX_PCP.LOTE_ENTRADA L,"),
        QStringLiteral("                               ORVEX_VEN.LINHA LI,"),
        QStringLiteral("                               ORVEX_FIS.EMPRESA E"),
        QStringLiteral("                         WHERE P.SEQUENCIAL_PRODUTO    = L.SEQUENCIAL_PRODUTO"),
        QStringLiteral("                           AND P.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA"),
        QStringLiteral("                           AND E.CODIGO_EMPRESA        = A.CODIGO_EMPRESA"),
        QStringLiteral("                           AND A.CODIGO_ALMOXARIFADO   = L.CODIGO_ALMOXARIFADO"),
        QStringLiteral("                           AND L.CANCELADO             = 0"),
        QStringLiteral("                           AND L.EXPEDIDO              = 0"),
        QStringLiteral("                           /*P_PRODUTO(I)*/ AND L.SEQUENCIAL_PRODUTO      = :P_PRODUTO /*P_PRODUTO(F)*/"),
        QStringLiteral("                           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA   = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/"),
        QStringLiteral("                           /*P_LINHA(I)*/ AND P.SEQUENCIAL_LINHA          = :P_LINHA /*P_LINHA(F)*/"),
        QStringLiteral("                           /*P_DATA(I)*/ AND L.DATA_IMPRESSA BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/"),
        QStringLiteral("                      ) TMP"),
        QStringLiteral("                 GROUP BY TMP.CODIGO_LINHA,"),
        QStringLiteral("                       TMP.DESCRICAO_LINHA,"),
        QStringLiteral("                       TMP.CODIGO_PRODUTO,"),
        QStringLiteral("                       TMP.DESCRICAO_PRODUTO,"),
        QStringLiteral("                       TMP.DATA_IMPRESSA,"),
        QStringLiteral("                       TMP.RAZAO_SOCIAL,"),
        QStringLiteral("                       TMP.CODIGO_EMPRESA,"),
        QStringLiteral("                       TMP.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("                       TMP.SEQUENCIAL_LINHA"),
        QStringLiteral("                       ) TMP2"),
        QStringLiteral("       )TMP3"),
        QStringLiteral(" GROUP BY TMP3.CODIGO_LINHA,"),
        QStringLiteral("       TMP3.DESCRICAO_LINHA,"),
        QStringLiteral("       TMP3.CODIGO_PRODUTO,"),
        QStringLiteral("       TMP3.DESCRICAO_PRODUTO,"),
        QStringLiteral("       TMP3.RAZAO_SOCIAL,"),
        QStringLiteral("       TMP3.CODIGO_EMPRESA,"),
        QStringLiteral("       TMP3.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("       TMP3.SEQUENCIAL_LINHA,"),
        QStringLiteral("       TMP3.POSICAO_LINHA"),
        QStringLiteral(" ORDER BY TMP3.CODIGO_EMPRESA,"),
        QStringLiteral("       TMP3.RAZAO_SOCIAL,"),
        QStringLiteral("       TMP3.CODIGO_LINHA,"),
        QStringLiteral("       TMP3.DESCRICAO_LINHA,"),
        QStringLiteral("       TO_NUMBER(TMP3.CODIGO_PRODUTO),"),
        QStringLiteral("       TMP3.DESCRICAO_PRODUTO,"),
        QStringLiteral("       TMP3.POSICAO_LINHA"),
    };
    // The outer query groups by product and POSICAO_LINHA, so each row merges up to three dates.
    // MAX picks the one non-null DATA_n, and SUM adds the zeros of the other runs to the one
    // PESO_n, QTDE_DIAS_n or CAIXAS_n present. TOTAL_PESO, TOTAL_QUANTIDADE and TOTAL_CAIXAS sum
    // only that row's dates: with TOTAL = 7, the first row's TOTAL_PESO is the weight of dates 1,
    // 4 and 7. TO_NUMBER in the ORDER BY sorts product codes by value, so 10 follows 9.
    return lines;
}

// Lists the companies for which ORVEX.PERMISSAO_EMPRESA returns 1, each with its code, its state
// and a label made of the code in parentheses followed by the company name. The '09' format writes
// two digits with a leading zero after the blank Oracle keeps for the sign, so company 5 reads '(
// 05) ' before its name. Sorting by that label therefore puts codes 0 to 99 in numeric order.
const QStringList &companyListStatement()
{
    static const QStringList lines = {
        QStringLiteral("select /*PRG# 6869*/ * from("),
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("       uf,"),
        QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social"),
        QStringLiteral("from orvex_fis.empresa"),
        QStringLiteral("where orvex.permissao_empresa(empresa.codigo_empresa) = 1"),
        QStringLiteral(")order by razao_social"),
        QStringLiteral(""),
    };
    return lines;
}

QStringList emptyRunHeaderStatement(bool synthetic)
{
    // The analytical statement writes the internal keys of line and product,
    // the synthetic one their codes.
    return {
        QStringLiteral("SELECT USER USUARIO,"),
        QStringLiteral("       DECODE(:E,0,'<Todas>',:E || ' - ' ||"),
        QStringLiteral("              (SELECT RAZAO_SOCIAL FROM ORVEX_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E)) P_CODIGO_EMPRESA,"),
        synthetic ? QStringLiteral("       DECODE(:L,0,'<Todas>',(SELECT CODIGO_LINHA || ' - ' || DESCRICAO")
                  : QStringLiteral("       DECODE(:L,0,'<Todas>',:L || ' - ' || (SELECT DESCRICAO"),
        QStringLiteral("              FROM ORVEX_VEN.LINHA WHERE SEQUENCIAL_LINHA = :L)) P_SEQUENCIAL_LINHA,"),
        synthetic ? QStringLiteral("       DECODE(:P,0,'<Todos>',(SELECT CODIGO_PRODUTO || ' - ' || DESCRICAO")
                  : QStringLiteral("       DECODE(:P,0,'<Todos>',:P || ' - ' || (SELECT DESCRICAO"),
        QStringLiteral("              FROM ORVEX_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :P)) P_CODIGO_PRODUTO,"),
        QStringLiteral("       TO_CHAR(:DI, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:DF, 'DD/MM/YYYY') P_PERIODO"),
        QStringLiteral("  FROM DUAL"),
    };
}

// These are the tags of the optional conditions, exactly as they appear in the markers of both
// report statements: product, company, line, then the period. Only the period's condition uses two
// binds, :P_DATA_INICIAL and :P_DATA_FINAL.
const QStringList &conditionTags()
{
    static const QStringList tags = {QStringLiteral("P_PRODUTO"), QStringLiteral("P_CODIGO_EMPRESA"),
                                     QStringLiteral("P_LINHA"), QStringLiteral("P_DATA")};
    return tags;
}

// Gives types for some analytical aliases. DATA_FABRICACAO is a date and time. QTDE_DIAS is
// floating point because a print time later in the day makes the age fractional. QTDE_CAIXAS is
// floating point even though the statement always writes 1. These names match the quoted aliases,
// and a quoted alias keeps its exact case.
std::vector<std::pair<QString, db::FieldType>> analyticalFieldTypes()
{
    return {{QStringLiteral("DATA_FABRICACAO"), db::FieldType::DateTime},
            {QStringLiteral("QTDE_DIAS"), db::FieldType::Float},
            {QStringLiteral("QTDE_CAIXAS"), db::FieldType::Float}};
}

// Gives types for the synthetic aliases: for each column n, DATA_n is a date and time and PESO_n,
// QTDE_DIAS_n and CAIXAS_n are floating point. The three totals follow, for 15 entries in all.
std::vector<std::pair<QString, db::FieldType>> syntheticFieldTypes()
{
    std::vector<std::pair<QString, db::FieldType>> types;
    // n runs over the three runs of print dates; for n = 2 the names built are DATA_2, PESO_2,
    // QTDE_DIAS_2 and CAIXAS_2.
    for (int n = 1; n <= 3; ++n) {
        const QString s = QString::number(n);
        types.emplace_back(QStringLiteral("DATA_") + s, db::FieldType::DateTime);
        types.emplace_back(QStringLiteral("PESO_") + s, db::FieldType::Float);
        types.emplace_back(QStringLiteral("QTDE_DIAS_") + s, db::FieldType::Float);
        types.emplace_back(QStringLiteral("CAIXAS_") + s, db::FieldType::Float);
    }
    // The totals come after every numbered column. TOTAL_CAIXAS is floating point, like
    // QTDE_CAIXAS in the analytical list.
    for (const char *t : {"TOTAL_PESO", "TOTAL_QUANTIDADE", "TOTAL_CAIXAS"})
        types.emplace_back(QString::fromLatin1(t), db::FieldType::Float);
    return types;
}

} // namespace stock
