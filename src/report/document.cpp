#include "report/document.h"

#include "platform/format.h"
#include "platform/format_fast.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace report {

namespace {

using Row = std::vector<Value>;

struct CElement {
    const Element *e = nullptr;
    int slot = -1;  // Field, Sum, Memo: index in the row
    int font = -1;
    int sum = -1;   // Sum: accumulator
    quint32 image = 0;
    bool hasImage = false;
    // Field, Sum, Memo: the display format read once (numbers; dates take
    // the format as it is).
    std::shared_ptr<const platform::NumberMask> mask;
};

struct CBand {
    const Band *band = nullptr;
    std::vector<CElement> els;
    bool hasMemo = false;
    bool hasPageNumber = false; // texts of the band may give way to it
    bool present() const { return band && (band->height > 0 || !band->elements.empty()); }
};

struct CGroup {
    int slot = -1;
    bool keepTogether = false;
    bool newPage = false;
    CBand header, footer;
};

// Greedy word wrap on the cached metrics; hard line breaks are kept.
QStringList wrapText(const FontFace &face, const Font &font, const QString &text, double widthMm)
{
    QStringList out;
    const double widthEm = widthMm / (font.pointSize * kMmPerPoint);
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        QString line;
        double lineW = 0;
        const double spaceW = face.glyph(u' ').advance;
        for (const QString &word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const double w = face.widthEm(word);
            if (!line.isEmpty() && lineW + spaceW + w > widthEm) {
                out << line;
                line.clear();
                lineW = 0;
            }
            if (!line.isEmpty()) {
                line += QLatin1Char(' ');
                lineW += spaceW;
            }
            line += word;
            lineW += w;
        }
        out << line;
    }
    return out;
}

} // namespace

// The producer's state at the start of the step in which a page began.
struct Checkpoint {
    bool started = false;
    bool havePrev = false;
    qint64 curIndex = -1; // the row the step lays out
    std::vector<double> sums;
    double y = 0, bodyTop = 0, bodyBottom = 0;
    bool bodyEmpty = true;
    int pageNumber = 0;   // the page in progress at the start of the step
};

class Producer {
public:
    Producer(Document &doc, std::shared_ptr<RowSource> rows);
    Producer(const Producer &) = default; // a replay starts as a copy of the main producer
    void step();
    bool finished() const { return m_finished; }
    // Replay: lay out page `target` again from its checkpoint; other pages are dropped.
    void restore(const Checkpoint &cp, int target);
    bool targetDone() const { return m_targetDone; }
    // Puts the shared rows back where this producer left them after a replay moved them.
    void resync() { m_rows->seek(m_rowsRead); }

private:
    int slotFor(const QString &column);
    int fontFor(const Font &f);
    CBand compile(const Band &b);
    bool fetch(Row &dst);
    bool readRow(Row &dst);
    const Row *peek(size_t i);
    int breakLevel(const Row &a, const Row &b) const;
    double bandHeight(const CBand &b, const Row *row) const;
    double groupHeight(int g, const Row &first);
    void place(const CBand &b, const Row *row);
    void emitBand(const CBand &b, const Row *row, double top);
    // Where a text may be drawn, in mm across the page: glyphs wholly outside
    // are dropped, a glyph that crosses an edge is clipped there.
    struct TextBounds {
        double left, right;
    };
    void emitText(const CElement &ce, QStringView s, double x0, double y0);
    void emitText(const CElement &ce, QStringView s, double x, double y0, TextBounds bounds);
    // How far (mm) each element of the band moves left to make room for a
    // page number grown out of its box: the texts on its line, from the
    // nearest leftwards, each pushed by the one on its right.
    std::vector<double> pageNumberShifts(const CBand &b, const Row *row, double left) const;
    // What a text element shows on this page (empty for other kinds).
    QString shownText(const CElement &ce, const Row *row) const;
    // A field's text as shown; written into buf where formatted.
    QStringView fieldView(const CElement &ce, const Value &v, platform::FormatBuffer &buf) const;
    QString fieldText(const CElement &ce, const Value &v) const;
    void startPage(const Row *row);
    void finishPage(const Row *row);

