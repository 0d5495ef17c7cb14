/*
 * Builds the analytical and synthetic stock layouts as bands of positioned texts, fields, sums,
 * lines, boxes and an image, and derives from a finished layout the columns an export prints.
 * printedColumns walks the group headers outermost first, then the detail, pairing each detail
 * field with the title text that overlaps it most in the innermost group header. StockLayouts
 * creates the two image slots first, builds each layout around its slot, and hooks each report's
 * before-print to loadLogo, which fills a slot at most once through the shared loader.
 */
#include "reports/stock/stock_layouts.h"

#include <QHash>
#include <algorithm>

namespace stock {

using report::Align;
using report::Font;
using report::Rect;

namespace {

const QRgb kLightGrey = qRgb(0xEE, 0xEE, 0xEE); // 15658734
const QString kAnalyticalTitle = QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção (Analítico)");
const QString kSyntheticTitle = QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção (Sintético)");
// Each mask has a positive section and, after the semicolon, a negative one; the weight keeps
// three decimals with digit grouping, the boxes none.
const QString kWeightMask = QStringLiteral("#,0.000;-#,0.000");
const QString kBoxesMask = QStringLiteral("#,0;-#,0");

Font arial(double pt, bool bold = false, bool italic = false)
{
    return Font::arial(pt, bold, italic);
}

// The page footer both layouts share but for the positions of the user and date.
void pageFooter(report::Band &b, double userLeft, double userWidth, double dateLeft, double pageLabelLeft)
{
    // The band height is fixed here, so callers only choose where the user field, the print date
    // and the page label go; the page number keeps one right-aligned spot in both layouts.
    b.height = 4.233;
    // A thin box with the default outline and white fill, drawn as a rule.
    b.box({0.265, 0, 197.115, 0.265}, true, qRgb(255, 255, 255), 0.75);
    b.text(QStringLiteral("ORVEX - Sistemas Corporativos"), {0.265, 0.529, 40.259}, arial(8));
    b.field(QStringLiteral("USUARIO"), {userLeft, 0.529, userWidth}, arial(8));
    b.system(report::SystemKind::PrintDateTime, {dateLeft, 0.529, 29.104}, arial(8));
    b.text(QStringLiteral("Pagina"), {pageLabelLeft, 0.529, 8.467}, arial(8));
    b.system(report::SystemKind::PageNumber, {194.205, 0.529, 1.588}, arial(8), Align::Right);
}

// Logo and the parameter lines of the page header.
void headerParameters(report::Band &b, std::shared_ptr<report::ImageSlot> logo, const QString &logoName,
                      Align companyAlign, double fieldWidth, double periodLeft)
{
    // The slot is the shared object StockLayouts also keeps, so when loadLogo fills it later, this
    // element prints the new picture without the layout being rebuilt.
    b.image(std::move(logo), {1.058, 0.529, 47.889, 16.139}).named(logoName);
    b.text(QStringLiteral("Empresa:"), {0.265, 18.521, 10.583}, arial(7), companyAlign);
    // These fields read P_ columns of the row; for a run without rows, the runner turns them into
    // fixed texts for that run only. All four share one width, and only the period's left edge
    // differs between the layouts.
    b.field(QStringLiteral("P_CODIGO_EMPRESA"), {11.377, 18.521, fieldWidth}, arial(7));
    b.text(QStringLiteral("Linha:"), {4.233, 21.96, 6.615}, arial(7), Align::Right);
    b.field(QStringLiteral("P_SEQUENCIAL_LINHA"), {11.377, 22.225, fieldWidth}, arial(7));
    b.text(QStringLiteral("Produto:"), {1.588, 25.4, 9.26}, arial(7), Align::Right);
    b.field(QStringLiteral("P_CODIGO_PRODUTO"), {11.377, 25.665, fieldWidth}, arial(7));
    b.text(QStringLiteral("Período:"), {1.662, 28.84, 9.186}, arial(7), Align::Right);
    b.field(QStringLiteral("P_PERIODO"), {periodLeft, 29.104, fieldWidth}, arial(7));
}

// "Total ..." lines of the analytical layout: boxes, weight and pieces.
void analyticalTotals(report::Band &b, double top, const QString &group)
{
    // The sums' right edges line up with the detail fields of the same columns. QTDE_CAIXAS in the
    // detail spans 55.033 + 12.7 = 67.733, and its sum spans 50.536 + 17.198 = 67.734, so
    // right-aligned totals sit under their figures.
    const Font bold = arial(7, true);
    b.sum(QStringLiteral("QTDE_CAIXAS"), {50.536, top, 17.198}, bold, Align::Right, group);
    b.sum(QStringLiteral("QTDE_PESO"), {68.792, top, 17.198}, bold, Align::Right, group).format(kWeightMask);
    b.sum(QStringLiteral("QTDE_PECAS"), {87.048, top, 17.198}, bold, Align::Right, group);
}

} // namespace

report::Layout analyticalLayout(std::shared_ptr<report::ImageSlot> ppImage1)
{
    report::Layout l;
    l.name = QStringLiteral("ppRelatorioAnalitico");

    report::Band &ph = l.pageHeader;
    ph.height = 32.544;
    // The company label here is right-aligned and the period starts at 11.113; the synthetic
    // layout uses Left and 11.377.
    headerParameters(ph, std::move(ppImage1), QStringLiteral("ppImage1"), Align::Right, 109.802, 11.113);
    ph.text(kAnalyticalTitle, {67.014, 10.848, 128.524}, arial(12, true), Align::Right);
    ph.line({0, 32.015, 197.38, 0.265});

    // Added first, so this is the outer group: printedColumns lists its header fields before the
    // product group's.
    report::Group &g1 = l.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("DESCRICAO_LINHA"));
    g1.header.height = 5.556;
    g1.header.box({0, 0, 197.644, 5.556}, true, kLightGrey, 0);
    g1.header.field(QStringLiteral("LINHA"), {0.794, 0.794, 6.35}, arial(9, true), Align::Right);
    g1.header.text(QStringLiteral("-"), {7.408, 0.794, 1.058}, arial(9), Align::Center);
    g1.header.field(QStringLiteral("DESCRICAO_LINHA"), {8.467, 0.794, 60.854}, arial(9, true));

