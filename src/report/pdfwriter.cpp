#include "report/pdfwriter.h"

#include "platform/format.h"
#include "report/pdffont.h"
#include "report/pdfsyntax.h"

#include <QDateTime>
#include <atomic>
#include <charconv>
#include <cmath>
#include <QPageSize>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace report {

namespace {

using pdf::appendInt;
using pdf::appendNum;

// Page streams work in 0.01 mm from the paper's top left corner (the unit of
// the display list), so most numbers in them are small integers.
constexpr double kUnitsPerPoint = 2540.0 / 72.0;
constexpr double kUnitsPerMm = 100.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

// One page for the writing side: its stream still to deflate, and the whole
// objects that go with it (the page, pictures first drawn on it).
struct PageJob {
    int contentObject = 0;
    std::string content;
    std::vector<std::pair<int, std::string>> objects;
};

// The file as it is written: buffered, with each object's offset for the
// cross-reference table. One thread writes at a time.
class Sink {
public:
    explicit Sink(QIODevice &out) : m_out(out) { m_buf.reserve(kFlushAt + (1 << 20)); }

    void object(int number, std::string_view bytes)
    {
        if (size_t(number) >= m_offsets.size())
            m_offsets.resize(size_t(number) + 1024, -1);
        m_offsets[size_t(number)] = m_pos;
        raw(bytes);
    }
    void raw(std::string_view bytes)
    {
        m_buf.append(bytes);
        m_pos += qint64(bytes.size());
        if (m_buf.size() >= kFlushAt)
            flush();
    }
    bool flush()
    {
        if (!m_buf.empty() && !m_failed && m_out.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
            fail(m_out.errorString().isEmpty() ? QStringLiteral("write failed") : m_out.errorString());
        m_buf.clear();
        return !m_failed;
    }
    void write(PageJob &job, int level)
    {
        for (const auto &[number, bytes] : job.objects)
            object(number, bytes);
        object(job.contentObject, pdf::streamObject(job.contentObject, {}, job.content, level));
    }
    // From any stage; the first reason is kept.
    void fail(const QString &why)
    {
        std::lock_guard lock(m_errorMutex);
        if (!m_failed)
            m_error = why;
        m_failed = true;
    }
    qint64 pos() const { return m_pos; }
    qint64 offset(int number) const { return size_t(number) < m_offsets.size() ? m_offsets[size_t(number)] : -1; }
    // Read once the stages have ended.
    const QString &error() const { return m_error; }

private:
    static constexpr size_t kFlushAt = size_t(4) << 20;
    QIODevice &m_out;
    std::string m_buf;
    qint64 m_pos = 0;
    std::vector<qint64> m_offsets;
    std::mutex m_errorMutex;
    std::atomic<bool> m_failed{false};
    QString m_error;
};

// One stage of the writing pipeline: a thread of its own doing `work` on each
// item, in the order given; a few items queue at most, so memory stays flat.
// Pages are turned into their objects on one stage (they note the glyphs each
// font uses, and number objects, in page order) and deflated and written on
// the next, so the bytes are those of one thread; with layout on the calling
// thread the two cores share three stages.
template <typename Item>
class Stage {
public:
    using Work = std::function<void(Item &)>;
    Stage(Sink &sink, Work work) : m_sink(sink), m_work(std::move(work)), m_thread([this] { loop(); }) {}
    ~Stage() { finish(); }

    void push(Item item)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_queue.size() < kQueued; });
        m_queue.push_back(std::move(item));
        // Only an empty queue has the thread waiting.
        if (m_queue.size() == 1)
            m_ready.notify_one();
    }
    // Works off what is queued and ends the thread.
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr size_t kQueued = 8;

    void loop()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_queue.empty() || m_done; });
                if (m_queue.empty())
                    return;
                item = std::move(m_queue.front());
                // Only a full queue has the pushing thread waiting.
                if (m_queue.size() == kQueued)
                    m_space.notify_one();
                m_queue.pop_front();
            }
            try {
                m_work(item);
            } catch (const std::bad_alloc &) {
                m_sink.fail(QStringLiteral("out of memory"));
            }
        }
    }

    Sink &m_sink;
    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<Item> m_queue;
    bool m_done = false;
    std::thread m_thread;
};