    Document &m_doc;
    std::shared_ptr<RowSource> m_rows;
    std::vector<int> m_columns; // slot -> source column (-1 absent)
    QStringList m_slotNames;
    CBand m_pageHeader, m_detail, m_summary, m_pageFooter;
    std::vector<CGroup> m_groups;
    std::vector<double> m_sums;
    std::vector<int> m_sumReset; // group index, -1 the whole report
    std::vector<int> m_sumSlot;  // the row slot each sum adds
    QString m_printText;

    bool m_started = false, m_finished = false, m_havePrev = false;
    Row m_cur, m_prev;
    std::deque<Row> m_ahead;
    bool m_sourceDone = false;
    std::shared_ptr<Page> m_page;
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    bool m_bodyEmpty = true;
    int m_nextPage = 1;
    qint64 m_rowsRead = 0, m_curIndex = -1;
    Checkpoint m_stepStart;
    int m_target = 0; // replay: the page wanted; 0 in the main production
    bool m_targetDone = false;
};

Producer::Producer(Document &doc, std::shared_ptr<RowSource> rows)
    : m_doc(doc), m_rows(std::move(rows))
{
    const Layout &l = doc.m_layout;
    m_pageHeader = compile(l.pageHeader);
    m_detail = compile(l.detail);
    m_summary = compile(l.summary);
    m_pageFooter = compile(l.pageFooter);
    for (const Group &g : l.groups) {
        CGroup cg;
        cg.slot = slotFor(g.breakField);
        cg.keepTogether = g.keepTogether;
        cg.newPage = g.newPage;
        cg.header = compile(g.header);
        cg.footer = compile(g.footer);
        m_groups.push_back(std::move(cg));
    }
    // Sums reset with their group; resolved after every group is known.
    auto resolve = [&](CBand &b) {
        for (CElement &ce : b.els)
            if (ce.sum >= 0) {
                int g = -1;
                for (size_t i = 0; i < l.groups.size(); ++i)
                    if (l.groups[i].name == ce.e->resetGroup)
                        g = int(i);
                m_sumReset[size_t(ce.sum)] = g;
            }
    };
    resolve(m_pageHeader);
    resolve(m_detail);
    resolve(m_summary);
    resolve(m_pageFooter);
    for (CGroup &g : m_groups) {
        resolve(g.header);
        resolve(g.footer);
    }
    m_printText = platform::DateTimeToStr(doc.m_printDateTime);
}

int Producer::slotFor(const QString &column)
{
    if (column.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_slotNames.size(); ++i)
        if (m_slotNames[i].compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    m_slotNames << column;
    m_columns.push_back(m_rows ? m_rows->columnIndex(column) : -1);
    return int(m_columns.size() - 1);
}

int Producer::fontFor(const Font &f)
{
    auto &fonts = m_doc.m_fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f)
            return int(i);
    fonts.push_back(f);
    m_doc.m_faces.push_back(&fontFace(f));
    return int(fonts.size() - 1);
}

CBand Producer::compile(const Band &b)
{
    CBand cb;
    cb.band = &b;
    for (const Element &e : b.elements) {
        CElement ce;
        ce.e = &e;
        cb.hasPageNumber = cb.hasPageNumber || (e.kind == ElementKind::SystemValue && e.system == SystemKind::PageNumber);
        switch (e.kind) {
        case ElementKind::Field:
        case ElementKind::Memo:
            ce.slot = slotFor(e.field);
            ce.font = fontFor(e.font);
            ce.mask = std::make_shared<platform::NumberMask>(e.displayFormat);
            cb.hasMemo = cb.hasMemo || e.kind == ElementKind::Memo;
            break;
        case ElementKind::Sum:
            ce.slot = slotFor(e.field);
            ce.font = fontFor(e.font);
            ce.mask = std::make_shared<platform::NumberMask>(e.displayFormat);
            ce.sum = int(m_sums.size());
            m_sums.push_back(0);
            m_sumReset.push_back(-1);
            m_sumSlot.push_back(ce.slot);
            break;
        case ElementKind::Text:
        case ElementKind::SystemValue:
            ce.font = fontFor(e.font);
            break;
        case ElementKind::Image:
            // One shared copy per run: every page refers to it.
            if (e.image && e.image->visible && !e.image->picture.isNull()) {
                ce.hasImage = true;
                ce.image = quint32(m_doc.m_images.size());
                m_doc.m_images.push_back(e.image->picture);
            }
            break;
        case ElementKind::Line:
        case ElementKind::Box:
            break;
        }
        cb.els.push_back(ce);
    }
    return cb;
}