    // The last group added is the innermost one, and its header is where printedColumns looks for
    // detail column titles. Moving a title text or a detail field therefore changes the export
    // headings as well as the print.
    report::Group &g2 = l.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("DESCRICAO"));
    report::Band &h2 = g2.header;
    h2.height = 8.996;
    h2.field(QStringLiteral("PRODUTO"), {0, 0.529, 17.992}, arial(8, false, true), Align::Right);
    h2.field(QStringLiteral("DESCRICAO"), {19.315, 0.529, 66.94}, arial(8, false, true));
    h2.line({0.265, 4.498, 197.38, 0.265});
    const Font title = arial(7, true);
    h2.text(QStringLiteral("Núm. Caixa"), {13.229, 5.292, 13.494}, title);
    h2.text(QStringLiteral("Pallet"), {42.598, 5.292, 6.615}, title);
    h2.text(QStringLiteral("Qtde Caixas"), {53.446, 5.292, 14.288}, title);
    h2.text(QStringLiteral("Peso"), {80.169, 5.292, 5.821}, title);
    h2.text(QStringLiteral("Qtde Peças"), {91.017, 5.292, 13.229}, title);
    h2.text(QStringLiteral("Dt. Fabricação"), {110.067, 5.292, 17.463}, title);
    h2.text(QStringLiteral("Qtde Dias"), {129.382, 5.292, 11.642}, title);
    h2.line({0.265, 8.731, 197.38, 0.265});

    // Each detail field lies under its title in h2. NUMERO_CAIXA spans 3.175 to 26.723 and shares
    // 13.494 with "Núm. Caixa" (13.229 to 26.723); no other title overlaps it, so the export heads
    // it "Núm. Caixa".
    report::Band &d = l.detail;
    d.height = 3.969;
    d.field(QStringLiteral("NUMERO_CAIXA"), {3.175, 0, 23.548}, arial(7), Align::Right);
    d.field(QStringLiteral("PALLET"), {30.956, 0, 18.256}, arial(7), Align::Right);
    d.field(QStringLiteral("QTDE_CAIXAS"), {55.033, 0, 12.7}, arial(7), Align::Right);
    d.field(QStringLiteral("QTDE_PESO"), {73.29, 0, 12.7}, arial(7), Align::Right).format(kWeightMask);
    d.field(QStringLiteral("QTDE_PECAS"), {91.546, 0, 12.7}, arial(7), Align::Right);
    d.field(QStringLiteral("DATA_FABRICACAO"), {110.331, 0, 17.198}, arial(7));
    d.field(QStringLiteral("QTDE_DIAS"), {132.292, 0, 8.731}, arial(7), Align::Right);

    g2.footer.height = 3.704;
    g2.footer.line({0, 0, 197.3, 1.588});
    g2.footer.text(QStringLiteral("Total Produto"), {0.265, 0.794, 15.875}, arial(7, true));
    // The product group's name ties these totals to that group; the line footer below passes its
    // own group's name.
    analyticalTotals(g2.footer, 0.794, g2.name);

    g1.footer.height = 3.704;
    g1.footer.line({0, 0, 197.3, 1.058});
    g1.footer.text(QStringLiteral("Total Linha"), {0.265, 0.794, 12.965}, arial(7, true));
    analyticalTotals(g1.footer, 0.794, g1.name);

    l.summary.height = 3.44;
    l.summary.line({0, 0, 197.3, 0.529});
    l.summary.text(QStringLiteral("Total Geral"), {0.265, 0.529, 12.7}, arial(7, true));
    // No group name here, unlike the two footers above.
    analyticalTotals(l.summary, 0.529, {});

    pageFooter(l.pageFooter, 64.558, 36.777, 154.252, 184.68);
    return l;
}