void appendColor(std::string &s, QRgb c, const char *op)
{
    appendNum(s, qRed(c) / 255.0, 4);
    s += ' ';
    appendNum(s, qGreen(c) / 255.0, 4);
    s += ' ';
    appendNum(s, qBlue(c) / 255.0, 4);
    s += ' ';
    s += op;
    s += '\n';
}

void appendRect(std::string &s, const QRectF &mm)
{
    appendNum(s, mm.x() * kUnitsPerMm);
    s += ' ';
    appendNum(s, mm.y() * kUnitsPerMm);
    s += ' ';
    appendNum(s, mm.width() * kUnitsPerMm);
    s += ' ';
    appendNum(s, mm.height() * kUnitsPerMm);
    s += " re ";
}

class Writer {
public:
    Writer(Document &doc, const PdfWriteOptions &options)
        : m_doc(doc), m_options(options), m_docFont(size_t(doc.fontCount()), -1), m_image(size_t(doc.imageCount()), 0)
    {
        const QSize points = QPageSize(QSizeF(doc.pageSetup().width, doc.pageSetup().height), QPageSize::Millimeter)
                                 .sizePoints();
        m_widthPt = points.width();
        m_heightPt = points.height();
    }

    int run(QIODevice &out, const PageCallback &onPage, QString *error);

private:
    int newObject() { return m_next++; }
    int fontOf(int docFont);
    int imageObject(quint32 image, PageJob &job);
    void page(const Page &page, PageJob &job);
    void fill(std::string &s, QRgb c);
    void stroke(std::string &s, QRgb c, double widthUnits, int cap);
    std::string tail(const Sink &sink);

    Document &m_doc;
    PdfWriteOptions m_options;
    int m_widthPt = 595, m_heightPt = 842;
    int m_next = 4; // 1 catalog, 2 page tree, 3 document information
    std::vector<const FontFace *> m_faces;
    std::vector<std::unique_ptr<PdfFont>> m_fonts; // by face
    std::vector<int> m_docFont;                    // document font -> m_fonts
    std::vector<int> m_image;                      // document image -> object, 0 before its first use
    std::vector<int> m_pages;                      // page objects
    // Graphics state carried through one page stream.
    QRgb m_fill = 0, m_stroke = 0;
    double m_width = -1;
    int m_cap = -1;
    bool m_fillSet = false, m_strokeSet = false;
};

int Writer::fontOf(int docFont)
{
    int &k = m_docFont[size_t(docFont)];
    if (k < 0) {
        const FontFace *face = &m_doc.face(docFont);
        auto it = std::find(m_faces.begin(), m_faces.end(), face);
        k = int(it - m_faces.begin());
        if (it == m_faces.end()) {
            m_faces.push_back(face);
            m_fonts.push_back(std::make_unique<PdfFont>(*face, m_next));
            m_next += PdfFont::kObjects;
        }
    }
    return k;
}