bool Producer::readRow(Row &dst)
{
    if (m_sourceDone || !m_rows || !m_rows->next()) {
        m_sourceDone = true;
        return false;
    }
    ++m_rowsRead;
    m_rows->takeRow(m_columns, dst);
    return true;
}

bool Producer::fetch(Row &dst)
{
    if (!m_ahead.empty()) {
        dst = std::move(m_ahead.front());
        m_ahead.pop_front();
    } else if (!readRow(dst)) {
        return false;
    }
    m_curIndex = m_rowsRead - qint64(m_ahead.size()) - 1;
    return true;
}

const Row *Producer::peek(size_t i)
{
    while (m_ahead.size() <= i) {
        Row r;
        if (!readRow(r))
            return nullptr;
        m_ahead.push_back(std::move(r));
    }
    return &m_ahead[i];
}

void Producer::restore(const Checkpoint &cp, int target)
{
    m_target = target;
    m_targetDone = false;
    m_finished = false;
    m_ahead.clear();
    m_sourceDone = false;
    m_started = cp.started;
    m_havePrev = cp.havePrev;
    if (!cp.started) {
        m_rows->seek(0);
        m_rowsRead = 0;
        m_curIndex = -1;
        m_nextPage = 1;
        m_page.reset();
        std::fill(m_sums.begin(), m_sums.end(), 0.0);
        return;
    }
    const qint64 first = cp.curIndex - (cp.havePrev ? 1 : 0);
    m_rows->seek(first);
    m_rowsRead = first;
    if (cp.havePrev)
        readRow(m_prev);
    readRow(m_cur);
    m_curIndex = cp.curIndex;
    m_sums = cp.sums;
    m_y = cp.y;
    m_bodyTop = cp.bodyTop;
    m_bodyBottom = cp.bodyBottom;
    m_bodyEmpty = cp.bodyEmpty;
    m_page = std::make_shared<Page>();
    m_page->number = cp.pageNumber;
    m_nextPage = cp.pageNumber + 1;
}

// The outermost group whose break field differs; inner groups break with it.
int Producer::breakLevel(const Row &a, const Row &b) const
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const int s = m_groups[g].slot;
        if (s >= 0 && a[size_t(s)] != b[size_t(s)])
            return int(g);
    }
    return int(m_groups.size());
}

double Producer::bandHeight(const CBand &b, const Row *row) const
{
    double h = b.band->height;
    if (!b.hasMemo)
        return h;
    for (const CElement &ce : b.els) {
        if (ce.e->kind != ElementKind::Memo)
            continue;
        const QString text = ce.slot >= 0 && row ? fieldText(ce, (*row)[size_t(ce.slot)]) : ce.e->text;
        const FontFace &face = m_doc.face(ce.font);
        const int lines = int(wrapText(face, ce.e->font, text, ce.e->rect.width).size());
        const double lineH = face.lineSpacingEm() * ce.e->font.pointSize * kMmPerPoint;
        h = std::max(h, ce.e->rect.top + lines * lineH);
    }
    return h;
}

// Height of group g from its header to its footer, starting at row first;
// stops counting once it exceeds an empty page.
double Producer::groupHeight(int g, const Row &first)
{
    const double limit = m_bodyBottom - m_bodyTop;
    const int n = int(m_groups.size());
    double h = 0;
    for (int k = g; k < n; ++k)
        h += bandHeight(m_groups[size_t(k)].header, &first);
    h += bandHeight(m_detail, &first);
    const Row *prev = &first;
    for (size_t i = 0; h <= limit; ++i) {
        const Row *r = peek(i);
        if (!r)
            break;
        const int level = breakLevel(*prev, *r);
        if (level <= g)
            break;
        for (int k = n - 1; k >= level; --k)
            h += bandHeight(m_groups[size_t(k)].footer, prev);
        for (int k = level; k < n; ++k)
            h += bandHeight(m_groups[size_t(k)].header, r);
        h += bandHeight(m_detail, r);
        prev = r;
    }
    for (int k = n - 1; k >= g; --k)
        h += bandHeight(m_groups[size_t(k)].footer, prev);
    return h;
}

