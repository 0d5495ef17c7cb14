// The synthetic statement on a small fixture: products with 1, 2, 3, 4, 5 and 7
// print dates give their dates down column 1, then 2, then 3.
#include "support.h"

// The statements are compiled into this test program by statements_test.cpp.
#include "data/sqlsections.h"
#include "reports/stock/stock_sql.h"

#include <algorithm>

using namespace hostdb;
using namespace hostdb::test;

TEST(HostDbSynthetic, DatesReadDownThreeColumns)
{
    TempHostDb host;
    const double today = day(2024, 3, 31);
    FixedClock clock(today + 0.75);
    host.exec(QStringLiteral("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (1, 'Empresa Teste', 'SC')"));
    host.exec(QStringLiteral("INSERT INTO ORVEX_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (10, 1, 'Câmara')"));
    host.exec(QStringLiteral("INSERT INTO ORVEX_VEN.LINHA (SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO) VALUES (1, 5, 'LINHA TESTE')"));
    // Codes whose order as numbers differs from their order as text.
    const struct {
        int seq;
        const char *code;
        int dates;
    } products[] = {{1, "100", 4}, {2, "7", 1}, {3, "25", 3}, {4, "1000", 7}, {5, "3", 2}, {6, "60", 5}};
    qint64 label = 0;
    for (const auto &p : products) {
        host.exec(QStringLiteral("INSERT INTO ORVEX_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA)"
                                 " VALUES (?1, ?2, ?3, 1)"),
                  {db::Value::fromInteger(p.seq), db::Value::fromString(QString::fromLatin1(p.code)),
                   db::Value::fromString(QStringLiteral("PRODUTO ") + QString::fromLatin1(p.code))});
        // Date j (1 the oldest) holds j boxes of 10.5 kg and 2 pieces each.
        for (int j = 1; j <= p.dates; ++j)
            for (int b = 0; b < j; ++b)
                host.exec(QStringLiteral("INSERT INTO ORVEX_PCP.LOTE_ENTRADA (SEQUENCIAL_LOTE_ENTRADA, SEQUENCIAL_PRODUTO,"
                                         " CODIGO_ALMOXARIFADO, ID_PALLET, NUMERO_CAIXA, PESO, QUANTIDADE, DATA_IMPRESSA,"
                                         " DATA_PRODUCAO, CANCELADO, EXPEDIDO) VALUES (?1, ?2, 10, 1, ?1, 10.5, 2, ?3, ?3, 0, 0)"),
                          {db::Value::fromInteger(++label), db::Value::fromInteger(p.seq),
                           db::Value::fromDateTime(today - 40 + 3 * j)});
        // A cancelled and a shipped label on dates of their own are no dates of the report.
        for (const char *flags : {"1, 0", "0, 1"})
            host.exec(QStringLiteral("INSERT INTO ORVEX_PCP.LOTE_ENTRADA (SEQUENCIAL_LOTE_ENTRADA, SEQUENCIAL_PRODUTO,"
                                     " CODIGO_ALMOXARIFADO, NUMERO_CAIXA, PESO, QUANTIDADE, DATA_IMPRESSA, CANCELADO, EXPEDIDO)"
                                     " VALUES (?1, ?2, 10, ?1, 99, 1, ?3, %1)").arg(QLatin1String(flags)),
                      {db::Value::fromInteger(++label), db::Value::fromInteger(p.seq), db::Value::fromDateTime(today - 1)});
    }

    // Expected rows: with k = ceil(n / 3), row p holds the dates of rank p, k + p and 2k + p.
    struct Expected {
        QString code;
        int ranks[3]; // 0: empty slot
    };
    std::vector<Expected> expected;
    std::vector<std::pair<int, const char *>> byNumber;
    for (const auto &p : products)
        byNumber.emplace_back(QByteArray(p.code).toInt(), p.code);
    std::sort(byNumber.begin(), byNumber.end());
    for (const auto &[num, code] : byNumber) {
        int n = 0;
        for (const auto &p : products)
            if (QByteArray(p.code) == code)
                n = p.dates;
        const int k = (n + 2) / 3;
        for (int pos = 1; pos <= k; ++pos) {
            Expected e{QString::fromLatin1(code), {}};
            for (int c = 0; c < 3; ++c)
                e.ranks[c] = c * k + pos <= n ? c * k + pos : 0;
            expected.push_back(e);
        }
    }

    Session s(host);
    QString text = stock::syntheticStatement().join(QLatin1Char('\n')) + QLatin1Char('\n');
    text = data::AtivaSecoesTexto(text, {QStringLiteral("P_PRODUTO")}, false);
    text = data::AtivaSecoesTexto(text, {QStringLiteral("P_LINHA")}, false);
    QStringList names;
    const auto rows = s.rows(text,
                             {{QStringLiteral("P_CODIGO_EMPRESA"), db::Value::fromFloat(1)},
                              {QStringLiteral("P_PRODUTO"), db::Value::fromFloat(0)},
                              {QStringLiteral("P_LINHA"), db::Value::fromFloat(0)},
                              {QStringLiteral("P_DATA_INICIAL"), db::Value::fromDateTime(today - 60)},
                              {QStringLiteral("P_DATA_FINAL"), db::Value::fromDateTime(today)}},
                             &names, stock::syntheticFieldTypes());
    ASSERT_EQ(rows.size(), expected.size());
    // 1 date: (d1); 2: (d1 d2); 3: (d1 d2 d3); 4: (d1 d3) (d2 d4); 5: (d1 d3 d5) (d2 d4);
    // 7: (d1 d4 d7) (d2 d5) (d3 d6).
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " product " << e.code.toStdString());
        EXPECT_EQ(r[2].asString(), e.code);
        double boxes = 0;
        for (int c = 0; c < 3; ++c) {
            const int j = e.ranks[c];
            const db::Value date = r[8 + c];
            if (j == 0) {
                EXPECT_TRUE(date.isNull());
                EXPECT_EQ(r[11 + c].asFloat(), 0); // weight
                EXPECT_EQ(r[14 + c].asFloat(), 0); // days
                EXPECT_EQ(r[17 + c].asFloat(), 0); // boxes
                EXPECT_FALSE(r[11 + c].isNull());
                EXPECT_FALSE(r[14 + c].isNull());
                EXPECT_FALSE(r[17 + c].isNull());
            } else {
                EXPECT_EQ(date.type(), db::FieldType::DateTime);
                EXPECT_EQ(date.asDateTime(), today - 40 + 3 * j);
                EXPECT_DOUBLE_EQ(r[11 + c].asFloat(), 10.5 * j);
                EXPECT_EQ(r[14 + c].asFloat(), 40 - 3 * j);
                EXPECT_EQ(r[17 + c].asFloat(), j);
                boxes += j;
            }
        }
        EXPECT_EQ(r[7].asFloat(), boxes);                // TOTAL_CAIXAS
        EXPECT_DOUBLE_EQ(r[5].asFloat(), 10.5 * boxes); // TOTAL_PESO
        EXPECT_EQ(r[6].asFloat(), 2 * boxes);           // TOTAL_QUANTIDADE
        EXPECT_EQ(r[21].asString(), QStringLiteral("1 - Empresa Teste"));
        EXPECT_EQ(r[24].asString(), QStringLiteral("31/01/2024 à 31/03/2024"));
    }
}