int Writer::imageObject(quint32 image, PageJob &job)
{
    if (image >= m_image.size())
        return 0;
    if (m_image[image])
        return m_image[image];
    const int number = newObject();
    m_image[image] = number;
    const QImage &picture = m_doc.image(image);
    const int w = picture.width(), h = picture.height();
    const bool alpha = picture.hasAlphaChannel();
    const QImage rgb = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::string colors, opacity;
    colors.reserve(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const uchar *line = rgb.constScanLine(y);
        if (!alpha) {
            colors.append(reinterpret_cast<const char *>(line), size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            colors.append(reinterpret_cast<const char *>(line + 4 * x), 3);
            opacity.push_back(char(line[4 * x + 3]));
        }
    }
    std::string dict = "/Type/XObject/Subtype/Image/Width ";
    appendInt(dict, w);
    dict += "/Height ";
    appendInt(dict, h);
    dict += "/ColorSpace/DeviceRGB/BitsPerComponent 8";
    std::string maskDict = dict;
    if (alpha) {
        const int mask = newObject();
        std::string mdict = "/Type/XObject/Subtype/Image/Width ";
        appendInt(mdict, w);
        mdict += "/Height ";
        appendInt(mdict, h);
        mdict += "/ColorSpace/DeviceGray/BitsPerComponent 8";
        job.objects.emplace_back(mask, pdf::streamObject(mask, mdict, opacity, m_options.compression));
        dict += "/SMask ";
        appendInt(dict, mask);
        dict += " 0 R";
    }
    job.objects.emplace_back(number, pdf::streamObject(number, dict, colors, m_options.compression));
    return number;
}

void Writer::fill(std::string &s, QRgb c)
{
    if (!m_fillSet || c != m_fill)
        appendColor(s, c, "rg");
    m_fill = c;
    m_fillSet = true;
}

void Writer::stroke(std::string &s, QRgb c, double widthUnits, int cap)
{
    if (!m_strokeSet || c != m_stroke)
        appendColor(s, c, "RG");
    m_stroke = c;
    m_strokeSet = true;
    if (widthUnits != m_width) {
        appendNum(s, widthUnits, 3);
        s += " w\n";
        m_width = widthUnits;
    }
    if (cap != m_cap) {
        appendInt(s, cap);
        s += " J\n";
        m_cap = cap;
    }
}

void Writer::page(const Page &page, PageJob &job)
{
    std::string &s = job.content;
    s.reserve(64 * 1024);
    m_fillSet = m_strokeSet = false;
    m_width = -1;
    m_cap = -1;
    // Paths and pictures: the paper's corner at the top left, y downwards, in
    // 0.01 mm; joins as QPen's default (bevel).
    s += "q 0.0283464567 0 0 -0.0283464567 0 ";
    appendInt(s, m_heightPt);
    s += " cm 2 j\n";

    for (const BoxItem &b : page.boxes) {
        if (b.filled) {
            fill(s, b.fill);
            appendRect(s, b.rect);
            s += "f\n";
        }
        if (b.penPt > 0) {
            stroke(s, b.pen, b.penPt * kUnitsPerPoint, 2);
            appendRect(s, b.rect);
            s += "S\n";
        }
    }
    std::vector<int> images;
    for (const ImageItem &im : page.images) {
        const int object = imageObject(im.image, job);
        if (!object)
            continue;
        if (std::find(images.begin(), images.end(), int(im.image)) == images.end())
            images.push_back(int(im.image));
        // The picture's first row at the top of its rectangle.
        s += "q ";
        appendNum(s, im.rect.width() * kUnitsPerMm);
        s += " 0 0 ";
        appendNum(s, -im.rect.height() * kUnitsPerMm);
        s += ' ';
        appendNum(s, im.rect.x() * kUnitsPerMm);
        s += ' ';
        appendNum(s, im.rect.bottom() * kUnitsPerMm);
        s += " cm/Im";
        appendInt(s, im.image);
        s += " Do Q\n";
    }
    for (const LineItem &l : page.lines) {
        stroke(s, l.color, l.widthPt * kUnitsPerPoint, 0);
        appendNum(s, l.x1 * kUnitsPerMm);
        s += ' ';
        appendNum(s, l.y1 * kUnitsPerMm);
        s += " m ";
        appendNum(s, l.x2 * kUnitsPerMm);
        s += ' ';
        appendNum(s, l.y2 * kUnitsPerMm);
        s += " l S\n";
    }

    // Text: one BT block per font for the runs drawn whole, each starting
    // from the one before (Td), then each clipped run inside its clip.
    std::vector<int> fonts;
    QString buf;
    // Widths go to the W array rounded to thousandths of an em, as text
    // extraction has always seen them; each glyph is then put where QPainter
    // puts it (its exact advance, truncated to 1/64 pt) by a TJ adjustment
    // wherever the rounded widths have drifted from there.
    auto glyphs = [&](const TextRun &r, const FontFace &face, PdfFont &font, long long startX) {
        const double size = m_doc.font(r.font).pointSize, tfs = size * 64;
        double exact = r.xMm() * kPointsPerMm; // points, as the painter adds them up
        // Where a reader has the pen, counted exactly: startX (1/64 pt) plus
        // `drift` in the units of the TJ adjustments: thousandths of the
        // thousandths of an em that widths are given in. Finer places would
        // move a glyph by less than a millionth of a point, and every page
        // would carry them.
        constexpr int kPlaces = 3;
        constexpr long long kScale = 1000;
        const double perUnit = 1000.0 * kScale / tfs; // adjustment units per 1/64 pt
        long long drift = 0;
        const QStringView text = page.textView(r, buf);
        // At most 4 bytes of glyph id and 30 of adjustment per character:
        // written through a pointer, the string is cut to size at the end.
        const size_t at = s.size();
        s.resize(at + 8 + size_t(text.size()) * 34);
        char *o = s.data() + at;
        *o++ = '[';
        *o++ = '(';
        bool first = true;
        for (QChar c : text) {
            const FontFace::Glyph g = face.glyph(c.unicode());
            if (!first) {
                const double off = double(startX - static_cast<long long>(exact * 64)) * perUnit + double(drift);
                if (long long q = pdf::roundHalfAway(off)) {
                    drift -= q;
                    *o++ = ')';
                    if (q < 0) {
                        *o++ = '-';
                        q = -q;
                    }
                    o = std::to_chars(o, o + 20, q / kScale).ptr;
                    if (long long frac = q % kScale) {
                        int digits = kPlaces;
                        while (frac % 10 == 0) {
                            frac /= 10;
                            --digits;
                        }
                        *o++ = '.';
                        for (int i = digits - 1; i >= 0; --i, frac /= 10)
                            o[i] = char('0' + frac % 10);
                        o += digits;
                    }
                    *o++ = '(';
                }
            }
            first = false;
            font.use(g.index, g.advance, c.unicode());
            for (const char b : {char(g.index >> 8), char(g.index)}) {
                if (b == '\r') {
                    *o++ = '\\';
                    *o++ = 'r';
                    continue;
                }
                if (b == '(' || b == ')' || b == '\\')
                    *o++ = '\\';
                *o++ = b;
            }
            drift += PdfFont::roundedWidth(g.advance) * kScale;
            exact += g.advance * size;
        }
        for (const char c : {')', ']', 'T', 'J', '\n'})
            *o++ = c;
        s.resize(size_t(o - s.data()));
    };
    // Text: points, y downwards, under the very matrices QPdfWriter has always
    // written (text extraction lays columns out from positions compared to
    // the last bit). Each run starts on a grid of 1/64 pt, truncated to it as
    // QPainter's glyph runs are, so pages render alike down to the pixel row.
    s += "Q q 0.06 0 0 -0.06 0 ";
    appendInt(s, m_heightPt);
    s += " cm 16.6666666 0 0 16.6666666 0 0 cm\n";
    m_fillSet = false;
    auto grid = [&](const TextRun &r) {
        const double size = m_doc.font(r.font).pointSize;
        const double x = r.xMm() * kPointsPerMm, y = r.yMm() * kPointsPerMm + m_doc.face(r.font).ascentEm() * size;
        return std::pair<long long, long long>(static_cast<long long>(x * 64), static_cast<long long>(y * 64));
    };
    auto begin = [&](int f) {
        const int k = fontOf(f);
        if (std::find(fonts.begin(), fonts.end(), k) == fonts.end())
            fonts.push_back(k);
        const Font &font = m_doc.font(f);
        fill(s, font.color);
        s += "BT/F";
        appendInt(s, k);
        s += ' ';
        appendNum(s, font.pointSize, 4);
        s += " Tf 1 0 0 -1 0 0 Tm\n";
        return m_fonts[size_t(k)].get();
    };
    auto move = [&](long long dx, long long dy) {
        appendNum(s, dx / 64.0, 6);
        s += ' ';
        appendNum(s, -dy / 64.0, 6);
        s += " Td";
    };
    for (int f = 0; f < m_doc.fontCount(); ++f) {
        PdfFont *font = nullptr;
        const FontFace &face = m_doc.face(f);
        long long x = 0, y = 0;
        auto clip = page.clips.begin();
        for (size_t i = 0; i < page.texts.size(); ++i) {
            const TextRun &r = page.texts[i];
            while (clip != page.clips.end() && clip->run < i)
                ++clip;
            if (r.font != f || (clip != page.clips.end() && clip->run == i))
                continue;
            if (!font)
                font = begin(f);
            const auto [gx, gy] = grid(r);
            move(gx - x, gy - y);
            x = gx;
            y = gy;
            glyphs(r, face, *font, gx);
        }
        if (font)
            s += "ET\n";
    }
    for (const TextClip &c : page.clips) {
        const TextRun &r = page.texts[c.run];
        s += "q ";
        appendNum(s, c.leftMm() * kPointsPerMm, 4);
        s += " 0 ";
        appendNum(s, (c.rightMm() - c.leftMm()) * kPointsPerMm, 4);
        s += ' ';
        appendNum(s, m_doc.pageSetup().height * kPointsPerMm, 4);
        s += " re W n\n";
        PdfFont *font = begin(r.font);
        const auto [gx, gy] = grid(r);
        move(gx, gy);
        glyphs(r, m_doc.face(r.font), *font, gx);
        s += "ET Q\n";
        m_fillSet = false; // Q restored the colour of before
    }

    s += "Q\n";

    const int pageObject = newObject();
    job.contentObject = newObject();
    m_pages.push_back(pageObject);
    std::string d;
    appendInt(d, pageObject);
    d += " 0 obj\n<</Type/Page/Parent 2 0 R/Resources<<";
    if (!fonts.empty()) {
        std::sort(fonts.begin(), fonts.end());
        d += "/Font<<";
        for (int k : fonts) {
            d += "/F";
            appendInt(d, k);
            d += ' ';
            appendInt(d, m_fonts[size_t(k)]->object());
            d += " 0 R";
        }
        d += ">>";
    }
    if (!images.empty()) {
        d += "/XObject<<";
        for (int im : images) {
            d += "/Im";
            appendInt(d, im);
            d += ' ';
            appendInt(d, m_image[size_t(im)]);
            d += " 0 R";
        }
        d += ">>";
    }
    d += "/ProcSet[/PDF/Text/ImageC]>>/Contents ";
    appendInt(d, job.contentObject);
    d += " 0 R>>\nendobj\n";
    job.objects.emplace_back(pageObject, std::move(d));
}

int Writer::run(QIODevice &out, const PageCallback &onPage, QString *error)
{
    Sink sink(out);
    sink.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    {
        auto write = [&](const Page &p) {
            PageJob job;
            page(p, job);
            sink.write(job, m_options.compression);
        };
        std::unique_ptr<Stage<PageJob>> writing;
        std::unique_ptr<Stage<std::shared_ptr<const Page>>> thread;
        if (m_options.parallel) {
            writing = std::make_unique<Stage<PageJob>>(sink, [&](PageJob &job) { sink.write(job, m_options.compression); });
            thread = std::make_unique<Stage<std::shared_ptr<const Page>>>(sink, [&](std::shared_ptr<const Page> &p) {
                PageJob job;
                page(*p, job);
                p.reset();
                writing->push(std::move(job));
            });
        }
        // The pages' stage ends before the writing one it feeds.
        auto finish = [&] {
            if (thread)
                thread->finish();
            if (writing)
                writing->finish();
        };
        for (int i = 0;; ++i) {
            std::shared_ptr<const Page> p = m_doc.sharedPage(i);
            if (!p && i < m_doc.pagesProduced()) {
                // Released by an earlier write, and the rows cannot go back.
                sink.fail(QStringLiteral("the pages were written once already and cannot be laid out again"));
                break;
            }
            if (!p)
                break;
            if (thread)
                thread->push(std::move(p));
            else
                write(*p);
            // Written straight through: no page is asked for again, so the
            // document need not keep them (rows read forward only would
            // otherwise hold every page to the end).
            m_doc.release(i + 1);
            if (onPage && !onPage(i + 1)) {
                finish();
                return kPaintingStopped;
            }
        }
        finish();
    }
    if (!sink.error().isEmpty()) {
        if (error)
            *error = sink.error();
        return -1;
    }
    std::vector<std::pair<int, std::string>> objects;
    for (const auto &font : m_fonts)
        if (!font->objects(objects, m_options.compression, error))
            return -1;
    for (const auto &[number, bytes] : objects)
        sink.object(number, bytes);
    sink.raw(tail(sink));
    if (!sink.flush()) {
        if (error)
            *error = sink.error();
        return -1;
    }
    return int(m_pages.size());
}

// The page tree, catalogue, document information, cross-reference table and
// trailer, with every object's offset known.
std::string Writer::tail(const Sink &sink)
{
    std::string s;
    qint64 at = sink.pos();
    std::vector<qint64> offsets(size_t(m_next), -1);
    for (int n = 4; n < m_next; ++n)
        offsets[size_t(n)] = sink.offset(n);
    auto object = [&](int n, std::string body) {
        offsets[size_t(n)] = at + qint64(s.size());
        appendInt(s, n);
        s += " 0 obj\n";
        s += body;
        s += "\nendobj\n";
    };
    std::string kids = "<</Type/Pages/Kids[";
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (i)
            kids += ' ';
        appendInt(kids, m_pages[i]);
        kids += " 0 R";
    }
    kids += "]/Count ";
    appendInt(kids, qint64(m_pages.size()));
    kids += "/MediaBox[0 0 ";
    appendInt(kids, m_widthPt);
    kids += ' ';
    appendInt(kids, m_heightPt);
    kids += "]>>";
    object(2, std::move(kids));
    object(1, "<</Type/Catalog/Pages 2 0 R>>");
    const QDateTime created = platform::toQDateTime(m_doc.printDateTime());
    object(3, "<</Title " + pdf::textString(m_doc.layout().documentName) + "/Creator(ORVEX)/Producer(ORVEX)/CreationDate(D:"
                  + created.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ")>>");

    const qint64 xref = at + qint64(s.size());
    s += "xref\n0 ";
    appendInt(s, m_next);
    s += "\n0000000000 65535 f \n";
    char entry[24];
    for (int n = 1; n < m_next; ++n) {
        // An object number given out but never written (cannot happen today)
        // is listed as free, so the table stays valid.
        if (offsets[size_t(n)] < 0)
            std::snprintf(entry, sizeof entry, "%010d 00000 f \n", 0);
        else
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets[size_t(n)]));
        s.append(entry, 20);
    }
    s += "trailer\n<</Size ";
    appendInt(s, m_next);
    s += "/Root 1 0 R/Info 3 0 R>>\nstartxref\n";
    appendInt(s, xref);
    s += "\n%%EOF\n";
    return s;
}

} // namespace

int writePdfPages(Document &doc, QIODevice &out, const PageCallback &onPage, const PdfWriteOptions &options,
                  QString *error)
{
    Writer writer(doc, options);
    return writer.run(out, onPage, error);
}

} // namespace report