QStringView Producer::fieldView(const CElement &ce, const Value &v, platform::FormatBuffer &buf) const
{
    using T = Value::Type;
    const Element &e = *ce.e;
    if (v.isNull())
        return {};
    if (e.blankWhenZero && v.type() != T::Text && v.toDouble() == 0)
        return {};
    switch (v.type()) {
    case T::Null: return {};
    case T::Text: return v.text();
    case T::Int:
        return e.displayFormat.isEmpty() ? platform::formatInt(v.toInt(), buf) : ce.mask->format(v.toDouble(), buf);
    case T::Float: return ce.mask->format(v.toDouble(), buf);
    case T::DateTime:
        return e.displayFormat.isEmpty() ? platform::formatDateTime(v.toDouble(), buf)
                                         : platform::formatDateTime(e.displayFormat, v.toDouble(), buf);
    }
    return {};
}

QString Producer::fieldText(const CElement &ce, const Value &v) const
{
    platform::FormatBuffer buf;
    return fieldView(ce, v, buf).toString();
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Room kept between the texts a grown page number pushes aside: about the
// gap that page 1 of an 8-point footer shows.
constexpr double kGiveWayGapMm = 0.6;

double alignedLeft(const Element &e, double x0, double w)
{
    if (e.align == Align::Right)
        return x0 + e.rect.width - w;
    if (e.align == Align::Center)
        return x0 + (e.rect.width - w) / 2;
    return x0;
}

double lineHeightMm(const FontFace &face, const Font &font)
{
    return face.lineSpacingEm() * font.pointSize * kMmPerPoint;
}

} // namespace

// Values (fields, sums, memo lines, the print date) stay inside their boxes.
// Captions are the layout's own words, sized for them: they are drawn whole.
// A page number keeps its alignment edge and grows out of its box as the
// count of pages grows; what stands on its left moves aside, never under it.
void Producer::emitText(const CElement &ce, QStringView s, double x0, double y0)
{
    const Element &e = *ce.e;
    const bool pageNumber = e.kind == ElementKind::SystemValue && e.system == SystemKind::PageNumber;
    if (e.kind == ElementKind::Text || pageNumber) {
        const double w = textWidthMm(m_doc.face(ce.font), e.font, s);
        emitText(ce, s, alignedLeft(e, x0, w), y0, {-kInfinity, kInfinity});
        return;
    }
    const double w = textWidthMm(m_doc.face(ce.font), e.font, s);
    emitText(ce, s, alignedLeft(e, x0, w), y0, {x0, x0 + e.rect.width});
}

void Producer::emitText(const CElement &ce, QStringView s, double x, double y0, TextBounds bounds)
{
    if (s.isEmpty())
        return;
    const Element &e = *ce.e;
    const FontFace &face = m_doc.face(ce.font);
    const double scale = e.font.pointSize * kMmPerPoint;
    constexpr double eps = 1e-6;
    const double w = face.widthEm(s) * scale;
    if (x >= bounds.left - eps && x + w <= bounds.right + eps) {
        m_page->addText(x, y0, quint8(ce.font), s);
        return;
    }
    // Only the glyphs that show are kept, so a long value costs no more
    // memory than one that fits.
    qsizetype first = -1, last = -1;
    double firstX = 0, lastEnd = 0, cx = x;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const double adv = face.glyph(s[i].unicode()).advance * scale;
        const bool shows = cx + adv > bounds.left + eps && cx < bounds.right - eps;
        if (shows) {
            if (first < 0) {
                first = i;
                firstX = cx;
            }
            last = i;
            lastEnd = cx + adv;
        }
        cx += adv;
    }
    if (first < 0)
        return;
    m_page->addText(firstX, y0, quint8(ce.font), s.sliced(first, last - first + 1));
    if (firstX < bounds.left - eps || lastEnd > bounds.right + eps)
        m_page->clipLastText(std::max(bounds.left, 0.0), std::min(bounds.right, 655.35));
}