// The groups follow CODIGO_LINHA and then CODIGO_PRODUTO. Each detail row holds three blocks side
// by side, whose fields carry the suffixes _1 to _3.
report::Layout syntheticLayout(std::shared_ptr<report::ImageSlot> ppImage2)
{
    report::Layout l;
    l.name = QStringLiteral("ppRelatorioSintetico");

    report::Band &ph = l.pageHeader;
    ph.height = 34.66;
    headerParameters(ph, std::move(ppImage2), QStringLiteral("ppImage2"), Align::Left, 100.542, 11.377);
    ph.text(kSyntheticTitle, {66.887, 10.848, 128.651}, arial(12, true), Align::Right);

    // The outer group, since it is added first.
    report::Group &g3 = l.addGroup(QStringLiteral("ppGroup3"), QStringLiteral("CODIGO_LINHA"));
    g3.header.height = 5.556;
    g3.header.box({0, 0, 197.3, 5.556}, true, kLightGrey, 0);
    g3.header.field(QStringLiteral("CODIGO_LINHA"), {0.265, 0.794, 10.054}, arial(9, true), Align::Right);
    g3.header.text(QStringLiteral("-"), {10.319, 0.794, 1.058}, arial(9), Align::Center);
    g3.header.field(QStringLiteral("DESCRICAO_LINHA"), {11.642, 0.794, 98.69}, arial(9, true));

    report::Group &g4 = l.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("CODIGO_PRODUTO"));
    g4.keepTogether = true;
    report::Band &h4 = g4.header;
    h4.height = 10.319;
    h4.field(QStringLiteral("CODIGO_PRODUTO"), {2.117, 0.529, 16.404}, arial(8, true, true), Align::Right);
    h4.field(QStringLiteral("DESCRICAO_PRODUTO"), {19.844, 0.529, 84.138}, arial(8, true, true));
    // Column titles of the three blocks, 65.067 / 65.617 mm apart as placed.
    const double blocks[3][4] = {{2.117, 28.183, 39.295, 57.562},
                                 {67.204, 93.271, 104.383, 122.65},
                                 {132.821, 158.888, 170, 188.267}};
    // Each block gets the same four titles at its own left edges, one row of titles across the
    // page.
    for (const auto &b : blocks) {
        h4.text(QStringLiteral("Dt.Produção"), {b[0], 6.35, 15.748}, arial(8));
        h4.text(QStringLiteral("Peso"), {b[1], 6.35, 6.477}, arial(8), Align::Right);
        h4.text(QStringLiteral("Qtde Cxs"), {b[2], 6.35, 11.769}, arial(8), Align::Right);
        h4.text(QStringLiteral("Dias"), {b[3], 6.35, 5.673}, arial(8), Align::Right);
    }

    report::Band &d = l.detail;
    d.height = 2.91;
    // Each cell lies under its block's titles. DATA_1 spans 4.498 to 19.05 and overlaps only the
    // first "Dt.Produção" (2.117 to 17.865); printedColumns then numbers the three repeats
    // "Dt.Produção 1" to "3".
    const double cells[3][4] = {{4.498, 19.579, 39.688, 51.858},
                                {69.586, 84.667, 104.775, 116.946},
                                {135.202, 150.284, 170.392, 182.563}};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        const auto &s = cells[i];
        // In each block, QTDE_DIAS_n is the only field without blankZero.
        d.field(QStringLiteral("DATA_") + n, {s[0], 0, 14.552}, arial(7), Align::Right).blankZero();
        d.field(QStringLiteral("PESO_") + n, {s[1], 0, 15.081}, arial(7), Align::Right).format(kWeightMask).blankZero();
        d.field(QStringLiteral("CAIXAS_") + n, {s[2], 0, 11.377}, arial(7), Align::Right).blankZero();
        d.field(QStringLiteral("QTDE_DIAS_") + n, {s[3], 0, 11.377}, arial(7), Align::Right);
    }

    g4.footer.height = 5.821;
    g4.footer.text(QStringLiteral("Total Produto"), {0, 1.058, 14.817}, arial(7));
    g4.footer.line({0, 1.058, 197.3, 1.588});
    // The sums read TOTAL_PESO and TOTAL_CAIXAS, not the PESO_n and CAIXAS_n the detail prints, so
    // the synthetic rows must carry those totals as columns of their own.
    g4.footer.sum(QStringLiteral("TOTAL_PESO"), {25.929, 1.058, 16.669}, arial(7), Align::Right, g4.name).format(kWeightMask);
    g4.footer.text(QStringLiteral("Total Caixas"), {73.025, 1.058, 13.589}, arial(7));
    // The boxes total is left-aligned with the whole-number mask, while the weight is
    // right-aligned with three decimals.
    g4.footer.sum(QStringLiteral("TOTAL_CAIXAS"), {88.106, 1.058, 12.7}, arial(7), Align::Left, g4.name).format(kBoxesMask);

    g3.footer.height = 3.969;
    g3.footer.text(QStringLiteral("Total Linha"), {0, 1.058, 12.171}, arial(7));
    g3.footer.line({0, 1.058, 197.3, 1.588});
    g3.footer.sum(QStringLiteral("TOTAL_PESO"), {25.929, 1.058, 16.669}, arial(7), Align::Right, g3.name).format(kWeightMask);
    g3.footer.text(QStringLiteral("Total Caixas"), {73.025, 1.058, 13.494}, arial(7));
    g3.footer.sum(QStringLiteral("TOTAL_CAIXAS"), {88.106, 1.058, 12.7}, arial(7), Align::Left, g3.name).format(kBoxesMask);

    report::Band &s = l.summary;
    s.height = 3.175;
    s.line({0, 0.265, 197.3, 1.588});
    s.text(QStringLiteral("Total Geral"), {0.265, 0.265, 12.7}, arial(7, true));
    // The summary's sums pass no group, unlike the group footers.
    s.sum(QStringLiteral("TOTAL_PESO"), {25.929, 0.265, 16.669}, arial(7, true), Align::Right).format(kWeightMask);
    s.text(QStringLiteral("Total Caixas"), {72.231, 0.265, 14.288}, arial(7, true));
    s.sum(QStringLiteral("TOTAL_CAIXAS"), {88.106, 0.265, 12.7}, arial(7, true), Align::Left).format(kBoxesMask);

    pageFooter(l.pageFooter, 71.438, 31.221, 152.665, 183.092);
    return l;
}

