// The stock report layouts, checked through their produced pages.
#include "reports/stock/stock_layouts.h"
#include "platform/format.h"
#include "report/painter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

using namespace report;

namespace {

constexpr double kMargin = 6.35;
const QString kUser = QStringLiteral("ORVEX_USER");

struct Headers {
    QString company = QStringLiteral("1 - FRIGORIFICO MODELO");
    QString line = QStringLiteral("<Todas>");
    QString product = QStringLiteral("<Todos>");
    QString period = QStringLiteral("01/12/2026 à 15/12/2026");
};

struct Label {
    int line;
    const char *lineDesc;
    const char *product;
    const char *productDesc;
    double weight;
    int pieces = 2;
    int day = 1;
};

std::shared_ptr<VectorRowSource> analyticalRows(const std::vector<Label> &labels, const Headers &h = {})
{
    const QStringList cols{"LINHA", "DESCRICAO_LINHA", "PALLET", "PRODUTO", "DESCRICAO", "QTDE_CAIXAS", "QTDE_PESO",
                           "QTDE_PECAS", "DATA_FABRICACAO", "NUMERO_CAIXA", "QTDE_DIAS", "USUARIO", "P_CODIGO_EMPRESA",
                           "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    std::vector<std::vector<Value>> rows;
    int box = 1000;
    for (const Label &l : labels)
        rows.push_back({Value::fromInt(l.line), Value::fromText(QString::fromUtf8(l.lineDesc)), Value::fromInt(77),
                        Value::fromText(QString::fromUtf8(l.product)), Value::fromText(QString::fromUtf8(l.productDesc)),
                        Value::fromInt(1), Value::fromFloat(l.weight), Value::fromInt(l.pieces),
                        Value::fromDateTime(platform::EncodeDate(2026, 12, l.day)), Value::fromInt(++box),
                        Value::fromFloat(15 - l.day), Value::fromText(kUser), Value::fromText(h.company),
                        Value::fromText(h.line), Value::fromText(h.product), Value::fromText(h.period)});
    return std::make_shared<VectorRowSource>(cols, rows);
}

// One synthetic row: up to three (day, weight, boxes, days) slots; day 0 is an empty slot.
struct Slot {
    int day = 0;
    double weight = 0;
    int boxes = 0;
    int days = 0;
};
struct SynRow {
    int line;
    const char *product;
    Slot s[3];
};

std::shared_ptr<VectorRowSource> syntheticRows(const std::vector<SynRow> &in, const Headers &h = {})
{
    const QStringList cols{"CODIGO_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "RAZAO_SOCIAL",
                           "TOTAL_PESO", "TOTAL_QUANTIDADE", "TOTAL_CAIXAS", "DATA_1", "DATA_2", "DATA_3", "PESO_1",
                           "PESO_2", "PESO_3", "QTDE_DIAS_1", "QTDE_DIAS_2", "QTDE_DIAS_3", "CAIXAS_1", "CAIXAS_2",
                           "CAIXAS_3", "USUARIO", "P_CODIGO_EMPRESA", "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    std::vector<std::vector<Value>> rows;
    for (const SynRow &r : in) {
        double tw = 0;
        int tb = 0;
        std::vector<Value> dates, weights, days, boxes;
        for (const Slot &s : r.s) {
            tw += s.weight;
            tb += s.boxes;
            dates.push_back(s.day ? Value::fromDateTime(platform::EncodeDate(2026, 12, s.day)) : Value());
            weights.push_back(Value::fromFloat(s.weight));
            days.push_back(Value::fromFloat(s.days));
            boxes.push_back(Value::fromInt(s.boxes));
        }
        std::vector<Value> row{Value::fromInt(r.line), Value::fromText(QStringLiteral("LINHA %1").arg(r.line)),
                               Value::fromText(QString::fromUtf8(r.product)),
                               Value::fromText(QStringLiteral("PRODUTO ") + QString::fromUtf8(r.product)),
                               Value::fromText(QStringLiteral("FRIGORIFICO MODELO")), Value::fromFloat(tw),
                               Value::fromFloat(tb * 10), Value::fromInt(tb)};
        for (auto *v : {&dates, &weights, &days, &boxes})
            row.insert(row.end(), v->begin(), v->end());
        row.insert(row.end(), {Value::fromText(kUser), Value::fromText(h.company), Value::fromText(h.line),
                               Value::fromText(h.product), Value::fromText(h.period)});
        rows.push_back(std::move(row));
    }
    return std::make_shared<VectorRowSource>(cols, rows);
}

QStringList pageTexts(Document &doc, int i)
{
    const Page *p = doc.page(i);
    return p ? p->allTexts() : QStringList();
}

QStringList allTexts(Document &doc)
{
    QStringList out;
    for (int i = 0; doc.page(i); ++i)
        out << pageTexts(doc, i);
    return out;
}

// The text printed at a position of the page (mm from the band's page corner, after the margin).
std::optional<QString> textAt(Document &doc, int page, double left, double top, double tol = 0.02)
{
    const Page *p = doc.page(page);
    if (!p)
        return std::nullopt;
    for (const TextRun &r : p->texts)
        if (std::abs(r.xMm() - kMargin - left) < tol && std::abs(r.yMm() - top) < tol)
            return p->text(r);
    return std::nullopt;
}

std::optional<TextRun> find(Document &doc, int page, const QString &s, int nth = 0)
{
    const Page *p = doc.page(page);
    if (!p)
        return std::nullopt;
    for (const TextRun &r : p->texts)
        if (p->text(r) == s && nth-- == 0)
            return r;
    return std::nullopt;
}

// The texts of the band that starts with `first` up to (not including) `stop`.
QStringList between(const QStringList &t, const QString &first, const QString &stop, int from = 0)
{
    const qsizetype a = t.indexOf(first, from);
    if (a < 0)
        return {};
    const qsizetype b = t.indexOf(stop, a + 1);
    return t.mid(a, b < 0 ? -1 : b - a);
}

struct LayoutsTest : ::testing::Test {
    void SetUp() override
    {
        saved = platform::formatSettings();
        platform::setFormatSettings(platform::FormatSettings::ptBR());
        layouts.ppRelatorioAnalitico.clock = [] { return platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(9, 30, 0); };
        layouts.ppRelatorioSintetico.clock = layouts.ppRelatorioAnalitico.clock;
    }
    void TearDown() override { platform::setFormatSettings(saved); }

    static QImage logo()
    {
        QImage im(120, 40, QImage::Format_RGB32);
        im.fill(Qt::darkBlue);
        return im;
    }

    platform::FormatSettings saved;
    int logoCalls = 0;
    stock::StockLayouts layouts{[this] { ++logoCalls; return logo(); }};
};

} // namespace

TEST_F(LayoutsTest, HeadersShowTheChosenLineAndProductOrAll)
{
    struct Case {
        const char *name;
        Headers h;
        bool synthetic;
    };
    Headers chosen;
    chosen.line = QStringLiteral("12 - BOVINOS");
    chosen.product = QStringLiteral("345 - PICANHA");
    const Case cases[] = {{"analytical, all", {}, false},
                          {"analytical, chosen", chosen, false},
                          {"synthetic, all", {}, true},
                          {"synthetic, chosen", chosen, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = c.synthetic
            ? layouts.ppRelatorioSintetico.run(syntheticRows({{12, "345", {{1, 10, 1, 3}, {}, {}}}}, c.h))
            : layouts.ppRelatorioAnalitico.run(analyticalRows({{12, "BOVINOS", "345", "PICANHA", 10}}, c.h));
        const double top = kMargin;
        EXPECT_EQ(textAt(*doc, 0, 11.377, top + 18.521), c.h.company);
        EXPECT_EQ(textAt(*doc, 0, 11.377, top + 22.225), c.h.line);
        EXPECT_EQ(textAt(*doc, 0, 11.377, top + 25.665), c.h.product);
        EXPECT_EQ(textAt(*doc, 0, c.synthetic ? 11.377 : 11.113, top + 29.104), c.h.period);
        // Captions end at the right of their boxes.
        for (auto [caption, left, width, y] : {std::tuple{"Linha:", 4.233, 6.615, 21.96},
                                               std::tuple{"Produto:", 1.588, 9.26, 25.4},
                                               std::tuple{"Período:", 1.662, 9.186, 28.84}}) {
            const auto r = find(*doc, 0, QString::fromUtf8(caption));
            ASSERT_TRUE(r) << caption;
            EXPECT_NEAR(r->xMm() + doc->widthMm(*doc->page(0), *r), kMargin + left + width, 0.03) << caption;
            EXPECT_NEAR(r->yMm(), top + y, 0.01) << caption;
        }
        const auto title = find(*doc, 0, c.synthetic ? QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção (Sintético)")
                                                     : QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção (Analítico)"));
        ASSERT_TRUE(title);
        const Font &f = doc->font(title->font);
        EXPECT_EQ(f.pointSize, 12);
        EXPECT_TRUE(f.bold);
        EXPECT_EQ(f.family, QStringLiteral("Arial"));
        EXPECT_EQ(doc->face(title->font).family(), resolveFamily(QStringLiteral("Arial")));
        EXPECT_NEAR(title->xMm() + doc->widthMm(*doc->page(0), *title), kMargin + (c.synthetic ? 66.887 + 128.651 : 67.014 + 128.524), 0.03);
    }
}

TEST_F(LayoutsTest, AnalyticalGroupsByDescriptionsWithTotalsPerProductLineAndReport)
{
    // Two product codes share one description within line 1: one group.
    auto doc = layouts.ppRelatorioAnalitico.run(analyticalRows({
        {1, "BOVINOS", "10", "PICANHA", 400.1, 2, 1},
        {1, "BOVINOS", "11", "PICANHA", 434.2, 3, 2},
        {1, "BOVINOS", "10", "PICANHA", 400.2, 4, 3},
        {1, "BOVINOS", "12", "FRALDINHA", 5, 1, 1},
        {2, "SUINOS", "20", "LOMBO", 7.25, 1, 1},
    }));
    const QStringList t = allTexts(*doc);
    EXPECT_EQ(t.count(QStringLiteral("Total Produto")), 3);
    EXPECT_EQ(t.count(QStringLiteral("Total Linha")), 2);
    EXPECT_EQ(between(t, QStringLiteral("Total Produto"), QStringLiteral("12")),
              (QStringList{"Total Produto", "3", "1.234,500", "9"}));
    EXPECT_EQ(between(t, QStringLiteral("Total Linha"), QStringLiteral("2")),
              (QStringList{"Total Linha", "4", "1.239,500", "10"}));
    EXPECT_EQ(between(t, QStringLiteral("Total Linha"), QStringLiteral("Total Geral"), int(t.indexOf(QStringLiteral("LOMBO")))),
              (QStringList{"Total Linha", "1", "7,250", "1"}));
    EXPECT_EQ(between(t, QStringLiteral("Total Geral"), QStringLiteral("ORVEX - Sistemas Corporativos")),
              (QStringList{"Total Geral", "5", "1.246,750", "11"}));
    // A detail row: box, pallet, boxes, weight, pieces, date, days.
    EXPECT_EQ(between(t, QStringLiteral("1001"), QStringLiteral("1002")),
              (QStringList{"1001", "77", "1", "400,100", "2", "01/12/2026", "14"}));
}

TEST_F(LayoutsTest, AnalyticalElementsSitWhereTheLayoutPutsThem)
{
    auto doc = layouts.ppRelatorioAnalitico.run(analyticalRows({{1, "BOVINOS", "10", "PICANHA", 1234.5}}));
    // Page header 32.544, line header 5.556, product header 8.996, detail 3.969, product footer 3.704.
    const double g1 = kMargin + 32.544, g2 = g1 + 5.556, det = g2 + 8.996, f2 = det + 3.969;
    struct Case {
        const char *text;
        double left, width, top;
        Align align;
        double pt;
        bool bold, italic;
    };
    const Case cases[] = {
        {"1", 0.794, 6.35, g1 + 0.794, Align::Right, 9, true, false},
        {"-", 7.408, 1.058, g1 + 0.794, Align::Center, 9, false, false},
        {"BOVINOS", 8.467, 60.854, g1 + 0.794, Align::Left, 9, true, false},
        {"10", 0, 17.992, g2 + 0.529, Align::Right, 8, false, true},
        {"PICANHA", 19.315, 66.94, g2 + 0.529, Align::Left, 8, false, true},
        {"Núm. Caixa", 13.229, 13.494, g2 + 5.292, Align::Left, 7, true, false},
        {"Qtde Dias", 129.382, 11.642, g2 + 5.292, Align::Left, 7, true, false},
        {"1001", 3.175, 23.548, det, Align::Right, 7, false, false},
        {"01/12/2026", 110.331, 17.198, det, Align::Left, 7, false, false},
        {"Total Produto", 0.265, 15.875, f2 + 0.794, Align::Left, 7, true, false},
        {"ORVEX - Sistemas Corporativos", 0.265, 40.259, 297 - kMargin - 4.233 + 0.529, Align::Left, 8, false, false},
        {"ORVEX_USER", 64.558, 36.777, 297 - kMargin - 4.233 + 0.529, Align::Left, 8, false, false},
        {"15/12/2026 09:30:00", 154.252, 29.104, 297 - kMargin - 4.233 + 0.529, Align::Left, 8, false, false},
        {"Pagina", 184.68, 8.467, 297 - kMargin - 4.233 + 0.529, Align::Left, 8, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = find(*doc, 0, QString::fromUtf8(c.text));
        ASSERT_TRUE(r);
        const double left = kMargin + c.left;
        const double x = c.align == Align::Left ? r->xMm()
            : c.align == Align::Right           ? r->xMm() + doc->widthMm(*doc->page(0), *r) - c.width
                                                : r->xMm() + doc->widthMm(*doc->page(0), *r) / 2 - c.width / 2;
        EXPECT_NEAR(x, left, 0.03);
        EXPECT_NEAR(r->yMm(), c.top, 0.02);
        const Font &f = doc->font(r->font);
        EXPECT_EQ(f.pointSize, c.pt);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
    }
    // The grey line band and the rules.
    const Page *p = doc->page(0);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->boxes.size(), 2u); // the grey line band, then the footer rule
    const BoxItem &grey = p->boxes[0];
    EXPECT_EQ(grey.fill, qRgb(0xEE, 0xEE, 0xEE));
    EXPECT_TRUE(grey.filled);
    EXPECT_EQ(grey.penPt, 0);
    EXPECT_NEAR(grey.rect.height(), 5.556, 1e-3);
    EXPECT_NEAR(grey.rect.width(), 197.644, 1e-3);
    // Under the page header, two in the product header, above each of the three totals.
    ASSERT_EQ(p->lines.size(), 6u);
    EXPECT_NEAR(p->lines[0].y1, kMargin + 32.015 + 0.75 * 25.4 / 72 / 2, 1e-3);
    EXPECT_NEAR(p->lines[0].x2 - p->lines[0].x1, 197.38, 1e-3);
    for (const LineItem &l : p->lines)
        EXPECT_FLOAT_EQ(l.widthPt, 0.75f);
}

TEST_F(LayoutsTest, SyntheticSlotsBlankWhenEmptyWithZeroDaysAndTotalsOverBothRows)
{
    // A product with four print dates comes as two rows: dates 1 and 3, then 2 and 4.
    auto doc = layouts.ppRelatorioSintetico.run(syntheticRows({
        {5, "100", {{1, 100.5, 3, 14}, {3, 200, 2, 12}, {}}},
        {5, "100", {{2, 50, 1, 13}, {4, 25.25, 4, 11}, {}}},
        {5, "200", {{7, 1000, 10, 8}, {}, {}}},
    }));
    const QStringList t = allTexts(*doc);
    const QString days = QStringLiteral("Dias");
    // The first row: two slots filled, the third blank but for its 0 days.
    const qsizetype first = t.indexOf(QStringLiteral("01/12/2026"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(t.mid(first, 9), (QStringList{"01/12/2026", "100,500", "3", "14", "03/12/2026", "200,000", "2", "12", "0"}));
    const qsizetype second = t.indexOf(QStringLiteral("02/12/2026"));
    EXPECT_EQ(t.mid(second, 9), (QStringList{"02/12/2026", "50,000", "1", "13", "04/12/2026", "25,250", "4", "11", "0"}));
    // The third product row: slots two and three empty.
    const qsizetype third = t.indexOf(QStringLiteral("07/12/2026"));
    EXPECT_EQ(t.mid(third, 6), (QStringList{"07/12/2026", "1.000,000", "10", "8", "0", "0"}));
    // The empty slot prints its 0 days where the days column is.
    const auto zero = find(*doc, 0, QStringLiteral("0"));
    ASSERT_TRUE(zero);
    EXPECT_NEAR(zero->xMm() + doc->widthMm(*doc->page(0), *zero), kMargin + 182.563 + 11.377, 0.03);

    EXPECT_EQ(between(t, QStringLiteral("Total Produto"), QStringLiteral("200")),
              (QStringList{"Total Produto", "375,750", "Total Caixas", "10"}));
    EXPECT_EQ(between(t, QStringLiteral("Total Linha"), QStringLiteral("Total Geral")),
              (QStringList{"Total Linha", "1.375,750", "Total Caixas", "20"}));
    EXPECT_EQ(between(t, QStringLiteral("Total Geral"), QStringLiteral("ORVEX - Sistemas Corporativos")),
              (QStringList{"Total Geral", "1.375,750", "Total Caixas", "20"}));
    EXPECT_EQ(t.count(days), 6); // column titles of two products
}

TEST_F(LayoutsTest, SyntheticProductGroupIsKeptTogetherOnOnePage)
{
    // Products of 10 rows: header 10.319 + 10 x 2.91 + footer 5.821 = 45.24 mm.
    std::vector<SynRow> rows;
    for (int p = 0; p < 12; ++p)
        for (int i = 0; i < 10; ++i)
            rows.push_back({1, "", {{1 + i, 1, 1, 1}, {}, {}}});
    std::vector<std::string> codes;
    for (int p = 0; p < 12; ++p)
        codes.push_back(std::to_string(100 + p));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].product = codes[i / 10].c_str();
    auto doc = layouts.ppRelatorioSintetico.run(syntheticRows(rows));
    ASSERT_GE(doc->pageCount(), 3);
    int headers = 0;
    for (int pg = 0; doc->page(pg); ++pg) {
        const QStringList t = pageTexts(*doc, pg);
        // Every product that starts on a page ends on it.
        for (const std::string &c : codes) {
            const QString code = QString::fromStdString(c);
            if (t.contains(code)) {
                ++headers;
                const qsizetype at = t.indexOf(code);
                EXPECT_GE(t.indexOf(QStringLiteral("Total Produto"), at), 0) << "product " << c << " page " << pg;
            }
        }
    }
    EXPECT_EQ(headers, 12);
}

TEST_F(LayoutsTest, PageFooterNumbersThePagesAndShowsTheUser)
{
    std::vector<Label> labels;
    for (int i = 0; i < 150; ++i)
        labels.push_back({1, "BOVINOS", "10", "PICANHA", 1.5});
    auto doc = layouts.ppRelatorioAnalitico.run(analyticalRows(labels));
    const int pages = doc->pageCount();
    ASSERT_EQ(pages, 3);
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE(i);
        const Page *p = doc->page(i);
        const TextRun &num = p->texts.back();
        EXPECT_EQ(p->text(num), QString::number(i + 1));
        EXPECT_NEAR(num.xMm() + doc->widthMm(*p, num), kMargin + 194.205 + 1.588, 0.03);
        EXPECT_TRUE(find(*doc, i, kUser));
        EXPECT_TRUE(find(*doc, i, QStringLiteral("Pagina")));
    }
}

TEST_F(LayoutsTest, LogoLoadsOncePerReportAndPrintsOncePerPageFromOneImage)
{
    std::vector<Label> labels(150, {1, "BOVINOS", "10", "PICANHA", 1.5});
    auto a1 = layouts.ppRelatorioAnalitico.run(analyticalRows(labels));
    auto a2 = layouts.ppRelatorioAnalitico.run(analyticalRows(labels));
    EXPECT_EQ(logoCalls, 1);
    auto s1 = layouts.ppRelatorioSintetico.run(syntheticRows({{1, "10", {{1, 1, 1, 1}, {}, {}}}}));
    EXPECT_EQ(logoCalls, 2);
    EXPECT_EQ(layouts.ppImage1->tag, 1);
    ASSERT_EQ(a2->pageCount(), 3);
    EXPECT_EQ(a2->imageCount(), 1);
    for (int i = 0; i < 3; ++i) {
        const Page *p = a2->page(i);
        ASSERT_EQ(p->images.size(), 1u);
        EXPECT_EQ(p->images[0].image, 0u);
        EXPECT_NEAR(p->images[0].rect.x(), kMargin + 1.058, 1e-6);
        EXPECT_NEAR(p->images[0].rect.y(), kMargin + 0.529, 1e-6);
        EXPECT_NEAR(p->images[0].rect.width(), 47.889, 1e-6);
        EXPECT_NEAR(p->images[0].rect.height(), 16.139, 1e-6);
    }
    EXPECT_EQ(a2->image(0).size(), QSize(120, 40));
}

TEST_F(LayoutsTest, LogoFailuresAndHiddenImagesLeaveThePictureEmpty)
{
    struct Case {
        const char *name;
        bool visible;
        int tag;
        stock::LogoLoader loader;
        int expectTag;
    };
    int calls = 0;
    const Case cases[] = {
        {"failure ignored", true, 0, [&]() -> QImage { ++calls; throw std::runtime_error("no logo"); }, 1},
        {"no logo", true, 0, [&] { ++calls; return QImage(); }, 1},
        {"hidden image", false, 0, [&] { ++calls; return logo(); }, 0},
        {"already loaded", true, 1, [&] { ++calls; return logo(); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageSlot slot;
        slot.visible = c.visible;
        slot.tag = c.tag;
        EXPECT_NO_THROW(stock::loadLogo(slot, c.loader));
        EXPECT_TRUE(slot.picture.isNull());
        EXPECT_EQ(slot.tag, c.expectTag);
    }
    EXPECT_EQ(calls, 2);
    // A report whose logo failed prints without an image.
    stock::StockLayouts failing([]() -> QImage { throw std::runtime_error("x"); });
    auto doc = failing.ppRelatorioAnalitico.run(analyticalRows({{1, "BOVINOS", "10", "PICANHA", 1}}));
    EXPECT_TRUE(doc->page(0)->images.empty());
}