QString Producer::shownText(const CElement &ce, const Row *row) const
{
    const Element &e = *ce.e;
    switch (e.kind) {
    case ElementKind::Text:
        return e.text;
    case ElementKind::Field:
        return row && ce.slot >= 0 ? fieldText(ce, (*row)[size_t(ce.slot)]) : QString();
    case ElementKind::Sum: {
        const double v = m_sums[size_t(ce.sum)];
        if (e.blankWhenZero && v == 0)
            return {};
        platform::FormatBuffer buf;
        return ce.mask->format(v, buf).toString();
    }
    case ElementKind::SystemValue:
        return e.system == SystemKind::PageNumber ? QString::number(m_page->number) : m_printText;
    default:
        return {};
    }
}

std::vector<double> Producer::pageNumberShifts(const CBand &b, const Row *row, double left) const
{
    std::vector<double> shifts(b.els.size(), 0);
    for (const CElement &num : b.els) {
        const Element &n = *num.e;
        if (n.kind != ElementKind::SystemValue || n.system != SystemKind::PageNumber)
            continue;
        const FontFace &nface = m_doc.face(num.font);
        const double nLeft = alignedLeft(n, left + n.rect.left, textWidthMm(nface, n.font, shownText(num, row)));
        const double nTop = n.rect.top, nBottom = n.rect.top + lineHeightMm(nface, n.font);
        // What each text on the number's line and left of it draws, in mm:
        // a caption whole, a value inside its box.
        struct Drawn {
            size_t index;
            double left, right;
        };
        std::vector<Drawn> drawn;
        for (size_t i = 0; i < b.els.size(); ++i) {
            const CElement &ce = b.els[i];
            const Element &c = *ce.e;
            if (&c == &n || ce.font < 0 || c.kind == ElementKind::Memo)
                continue;
            const FontFace &cface = m_doc.face(ce.font);
            const double cTop = c.rect.top, cBottom = c.rect.top + lineHeightMm(cface, c.font);
            if (cBottom <= nTop || cTop >= nBottom)
                continue; // not on its line
            const QString text = shownText(ce, row);
            if (text.isEmpty())
                continue;
            const double x0 = left + c.rect.left;
            const double w = textWidthMm(cface, c.font, text);
            double l = alignedLeft(c, x0, w), r = l + w;
            if (c.kind != ElementKind::Text) {
                l = std::max(l, x0);
                r = std::min(r, x0 + c.rect.width);
            }
            if (l < nLeft)
                drawn.push_back({i, l, r});
        }
        std::sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &c) { return a.right > c.right; });
        // Each text ends a gap before the one on its right begins; the first
        // that already does ends the push, the rest were clear before.
        double limit = nLeft - kGiveWayGapMm;
        for (const Drawn &d : drawn) {
            if (d.right <= limit + 1e-6)
                break;
            const double shift = d.right - limit;
            shifts[d.index] = std::max(shifts[d.index], shift);
            limit = d.left - shift - kGiveWayGapMm;
        }
    }
    return shifts;
}

