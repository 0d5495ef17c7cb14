// The demo data: deterministic for a seed and a day, and shaped like a plant's.
#include "support.h"

#include <QImage>

using namespace hostdb;
using namespace hostdb::test;

namespace {

const QDate kToday(2024, 6, 28);

QString digest(Session &s)
{
    QStringList parts;
    for (const char *q : {"select count(*), sum(peso), sum(quantidade), sum(data_impressa), sum(data_producao),"
                          " sum(cancelado), sum(expedido), sum(sequencial_produto * codigo_almoxarifado),"
                          " sum(id_pallet), sum(numero_caixa) from orvex_pcp.lote_entrada",
                          "select count(*), sum(length(descricao)), sum(to_number(codigo_produto) * sequencial_linha)"
                          " from orvex_ven.produto",
                          "select sum(length(logotipo)) from orvex_fis.empresa"}) {
        QStringList cells;
        const auto rows = s.rows(QString::fromUtf8(q));
        for (const db::Value &v : rows.front())
            cells << v.asString();
        parts << cells.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(HostDbGenerator, SameSeedSameData)
{
    TempHostDb a(3000, 7, kToday), b(3000, 7, kToday), c(3000, 8, kToday);
    QString da, db, dc;
    { Session s(a); da = digest(s); }
    { Session s(b); db = digest(s); }
    { Session s(c); dc = digest(s); }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}

TEST(HostDbGenerator, DataLooksLikeAPlants)
{
    TempHostDb host(20000, 1, kToday);
    Session s(host);
    const double today = day(2024, 6, 28);
    const auto count = [&](const char *where) {
        return s.scalar(QStringLiteral("select count(*) from orvex_pcp.lote_entrada l where ") + QString::fromUtf8(where))
            .asInteger();
    };
    EXPECT_EQ(count("1 = 1"), 20000);
    // Weights of 10 to 30 kg per box with grams, pieces 1 to 40, print dates at
    // midnight over the half year before the day, made up to two days earlier.
    EXPECT_EQ(count("peso < 9 or peso > 33 or round(peso, 3) <> peso"), 0);
    EXPECT_EQ(count("quantidade < 1 or quantidade > 40"), 0);
    EXPECT_EQ(count("data_impressa <> trunc(data_impressa)"), 0);
    EXPECT_EQ(count(qPrintable(QStringLiteral("data_impressa > %1 or data_impressa < %2").arg(today).arg(today - 179))), 0);
    EXPECT_EQ(count("data_producao > data_impressa or data_producao < data_impressa - 2"), 0);
    EXPECT_GT(count(qPrintable(QStringLiteral("data_impressa >= %1").arg(today - 30))), 2000);
    EXPECT_GT(count("peso <> trunc(peso)"), 19000);
    // A few percent cancelled or shipped, never both.
    const qint64 cancelled = count("cancelado = 1"), shipped = count("expedido = 1");
    EXPECT_GT(cancelled, 200);
    EXPECT_LT(cancelled, 800);
    EXPECT_GT(shipped, 400);
    EXPECT_LT(shipped, 2000);
    EXPECT_EQ(count("cancelado = 1 and expedido = 1"), 0);
    EXPECT_EQ(count("numero_caixa in (select numero_caixa from orvex_pcp.lote_entrada group by numero_caixa having count(*) > 1)"), 0);

    // Every label's product, line, warehouse and company exist; three companies
    // hold labels in several warehouses each.
    EXPECT_EQ(s.scalar(QStringLiteral(
                  "select count(*) from orvex_pcp.lote_entrada l, orvex_ven.produto p, orvex_ven.linha li,"
                  " orvex_mat.almoxarifado a, orvex_fis.empresa e where p.sequencial_produto = l.sequencial_produto"
                  " and li.sequencial_linha = p.sequencial_linha and a.codigo_almoxarifado = l.codigo_almoxarifado"
                  " and e.codigo_empresa = a.codigo_empresa")).asInteger(), 20000);
    const auto perCompany = s.rows(QStringLiteral(
        "select a.codigo_empresa, count(distinct l.codigo_almoxarifado) from orvex_pcp.lote_entrada l,"
        " orvex_mat.almoxarifado a where a.codigo_almoxarifado = l.codigo_almoxarifado group by a.codigo_empresa order by 1"));
    ASSERT_EQ(perCompany.size(), 3u);
    for (const auto &r : perCompany)
        EXPECT_GE(r[1].asInteger(), 3) << r[0].asInteger();

    // A few hundred products of six lines, codes of digits of varied length.
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex_ven.produto")).asInteger(), 300);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex_ven.linha")).asInteger(), 6);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex_ven.produto where codigo_produto <> to_char(to_number(codigo_produto))")).asInteger(), 0);
    EXPECT_GE(s.scalar(QStringLiteral("select count(distinct length(codigo_produto)) from orvex_ven.produto")).asInteger(), 3);

    // Each company's logo is a Windows bitmap file.
    const auto logos = s.rows(QStringLiteral("select codigo_empresa, logotipo from orvex_fis.empresa order by 1"));
    ASSERT_EQ(logos.size(), 4u);
    for (const auto &r : logos) {
        SCOPED_TRACE(r[0].asInteger());
        const QByteArray bmp = r[1].asBlob();
        EXPECT_TRUE(bmp.startsWith("BM"));
        const QImage img = QImage::fromData(bmp, "BMP");
        EXPECT_EQ(img.size(), QSize(160, 64));
    }
}