namespace {

// The groups' fields have no column titles: the page header names them
// ("Linha:", "Produto:"), code and description together.
QString groupFieldHeading(const QString &field)
{
    // Names match ignoring case. A field that is not listed keeps its own name as its heading.
    static const std::pair<const char *, const char *> headings[] = {
        {"LINHA", "Linha"},
        {"CODIGO_LINHA", "Linha"},
        {"DESCRICAO_LINHA", "Descrição da Linha"},
        {"PRODUTO", "Produto"},
        {"CODIGO_PRODUTO", "Produto"},
        {"DESCRICAO", "Descrição do Produto"},
        {"DESCRICAO_PRODUTO", "Descrição do Produto"},
    };
    for (const auto &[name, heading] : headings)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(heading);
    return field;
}

// Keeps only Field elements, ordered by left edge. stable_sort keeps band order for fields that
// share a left edge.
std::vector<const report::Element *> fieldsLeftToRight(const report::Band &band)
{
    std::vector<const report::Element *> fields;
    for (const report::Element &e : band.elements)
        if (e.kind == report::ElementKind::Field)
            fields.push_back(&e);
    std::stable_sort(fields.begin(), fields.end(),
                     [](const report::Element *a, const report::Element *b) { return a->rect.left < b->rect.left; });
    return fields;
}

// The result is zero or negative when the two rects do not overlap across; {0, width 10} and {8,
// width 5} give min(10, 13) - max(0, 8) = 2.
double sharedWidth(const report::Rect &a, const report::Rect &b)
{
    return std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
}

} // namespace