void Producer::emitBand(const CBand &b, const Row *row, double top)
{
    const double left = m_doc.m_layout.page.marginLeft;
    std::vector<double> shifts;
    platform::FormatBuffer buf;
    if (b.hasPageNumber)
        shifts = pageNumberShifts(b, row, left);
    for (size_t i = 0; i < b.els.size(); ++i) {
        const CElement &ce = b.els[i];
        const Element &e = *ce.e;
        const double x0 = left + e.rect.left - (shifts.empty() ? 0.0 : shifts[i]), y0 = top + e.rect.top;
        switch (e.kind) {
        case ElementKind::Text:
            emitText(ce, e.text, x0, y0);
            break;
        case ElementKind::Field:
            if (row && ce.slot >= 0)
                emitText(ce, fieldView(ce, (*row)[size_t(ce.slot)], buf), x0, y0);
            break;
        case ElementKind::Sum: {
            const double v = m_sums[size_t(ce.sum)];
            if (e.blankWhenZero && v == 0)
                break;
            emitText(ce, ce.mask->format(v, buf), x0, y0);
            break;
        }
        case ElementKind::SystemValue:
            emitText(ce, shownText(ce, row), x0, y0);
            break;
        case ElementKind::Line: {
            const float y = float(y0 + e.penWidth * kMmPerPoint / 2);
            m_page->lines.push_back({float(x0), y, float(x0 + e.rect.width), y, float(e.penWidth), e.penColor});
            break;
        }
        case ElementKind::Box:
            m_page->boxes.push_back({QRectF(x0, y0, e.rect.width, e.rect.height), float(e.penWidth), e.penColor, e.filled, e.fillColor});
            break;
        case ElementKind::Image:
            if (ce.hasImage)
                m_page->images.push_back({QRectF(x0, y0, e.rect.width, e.rect.height), ce.image});
            break;
        case ElementKind::Memo: {
            const QString text = row && ce.slot >= 0 ? fieldText(ce, (*row)[size_t(ce.slot)]) : e.text;
            const FontFace &face = m_doc.face(ce.font);
            const double lineH = face.lineSpacingEm() * e.font.pointSize * kMmPerPoint;
            const QStringList lines = wrapText(face, e.font, text, e.rect.width);
            for (qsizetype i = 0; i < lines.size(); ++i)
                emitText(ce, lines[i], x0, y0 + double(i) * lineH);
            break;
        }
        }
    }
}

void Producer::startPage(const Row *row)
{
    const PageSetup &ps = m_doc.m_layout.page;
    m_page = std::make_shared<Page>();
    m_page->number = m_nextPage++;
    if (m_target == 0)
        m_doc.m_checkpoints.push_back(m_stepStart);
    m_y = ps.marginTop;
    if (m_pageHeader.present()) {
        emitBand(m_pageHeader, row, m_y);
        m_y += m_pageHeader.band->height;
    }
    m_bodyTop = m_y;
    m_bodyBottom = ps.height - ps.marginBottom - m_pageFooter.band->height;
    m_bodyEmpty = true;
}

void Producer::finishPage(const Row *row)
{
    if (m_pageFooter.present())
        emitBand(m_pageFooter, row, m_bodyBottom);
    m_page->squeeze();
    const int number = m_page->number;
    if (m_target == 0) {
        m_doc.m_pages.push_back(nullptr);
        m_doc.keep(number - 1, std::move(m_page));
    } else if (number == m_target) {
        m_doc.keep(number - 1, std::move(m_page));
        m_targetDone = true;
    }
    m_page.reset();
}

void Producer::place(const CBand &b, const Row *row)
{
    if (!b.present())
        return;
    const double h = bandHeight(b, row);
    if (m_y + h > m_bodyBottom + 1e-6 && !m_bodyEmpty) {
        finishPage(row);
        startPage(row);
    }
    emitBand(b, row, m_y);
    m_y += h;
    m_bodyEmpty = false;
}

// One row per step: the footers of the groups it ends, the headers of the
// groups it starts, its detail; after the last row the closing bands.
void Producer::step()
{
    if (m_finished)
        return;
    m_stepStart.started = m_started;
    m_stepStart.havePrev = m_havePrev;
    m_stepStart.curIndex = m_curIndex;
    m_stepStart.sums = m_sums;
    m_stepStart.y = m_y;
    m_stepStart.bodyTop = m_bodyTop;
    m_stepStart.bodyBottom = m_bodyBottom;
    m_stepStart.bodyEmpty = m_bodyEmpty;
    m_stepStart.pageNumber = m_page ? m_page->number : 0;
    const int n = int(m_groups.size());
    if (!m_started) {
        m_started = true;
        if (!fetch(m_cur)) {
            // An empty result prints one page with its page header and footer.
            startPage(nullptr);
            finishPage(nullptr);
            m_finished = true;
            return;
        }
        startPage(&m_cur);
    }

    const int level = m_havePrev ? breakLevel(m_prev, m_cur) : 0;
    if (m_havePrev)
        for (int g = n - 1; g >= level; --g)
            place(m_groups[size_t(g)].footer, &m_prev);
    for (int g = level; g < n; ++g) {
        for (size_t s = 0; s < m_sums.size(); ++s)
            if (m_sumReset[s] == g)
                m_sums[s] = 0;
        const CGroup &cg = m_groups[size_t(g)];
        if (!m_bodyEmpty) {
            bool brk = cg.newPage;
            if (!brk && cg.keepTogether) {
                const double h = groupHeight(g, m_cur);
                brk = h > m_bodyBottom - m_y && h <= m_bodyBottom - m_bodyTop;
            }
            if (brk) {
                finishPage(&m_cur);
                startPage(&m_cur);
            }
        }
        place(cg.header, &m_cur);
    }
    // Every sum adds its column on every row; its scope only decides when it restarts.
    for (size_t s = 0; s < m_sums.size(); ++s)
        if (m_sumSlot[s] >= 0)
            m_sums[s] += m_cur[size_t(m_sumSlot[s])].toDouble();
    place(m_detail, &m_cur);

    std::swap(m_prev, m_cur);
    m_havePrev = true;
    if (!fetch(m_cur)) {
        for (int g = n - 1; g >= 0; --g)
            place(m_groups[size_t(g)].footer, &m_prev);
        place(m_summary, &m_prev);
        finishPage(&m_prev);
        m_finished = true;
    }
}

