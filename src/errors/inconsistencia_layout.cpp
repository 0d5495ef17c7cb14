/*
 * Builds the printed layout of the inconsistency list as a fresh value on each call. Page size and
 * margins are set first, then three bands: a page header with the title, three rules, the company
 * and period labels left empty to be filled by name, and six column captions; a detail band with
 * one field per query column and a memo for the error text; and a page footer with a rule, a fixed
 * caption, the print date and the page number. Every rule shares kRuleWidth, so the header, footer
 * and rightmost footer box all end at the same x.
 */
#include "errors/inconsistencia_layout.h"

namespace errors {

namespace {
// The rules run across 202.142 mm, a little into the right margin, as the
// printed form has always had them.
constexpr double kRuleWidth = 202.142;
} // namespace

report::Layout inconsistencyLayout()
{
    using report::Align;
    using report::Font;
    using report::Rect;

    report::Layout l;
    l.name = QStringLiteral("Relatorio");
    l.documentName = QStringLiteral("Relação Inconsistências Contabilização");
    l.page.width = 210.079;
    l.page.height = 296.863;
    l.page.marginTop = 6.35;
    l.page.marginLeft = 6.35;
    l.page.marginRight = 6.35;
    l.page.marginBottom = 19.05;
    l.printerName = QStringLiteral("Default");

    const Font italic9 = Font::arial(9, false, true);
    const Font plain8 = Font::arial(8);
    const Font plain9 = Font::arial(9);

    report::Band &h = l.pageHeader;
    h.height = 38.1;
    // Right-aligned in a box from 99.748 to 196.85 mm, so the title ends near the right edge of
    // the columns below.
    h.text(QStringLiteral("Relação Inconsistências Contabilização"), Rect{99.748, 11.377, 97.102, 0},
           Font::arial(14, true), Align::Right)
        .named(QStringLiteral("ppLabel1"));
    h.line(Rect{0.265, 18.256, kRuleWidth, 0}).named(QStringLiteral("ppLine1"));
    h.text(QStringLiteral("Empresa:"), Rect{0.794, 20.638, 14.5, 0}, italic9).named(QStringLiteral("ppLabel2"));
    // Left empty here; the text is set before printing through the name kEmpresaLabel, so the name
    // must stay in step with the header constant.
    h.text(QString(), Rect{15.61, 20.638, 113.242, 0}, italic9).named(QLatin1String(kEmpresaLabel));
    h.text(QStringLiteral("Período:"), Rect{2.117, 25.4, 13.2, 0}, italic9).named(QStringLiteral("ppLabel3"));
    // Also left empty and found by kPeriodoLabel before printing.
    h.text(QString(), Rect{15.61, 25.4, 67.733, 0}, italic9).named(QLatin1String(kPeriodoLabel));
    h.line(Rect{0, 32.808, kRuleWidth, 0}).named(QStringLiteral("ppLine2"));
    // Caption positions are kept apart from the detail fields, so moving a column means changing
    // both this table and the matching field below.
    const struct {
        const char *caption;
        double left, width;
    } headings[] = {
        {"Empresa", 0.794, 12.0}, {"Data", 13.229, 16.9}, {"Chave", 40.217, 9.0},
        {"Espécie", 49.477, 35.9}, {"Documento", 86.519, 20.6}, {"Descrição", 107.95, 85.4},
    };
    // These captions get no name, so nothing can look them up to change them later.
    for (const auto &c : headings)
        h.text(QString::fromUtf8(c.caption), Rect{c.left, 33.338, c.width, 0}, plain8);
    // The third rule sits at 37.306 mm, just above the band's 38.1 mm height, closing the caption
    // row.
    h.line(Rect{0, 37.306, kRuleWidth, 0}).named(QStringLiteral("ppLine3"));

    report::Band &d = l.detail;
    // The detail height equals the memo's starting height of 3.704 mm, one line of 8 pt text.
    d.height = 3.704;
    // Right-aligned under its caption so company codes line up by their last digit.
    d.field(QStringLiteral("CODIGO_EMPRESA"), Rect{0.529, 0, 11.113, 0}, plain8, Align::Right)
        .named(QStringLiteral("ppDBText5"));
    // Prints the date only, with no time part.
    d.field(QStringLiteral("DATA"), Rect{13.229, 0, 16.933, 0}, plain8)
        .named(QStringLiteral("ppDBText4"))
        .format(QStringLiteral("dd/mm/yyyy"));
    // The field runs from 30.956 to 48.419 mm and is right-aligned, so its digits end under the
    // "Chave" caption at 40.217 to 49.217 mm.
    d.field(QStringLiteral("CHAVE"), Rect{30.956, 0, 17.463, 0}, plain8, Align::Right)
        .named(QStringLiteral("ppDBText8"));
    d.field(QStringLiteral("ESPECIE"), Rect{49.213, 0, 35.983, 0}, plain8).named(QStringLiteral("ppDBText6"));
    d.field(QStringLiteral("DOCUMENTO"), Rect{86.519, 0, 20.638, 0}, plain8).named(QStringLiteral("ppDBText12"));
    // A memo rather than a plain field, so long error descriptions are not cut to one line.
    d.memo(QStringLiteral("DESCRICAO_ERRO"), Rect{107.95, 0, 85.461, 3.704}, plain8).named(QStringLiteral("ppDBMemo1"));

    report::Band &f = l.pageFooter;
    f.height = 5.027;
    f.line(Rect{0, 0, kRuleWidth, 0}).named(QStringLiteral("ppLine6"));
    f.text(QStringLiteral("Orvex - Sistemas Corporativos - RB"), Rect{0, 0.529, 80, 0}, plain9)
        .named(QStringLiteral("ppLabel28"));
    f.text(QStringLiteral("Emissão:"), Rect{138.377, 0.529, 14.5, 0}, plain9).named(QStringLiteral("ppLabel29"));
    // Shows only the date of printing, through the dd/mm/yyyy format.
    f.system(report::SystemKind::PrintDateTime, Rect{153.723, 0.529, 22, 0}, plain9)
        .named(QStringLiteral("ppSystemVariable5"))
        .format(QStringLiteral("dd/mm/yyyy"));
    f.text(QStringLiteral("Pag.:"), Rect{178.859, 0.529, 9, 0}, plain9).named(QStringLiteral("ppLabel30"));
    // The box runs from 194.998 to 202.142 mm, ending exactly at kRuleWidth, and right alignment
    // keeps the page number flush with the rules.
    f.system(report::SystemKind::PageNumber, Rect{194.998, 0.529, 7.144, 0}, plain9, Align::Right)
        .named(QStringLiteral("ppSystemVariable6"));
    return l;
}

} // namespace errors
