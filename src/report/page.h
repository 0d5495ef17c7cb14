#pragma once
// A produced page as a display list: text runs, lines, boxes and images in
// millimetres from the paper's top left corner. Devices only read it.
// Text runs are stored compactly (a 12-byte record and the characters in a
// per-page pool, one byte each where the text allows), so that reports of a
// million rows keep all their pages in memory; widths come from the metrics.
#include <QByteArray>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <vector>

namespace report {

struct TextRun {
    quint16 x = 0, y = 0;   // 0.01 mm: left of the text after alignment, top of the line
    quint32 offset = 0;     // into the page's pool, in bytes
    quint16 length = 0;     // in characters
    quint8 font = 0;        // index in the document's font table
    quint8 wide = 0;        // 1: the pool holds UTF-16 code units, 0: Latin-1 bytes

    double xMm() const { return x / 100.0; }
    double yMm() const { return y / 100.0; }
};
static_assert(sizeof(TextRun) == 12);

// A text run drawn only between left and right: a value longer than its
// element's box. Kept apart from the runs, which mostly need none.
struct TextClip {
    quint32 run = 0;           // index in Page::texts
    quint16 left = 0, right = 0; // 0.01 mm
    double leftMm() const { return left / 100.0; }
    double rightMm() const { return right / 100.0; }
};

struct LineItem {
    float x1, y1, x2, y2; // mm, the centre line
    float widthPt;
    QRgb color;
};

struct BoxItem {
    QRectF rect;      // mm
    float penPt;      // 0: no outline
    QRgb pen;
    bool filled;
    QRgb fill;
};

struct ImageItem {
    QRectF rect;      // mm; the picture is stretched into it
    quint32 image;    // index in the document's image table
};

class Page {
public:
    int number = 0; // 1-based
    std::vector<TextRun> texts;
    std::vector<TextClip> clips; // ascending by run
    std::vector<LineItem> lines;
    std::vector<BoxItem> boxes;
    std::vector<ImageItem> images;

    // Texts longer than 65535 characters are cut there.
    void addText(double xMm, double yMm, quint8 font, QStringView text);
    // Clips the run added last to [leftMm, rightMm].
    void clipLastText(double leftMm, double rightMm);
    // The clip of a run, nullptr when it is drawn whole.
    const TextClip *clipOf(size_t run) const;
    QString text(const TextRun &run) const;
    // Characters of a run, widened to UTF-16 into buf when stored as Latin-1.
    QStringView textView(const TextRun &run, QString &buf) const;
    // All texts, in the order produced (tests and searching).
    QStringList allTexts() const;
    // Trims the spare capacity once the page is complete.
    void squeeze();
    size_t bytes() const;

private:
    QByteArray m_pool;
};

} // namespace report