Document::Document(const Layout &layout, std::shared_ptr<RowSource> rows, double printDateTime)
    : m_layout(layout), m_printDateTime(printDateTime), m_rows(rows)
{
    m_seekable = rows && rows->seek(0);
    m_producer = std::make_unique<Producer>(*this, std::move(rows));
}

void Document::keep(int index, std::shared_ptr<Page> page)
{
    m_keptBytes += page->bytes();
    m_pages[size_t(index)] = std::move(page);
    m_keptOrder.push_back(index);
    // Drop the oldest pages over the budget; never the one just made.
    while (m_seekable && m_keptBytes > m_budget && m_keptOrder.size() > 1) {
        const int old = m_keptOrder.front();
        m_keptOrder.pop_front();
        if (old == index || !m_pages[size_t(old)])
            continue;
        m_keptBytes -= m_pages[size_t(old)]->bytes();
        m_pages[size_t(old)].reset();
    }
}

Document::~Document() = default;

bool Document::isComplete() const
{
    return m_producer->finished();
}

bool Document::produceNextPage()
{
    if (m_seekable && m_reproduced > 0)
        m_producer->resync();
    const size_t before = m_pages.size();
    while (!m_producer->finished() && m_pages.size() == before)
        m_producer->step();
    return m_pages.size() > before;
}

void Document::produceAll()
{
    if (m_seekable && m_reproduced > 0)
        m_producer->resync();
    while (!m_producer->finished())
        m_producer->step();
}

int Document::pageCount()
{
    produceAll();
    return int(m_pages.size());
}

const Page *Document::page(int index)
{
    return sharedPage(index).get();
}

std::shared_ptr<const Page> Document::sharedPage(int index)
{
    if (index < 0)
        return nullptr;
    while (size_t(index) >= m_pages.size() && produceNextPage()) {
    }
    if (size_t(index) >= m_pages.size())
        return nullptr;
    if (!m_pages[size_t(index)]) {
        if (!m_seekable)
            return nullptr; // released, and the rows cannot go back for it
        // Dropped: lay it out again from its checkpoint on a copy of the producer.
        Producer replay(*m_producer);
        replay.restore(m_checkpoints[size_t(index)], index + 1);
        while (!replay.targetDone() && !replay.finished())
            replay.step();
        ++m_reproduced;
    }
    return m_pages[size_t(index)];
}

void Document::release(int before)
{
    before = std::min(before, int(m_pages.size()));
    for (int i = m_released; i < before; ++i)
        if (m_pages[size_t(i)]) {
            m_keptBytes -= m_pages[size_t(i)]->bytes();
            m_pages[size_t(i)].reset();
        }
    m_released = std::max(m_released, before);
    while (!m_keptOrder.empty() && !m_pages[size_t(m_keptOrder.front())])
        m_keptOrder.pop_front();
}

double Document::widthMm(const Page &page, const TextRun &run) const
{
    QString buf;
    return textWidthMm(face(run.font), font(run.font), page.textView(run, buf));
}


} // namespace report
