#pragma once
// The layout model of a banded report, described in code. Every position and
// size is in millimetres from the top left corner of the element's band; line
// weights are in points. A layout is plain data: running it never changes it.
#include <QImage>
#include <QRgb>
#include <QString>
#include <memory>
#include <deque>
#include <vector>

namespace report {

enum class Align : quint8 { Left, Center, Right };

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    QRgb color = qRgb(0, 0, 0);

    static Font arial(double pt, bool bold = false, bool italic = false)
    {
        Font f;
        f.pointSize = pt;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
    bool operator==(const Font &o) const = default;
};

// A picture that an image element shows. Shared between the layout and the code
// that loads it (a before-print handler); produced pages copy the picture, so a
// later change never alters pages already made.
struct ImageSlot {
    QImage picture;
    bool visible = true;
    int tag = 0;
};

enum class ElementKind : quint8 { Text, Field, Sum, SystemValue, Line, Box, Image, Memo };
enum class SystemKind : quint8 { PrintDateTime, PageNumber };

struct Rect {
    double left = 0, top = 0, width = 0, height = 0; // mm; height 0 = one line of the font
};

struct Element {
    ElementKind kind = ElementKind::Text;
    QString name;
    Rect rect;
    QString text;           // Text: the caption; Memo: the text when no field is set
    QString field;          // Field, Sum, Memo: column name
    Font font;
    Align align = Align::Left;
    QString displayFormat;  // numbers: FormatFloat mask; dates: FormatDateTime format
    bool blankWhenZero = false;
    QString resetGroup;     // Sum: the group whose start clears it; empty: the whole report
    SystemKind system = SystemKind::PageNumber;
    double penWidth = 0.75; // points; Line: weight, drawn from the top of the box down; Box: outline, 0 none
    QRgb penColor = qRgb(0, 0, 0);
    bool filled = false;    // Box
    QRgb fillColor = qRgb(255, 255, 255);
    std::shared_ptr<ImageSlot> image; // Image: stretched into the box

    // Fluent setters for the builders.
    Element &named(const QString &n) { name = n; return *this; }
    Element &format(const QString &mask) { displayFormat = mask; return *this; }
    Element &blankZero(bool on = true) { blankWhenZero = on; return *this; }
    Element &resetOn(const QString &group) { resetGroup = group; return *this; }
    Element &height(double mm) { rect.height = mm; return *this; }
};

struct Band {
    double height = 0; // mm; a memo may stretch it downwards
    std::vector<Element> elements;

    Element &text(const QString &caption, Rect r, const Font &f, Align a = Align::Left);
    Element &field(const QString &column, Rect r, const Font &f, Align a = Align::Left);
    Element &sum(const QString &column, Rect r, const Font &f, Align a, const QString &resetGroup = {});
    Element &system(SystemKind kind, Rect r, const Font &f, Align a = Align::Left);
    // A horizontal rule of penPt points whose top edge lies at r.top.
    Element &line(Rect r, double penPt = 0.75);
    // A rectangle; penPt 0 draws no outline.
    Element &box(Rect r, bool filled, QRgb fill, double penPt);
    Element &image(std::shared_ptr<ImageSlot> slot, Rect r);
    // Word-wrapped text that stretches the band downwards.
    Element &memo(const QString &column, Rect r, const Font &f);
};

struct Group {
    QString name;
    QString breakField;      // the group breaks when this column's value changes
    bool keepTogether = false; // start on a new page when it does not fit but fits on an empty one
    bool newPage = false;
    Band header, footer;
};

struct PageSetup {
    double width = 210, height = 297; // A4 portrait
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    double printableWidth() const { return width - marginLeft - marginRight; }
};

struct Layout {
    QString name;
    QString documentName = QStringLiteral("Report");
    PageSetup page;
    QString printerName = QStringLiteral("Default");
    bool allowPrintToFile = true;
    QString defaultFileFormat = QStringLiteral("PDF");
    Band pageHeader, detail, summary, pageFooter;
    std::deque<Group> groups; // outermost first; references stay valid as groups are added

    Group &addGroup(const QString &name, const QString &breakField);
    Group *group(const QString &name);
    // Every element of every band, for lookups by name.
    Element *element(const QString &name);
};

} // namespace report