std::vector<PrintedColumn> printedColumns(const report::Layout &layout)
{
    std::vector<PrintedColumn> out;
    for (const report::Group &g : layout.groups)
        for (const report::Element *e : fieldsLeftToRight(g.header))
            out.push_back({e->field, groupFieldHeading(e->field), e->blankWhenZero});
    // With no groups, the page header supplies the titles.
    const report::Band &titles = layout.groups.empty() ? layout.pageHeader : layout.groups.back().header;
    for (const report::Element *e : fieldsLeftToRight(layout.detail)) {
        const report::Element *title = nullptr;
        // Only overlapping Text elements count, and the widest overlap wins. On a tie, the title
        // met first in band order stays, because the comparison is strict.
        for (const report::Element &t : titles.elements)
            if (t.kind == report::ElementKind::Text && sharedWidth(t.rect, e->rect) > 0
                && (!title || sharedWidth(t.rect, e->rect) > sharedWidth(title->rect, e->rect)))
                title = &t;
        // A detail field with no overlapping title is headed by its field name.
        out.push_back({e->field, title ? title->text : e->field, e->blankWhenZero});
    }
    // Two passes: the first counts every heading, group ones included; the second numbers only the
    // repeated ones, in the order met. Three "Peso" become "Peso 1", "Peso 2" and "Peso 3", while
    // a heading used once stays as it is.
    QHash<QString, int> uses, seen;
    for (const PrintedColumn &c : out)
        ++uses[c.heading];
    for (PrintedColumn &c : out)
        if (uses.value(c.heading) > 1)
            c.heading += QStringLiteral(" %1").arg(++seen[c.heading]);
    return out;
}

void loadLogo(report::ImageSlot &image, const LogoLoader &loader)
{
    // A tag other than 0 means a load was already tried, whatever its outcome.
    if (!image.visible || image.tag != 0)
        return;
    // The tag is set before loading, so an empty or failed load is never retried for this slot.
    image.tag = 1;
    // The picture is cleared first, so with no loader, or one that throws, the slot ends with a
    // null image.
    image.picture = QImage();
    if (!loader)
        return;
    try {
        // copy() gives the slot image data of its own, apart from the loader's result.
        image.picture = loader().copy();
    } catch (...) {
        // A missing logo is no reason to stop the report.
        image.picture = QImage();
    }
}

// Members are built in declaration order, so the slots exist before the layouts are built around
// them; m_logo comes last but is read only when a hook runs.
StockLayouts::StockLayouts(LogoLoader logo)
    : ppImage1(std::make_shared<report::ImageSlot>()), ppImage2(std::make_shared<report::ImageSlot>()),
      ppRelatorioAnalitico(analyticalLayout(ppImage1)), ppRelatorioSintetico(syntheticLayout(ppImage2)),
      m_logo(std::move(logo))
{
    ppRelatorioAnalitico.beforePrint = [this](report::Report &) { ppRelatorioAnaliticoBeforePrint(); };
    ppRelatorioSintetico.beforePrint = [this](report::Report &) { ppRelatorioSinteticoBeforePrint(); };
}

// The runner also calls this directly before the rows open; the tag that loadLogo sets turns the
// report's own hook into a no-op.
void StockLayouts::ppRelatorioAnaliticoBeforePrint()
{
    loadLogo(*ppImage1, m_logo);
}

void StockLayouts::ppRelatorioSinteticoBeforePrint()
{
    loadLogo(*ppImage2, m_logo);
}

} // namespace stock
