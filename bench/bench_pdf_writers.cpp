// PDF output paths side by side: the same produced pages (the analytical
// layout over N generated labels, laid out once per case and not timed)
// written through QPdfWriter, our own writer (one thread and two), cairo's PDF
// surface, libharu and PoDoFo. For each: wall time, peak memory of the writing
// alone, file size, and whether the file meets the bar held against the
// QPdfWriter file: the same `pdftotext -layout` text, fonts embedded as tagged
// subsets and no Type 3 (pdffonts), `qpdf --check` clean, pages rendered by
// pdftoppm at 100 dpi alike within antialiasing.
// Each case runs in a child process of its own, so that its peak is its own.
// usage: bench_pdf_writers [N]                 (default 100000)
//        bench_pdf_writers --case NAME N OUT   (one case)
//        bench_pdf_writers --keep DIR [N]      (keep the files in DIR)
#include "bench/generated_rows.h"
#include "report/allocator.h"
#include "report/painter.h"
#include "report/pdfwriter.h"
#include "reports/stock/stock_layouts.h"
#include "platform/format.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <hpdf.h>
#include <podofo/podofo.h>

#include <cstdio>
#include <malloc.h>
#include <map>

using namespace report;

namespace {

constexpr double kPt = 72.0 / 25.4;

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QImage benchLogo()
{
    QImage im(300, 100, QImage::Format_RGB32);
    im.fill(QColor(20, 40, 120));
    return im;
}

// The font file of a face, for the libraries that load fonts themselves.
QString fontFile(const Font &f)
{
    QString pattern = resolveFamily(f.family);
    if (f.bold)
        pattern += QStringLiteral(":bold");
    if (f.italic)
        pattern += QStringLiteral(":italic");
    QProcess p;
    p.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), pattern});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What each third-party library is asked to draw, in points from the paper's
// top left corner; the driver walks the display list as paintPage does.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void beginPage() = 0;
    virtual void box(const QRectF &r, bool filled, QRgb fill, double penPt, QRgb pen) = 0;
    virtual void image(quint32 id, const QRectF &r) = 0;
    virtual void line(const QPointF &a, const QPointF &b, double widthPt, QRgb color) = 0;
    // One run: its text, glyphs and their positions (baseline), its font.
    virtual void text(int font, QStringView s, const std::vector<quint32> &glyphs, const std::vector<QPointF> &at,
                      const QRectF *clip) = 0;
    virtual void endPage() = 0;
    virtual bool finish() = 0;
};

void drawPages(Document &doc, Canvas &c)
{
    std::vector<quint32> glyphs;
    std::vector<QPointF> at;
    QString buf;
    const double paperHeight = doc.pageSetup().height * kPt;
    auto mm = [](const QRectF &r) { return QRectF(r.x() * kPt, r.y() * kPt, r.width() * kPt, r.height() * kPt); };
    for (int i = 0; const Page *page = doc.page(i); ++i) {
        c.beginPage();
        for (const BoxItem &b : page->boxes)
            c.box(mm(b.rect), b.filled, b.fill, b.penPt, b.pen);
        for (const ImageItem &im : page->images)
            c.image(im.image, mm(im.rect));
        for (const LineItem &l : page->lines)
            c.line({l.x1 * kPt, l.y1 * kPt}, {l.x2 * kPt, l.y2 * kPt}, l.widthPt, l.color);
        for (size_t k = 0; k < page->texts.size(); ++k) {
            const TextRun &r = page->texts[k];
            const FontFace &face = doc.face(r.font);
            const double size = doc.font(r.font).pointSize;
            glyphs.clear();
            at.clear();
            double x = r.xMm() * kPt;
            const double y = r.yMm() * kPt + face.ascentEm() * size;
            const QStringView s = page->textView(r, buf);
            for (QChar ch : s) {
                const auto g = face.glyph(ch.unicode());
                glyphs.push_back(g.index);
                at.emplace_back(x, y);
                x += g.advance * size;
            }
            const TextClip *clip = page->clipOf(k);
            const QRectF clipRect = clip ? QRectF(clip->leftMm() * kPt, 0, (clip->rightMm() - clip->leftMm()) * kPt, paperHeight)
                                         : QRectF();
            c.text(r.font, s, glyphs, at, clip ? &clipRect : nullptr);
        }
        c.endPage();
    }
}

class CairoCanvas : public Canvas {
public:
    CairoCanvas(Document &doc, const QString &path) : m_doc(doc)
    {
        const QSize pts = QPageSize(QSizeF(doc.pageSetup().width, doc.pageSetup().height), QPageSize::Millimeter).sizePoints();
        m_surface = cairo_pdf_surface_create(path.toLocal8Bit().constData(), pts.width(), pts.height());
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, doc.layout().documentName.toUtf8().constData());
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "ORVEX");
        m_cr = cairo_create(m_surface);
        FT_Init_FreeType(&m_ft);
        for (int f = 0; f < doc.fontCount(); ++f) {
            FT_Face face = nullptr;
            FT_New_Face(m_ft, fontFile(doc.font(f)).toLocal8Bit().constData(), 0, &face);
            m_faces.push_back(cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING));
        }
        for (int i = 0; i < doc.imageCount(); ++i) {
            const QImage im = doc.image(quint32(i)).convertToFormat(QImage::Format_RGB32);
            m_images.push_back(im);
            m_patterns.push_back(cairo_image_surface_create_for_data(const_cast<uchar *>(m_images.back().constBits()),
                                                                     CAIRO_FORMAT_RGB24, im.width(), im.height(),
                                                                     int(im.bytesPerLine())));
        }
    }
    ~CairoCanvas() override
    {
        for (auto *s : m_patterns)
            cairo_surface_destroy(s);
        for (auto *f : m_faces)
            cairo_font_face_destroy(f);
    }
    void color(QRgb c) { cairo_set_source_rgb(m_cr, qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0); }
    void beginPage() override {}
    void box(const QRectF &r, bool filled, QRgb fill, double penPt, QRgb pen) override
    {
        if (filled) {
            color(fill);
            cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
            cairo_fill(m_cr);
        }
        if (penPt > 0) {
            color(pen);
            cairo_set_line_width(m_cr, penPt);
            cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
            cairo_stroke(m_cr);
        }
    }
    void image(quint32 id, const QRectF &r) override
    {
        cairo_save(m_cr);
        cairo_translate(m_cr, r.x(), r.y());
        cairo_scale(m_cr, r.width() / m_images[id].width(), r.height() / m_images[id].height());
        cairo_set_source_surface(m_cr, m_patterns[id], 0, 0);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
    }
    void line(const QPointF &a, const QPointF &b, double widthPt, QRgb c) override
    {
        color(c);
        cairo_set_line_width(m_cr, widthPt);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        cairo_move_to(m_cr, a.x(), a.y());
        cairo_line_to(m_cr, b.x(), b.y());
        cairo_stroke(m_cr);
    }
    void text(int font, QStringView, const std::vector<quint32> &glyphs, const std::vector<QPointF> &at,
              const QRectF *clip) override
    {
        m_glyphs.clear();
        for (size_t i = 0; i < glyphs.size(); ++i)
            m_glyphs.push_back({glyphs[i], at[i].x(), at[i].y()});
        if (clip) {
            cairo_save(m_cr);
            cairo_rectangle(m_cr, clip->x(), clip->y(), clip->width(), clip->height());
            cairo_clip(m_cr);
        }
        cairo_set_font_face(m_cr, m_faces[size_t(font)]);
        cairo_set_font_size(m_cr, m_doc.font(font).pointSize);
        color(m_doc.font(font).color);
        cairo_show_glyphs(m_cr, m_glyphs.data(), int(m_glyphs.size()));
        if (clip)
            cairo_restore(m_cr);
    }
    void endPage() override { cairo_show_page(m_cr); }
    bool finish() override
    {
        cairo_destroy(m_cr);
        cairo_surface_finish(m_surface);
        const bool ok = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(m_surface);
        FT_Done_FreeType(m_ft);
        return ok;
    }

private:
    Document &m_doc;
    cairo_surface_t *m_surface = nullptr;
    cairo_t *m_cr = nullptr;
    FT_Library m_ft = nullptr;
    std::vector<cairo_font_face_t *> m_faces;
    std::vector<QImage> m_images;
    std::vector<cairo_surface_t *> m_patterns;
    std::vector<cairo_glyph_t> m_glyphs;
};

// libharu and PoDoFo draw strings in a single-byte encoding with their own
// widths: text as Latin-1 (WinAnsi) at the run's start.
class HaruCanvas : public Canvas {
public:
    HaruCanvas(Document &doc, QString path) : m_doc(doc), m_path(std::move(path))
    {
        m_pdf = HPDF_New(nullptr, nullptr);
        HPDF_SetCompressionMode(m_pdf, HPDF_COMP_ALL);
        HPDF_SetInfoAttr(m_pdf, HPDF_INFO_TITLE, doc.layout().documentName.toLatin1().constData());
        HPDF_SetInfoAttr(m_pdf, HPDF_INFO_CREATOR, "ORVEX");
        std::map<QString, HPDF_Font> loaded;
        for (int f = 0; f < doc.fontCount(); ++f) {
            const QString file = fontFile(doc.font(f));
            if (!loaded.count(file)) {
                const char *name = HPDF_LoadTTFontFromFile(m_pdf, file.toLocal8Bit().constData(), HPDF_TRUE);
                loaded[file] = HPDF_GetFont(m_pdf, name, "WinAnsiEncoding");
            }
            m_fonts.push_back(loaded[file]);
        }
        for (int i = 0; i < doc.imageCount(); ++i) {
            const QImage im = doc.image(quint32(i)).convertToFormat(QImage::Format_RGB888);
            QByteArray rgb;
            for (int y = 0; y < im.height(); ++y)
                rgb.append(reinterpret_cast<const char *>(im.constScanLine(y)), im.width() * 3);
            m_images.push_back(HPDF_LoadRawImageFromMem(m_pdf, reinterpret_cast<const HPDF_BYTE *>(rgb.constData()),
                                                        HPDF_UINT(im.width()), HPDF_UINT(im.height()), HPDF_CS_DEVICE_RGB, 8));
        }
        m_height = QPageSize(QSizeF(doc.pageSetup().width, doc.pageSetup().height), QPageSize::Millimeter).sizePoints().height();
    }
    void beginPage() override
    {
        m_page = HPDF_AddPage(m_pdf);
        HPDF_Page_SetSize(m_page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    }
    void rgb(QRgb c, bool stroke)
    {
        (stroke ? HPDF_Page_SetRGBStroke : HPDF_Page_SetRGBFill)(m_page, qRed(c) / 255.f, qGreen(c) / 255.f, qBlue(c) / 255.f);
    }
    void box(const QRectF &r, bool filled, QRgb fill, double penPt, QRgb pen) override
    {
        if (filled) {
            rgb(fill, false);
            HPDF_Page_Rectangle(m_page, r.x(), m_height - r.bottom(), r.width(), r.height());
            HPDF_Page_Fill(m_page);
        }
        if (penPt > 0) {
            rgb(pen, true);
            HPDF_Page_SetLineWidth(m_page, penPt);
            HPDF_Page_Rectangle(m_page, r.x(), m_height - r.bottom(), r.width(), r.height());
            HPDF_Page_Stroke(m_page);
        }
    }
    void image(quint32 id, const QRectF &r) override
    {
        HPDF_Page_DrawImage(m_page, m_images[id], r.x(), m_height - r.bottom(), r.width(), r.height());
    }
    void line(const QPointF &a, const QPointF &b, double widthPt, QRgb c) override
    {
        rgb(c, true);
        HPDF_Page_SetLineWidth(m_page, widthPt);
        HPDF_Page_SetLineCap(m_page, HPDF_BUTT_END);
        HPDF_Page_MoveTo(m_page, a.x(), m_height - a.y());
        HPDF_Page_LineTo(m_page, b.x(), m_height - b.y());
        HPDF_Page_Stroke(m_page);
    }
    void text(int font, QStringView s, const std::vector<quint32> &, const std::vector<QPointF> &at, const QRectF *clip) override
    {
        if (at.empty())
            return;
        if (clip) {
            HPDF_Page_GSave(m_page);
            HPDF_Page_Rectangle(m_page, clip->x(), 0, clip->width(), m_height);
            HPDF_Page_Clip(m_page);
            HPDF_Page_EndPath(m_page);
        }
        rgb(m_doc.font(font).color, false);
        HPDF_Page_BeginText(m_page);
        HPDF_Page_SetFontAndSize(m_page, m_fonts[size_t(font)], m_doc.font(font).pointSize);
        HPDF_Page_TextOut(m_page, at[0].x(), m_height - at[0].y(), s.toLatin1().constData());
        HPDF_Page_EndText(m_page);
        if (clip)
            HPDF_Page_GRestore(m_page);
    }
    void endPage() override {}
    bool finish() override
    {
        const bool ok = HPDF_SaveToFile(m_pdf, m_path.toLocal8Bit().constData()) == HPDF_OK;
        HPDF_Free(m_pdf);
        return ok;
    }

private:
    Document &m_doc;
    QString m_path;
    HPDF_Doc m_pdf;
    HPDF_Page m_page = nullptr;
    std::vector<HPDF_Font> m_fonts;
    std::vector<HPDF_Image> m_images;
    double m_height = 842;
};

class PodofoCanvas : public Canvas {
public:
    PodofoCanvas(Document &doc, QString path) : m_doc(doc), m_path(std::move(path))
    {
        using namespace PoDoFo;
        m_pdf.GetInfo()->SetTitle(PdfString(doc.layout().documentName.toUtf8().constData()));
        m_pdf.GetInfo()->SetCreator(PdfString("ORVEX"));
        for (int f = 0; f < doc.fontCount(); ++f) {
            const Font &font = doc.font(f);
            const QByteArray file = fontFile(font).toLocal8Bit();
            m_fonts.push_back(m_pdf.CreateFontSubset(resolveFamily(font.family).toUtf8().constData(), font.bold, font.italic,
                                                     false, PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                                                     file.constData()));
        }
        for (int i = 0; i < doc.imageCount(); ++i) {
            const QImage im = doc.image(quint32(i)).convertToFormat(QImage::Format_RGB888);
            QByteArray rgb;
            for (int y = 0; y < im.height(); ++y)
                rgb.append(reinterpret_cast<const char *>(im.constScanLine(y)), im.width() * 3);
            auto *image = new PdfImage(&m_pdf);
            PdfMemoryInputStream stream(rgb.constData(), rgb.size());
            image->SetImageColorSpace(ePdfColorSpace_DeviceRGB);
            image->SetImageData(unsigned(im.width()), unsigned(im.height()), 8, &stream);
            m_images.emplace_back(image);
            m_imageSize.push_back(im.size());
        }
        m_height = QPageSize(QSizeF(doc.pageSetup().width, doc.pageSetup().height), QPageSize::Millimeter).sizePoints().height();
    }
    void beginPage() override
    {
        using namespace PoDoFo;
        m_page = m_pdf.CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4));
        m_painter.SetPage(m_page);
    }
    void color(QRgb c, bool stroke)
    {
        if (stroke)
            m_painter.SetStrokingColor(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0);
        else
            m_painter.SetColor(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0);
    }
    void box(const QRectF &r, bool filled, QRgb fill, double penPt, QRgb pen) override
    {
        if (filled) {
            color(fill, false);
            m_painter.Rectangle(r.x(), m_height - r.bottom(), r.width(), r.height());
            m_painter.Fill();
        }
        if (penPt > 0) {
            color(pen, true);
            m_painter.SetStrokeWidth(penPt);
            m_painter.Rectangle(r.x(), m_height - r.bottom(), r.width(), r.height());
            m_painter.Stroke();
        }
    }
    void image(quint32 id, const QRectF &r) override
    {
        m_painter.DrawImage(r.x(), m_height - r.bottom(), m_images[id].get(), r.width() / m_imageSize[id].width(),
                            r.height() / m_imageSize[id].height());
    }
    void line(const QPointF &a, const QPointF &b, double widthPt, QRgb c) override
    {
        color(c, true);
        m_painter.SetStrokeWidth(widthPt);
        m_painter.SetLineCapStyle(PoDoFo::ePdfLineCapStyle_Butt);
        m_painter.DrawLine(a.x(), m_height - a.y(), b.x(), m_height - b.y());
    }
    void text(int font, QStringView s, const std::vector<quint32> &, const std::vector<QPointF> &at, const QRectF *clip) override
    {
        if (at.empty())
            return;
        if (clip) {
            m_painter.Save();
            m_painter.SetClipRect(clip->x(), 0, clip->width(), m_height);
        }
        color(m_doc.font(font).color, false);
        m_fonts[size_t(font)]->SetFontSize(float(m_doc.font(font).pointSize));
        m_painter.SetFont(m_fonts[size_t(font)]);
        m_painter.DrawText(at[0].x(), m_height - at[0].y(), PoDoFo::PdfString(s.toUtf8().constData()));
        if (clip)
            m_painter.Restore();
    }
    void endPage() override { m_painter.FinishPage(); }
    bool finish() override
    {
        try {
            m_pdf.Write(m_path.toLocal8Bit().constData());
        } catch (const PoDoFo::PdfError &) {
            return false;
        }
        return true;
    }

private:
    Document &m_doc;
    QString m_path;
    PoDoFo::PdfMemDocument m_pdf;
    PoDoFo::PdfPainter m_painter;
    PoDoFo::PdfPage *m_page = nullptr;
    std::vector<PoDoFo::PdfFont *> m_fonts;
    std::vector<std::unique_ptr<PoDoFo::PdfImage>> m_images;
    std::vector<QSize> m_imageSize;
    double m_height = 842;
};

const char *const kCases[] = {"qpdfwriter", "own-1-thread", "own-2-threads", "own-2-threads-z1", "own-2-threads-z3",
                              "cairo", "libharu", "podofo"};

// One case: lays the pages out (not timed), then writes them. Prints
// "seconds peakMB" (the peak of the writing alone, above the laid-out pages).
int runCase(const QString &name, qint64 n, const QString &out)
{
    stock::StockLayouts layouts(benchLogo);
    layouts.ppRelatorioAnalitico.clock = [] { return platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(9, 30, 0); };
    auto doc = layouts.ppRelatorioAnalitico.run(std::make_shared<bench::AnalyticalRows>(n, false));
    doc->produceAll();
    const double pagesMb = rssMb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    bool ok = true;
    if (name == QLatin1String("qpdfwriter")) {
        QPdfWriter writer(out);
        const PageSetup &ps = doc->pageSetup();
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(doc->layout().documentName);
        writer.setCreator(QStringLiteral("ORVEX"));
        ok = paintPages(*doc, writer) > 0;
    } else if (name.startsWith(QLatin1String("own"))) {
        QFile file(out);
        // "-zN": another zlib level than the writer's default.
        PdfWriteOptions options;
        options.parallel = name.contains(QLatin1String("2-threads"));
        const qsizetype z = name.indexOf(QLatin1String("-z"));
        if (z > 0)
            options.compression = name.mid(z + 2).toInt();
        ok = file.open(QIODevice::WriteOnly) && writePdfPages(*doc, file, {}, options) > 0;
    } else {
        std::unique_ptr<Canvas> canvas;
        if (name == QLatin1String("cairo"))
            canvas = std::make_unique<CairoCanvas>(*doc, out);
        else if (name == QLatin1String("libharu"))
            canvas = std::make_unique<HaruCanvas>(*doc, out);
        else
            canvas = std::make_unique<PodofoCanvas>(*doc, out);
        drawPages(*doc, *canvas);
        ok = canvas->finish();
    }
    const double secs = t.nsecsElapsed() / 1e9;
    std::printf("%.3f %.1f %d\n", secs, std::max(0.0, peakMb() - pagesMb), ok ? doc->pageCount() : -1);
    return ok ? 0 : 1;
}

QString tool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage render(const QString &pdf, int page, const QString &prefix)
{
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QString::number(page),
                                      QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                      QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Which parts of the bar a file misses; empty when it meets it.
QStringList missedBar(const QString &pdf, const QString &reference, const QString &refText, int pages, const QString &scratch)
{
    QStringList missed;
    if (tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}) != refText)
        missed << QStringLiteral("text");
    const QStringList fonts = tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    bool subsets = !fonts.isEmpty();
    for (const QString &f : fonts)
        subsets = subsets && !f.contains(QLatin1String("Type 3"))
                  && f.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+.*\\byes\\s+yes\\s+\\S+\\s+\\d+\\s+\\d+\\s*$")));
    if (!subsets)
        missed << QStringLiteral("fonts");
    int check = 0;
    const QString checked = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &check);
    if (check != 0 || checked.contains(QLatin1String("WARNING")))
        missed << QStringLiteral("qpdf");
    int worst = 0;
    for (int page : {1, pages / 2 + 1, pages}) {
        const QImage a = render(pdf, page, scratch + QStringLiteral("-a")), b = render(reference, page, scratch + QStringLiteral("-b"));
        if (a.size() != b.size() || a.isNull()) {
            worst = 1 << 30;
            break;
        }
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 96;
            }
        worst = std::max(worst, n);
    }
    if (worst > 0)
        missed << QStringLiteral("pixels(%1)").arg(worst == 1 << 30 ? QStringLiteral("size") : QString::number(worst));
    return missed;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareReportProcess();
    QApplication app(argc, argv);
    platform::setFormatSettings(platform::FormatSettings::ptBR());
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--case"))
        return runCase(args[1], args[2].toLongLong(), args[3]);
    QTemporaryDir tmp;
    QString dir = tmp.path();
    if (args.size() >= 2 && args[0] == QLatin1String("--keep")) {
        dir = args[1];
        args = args.mid(2);
    }
    const qint64 n = args.isEmpty() ? 100000 : args[0].toLongLong();
    std::printf("The analytical layout over %lld labels, laid out once per case (not timed), then written.\n"
                "Peak: resident high-water mark while writing, above the laid-out pages.\n"
                "Bar: against the QPdfWriter file: pdftotext -layout text, tagged subset fonts (no Type 3),\n"
                "qpdf --check, pixels of three pages at 100 dpi (a channel off by more than 96).\n", n);
    std::printf("  %-14s %8s %9s %10s  %s\n", "writer", "seconds", "peak MB", "size MB", "bar");
    const QString self = QCoreApplication::applicationFilePath();
    QString reference, refText;
    int pages = 0;
    for (const char *name : kCases) {
        const QString out = dir + QStringLiteral("/%1.pdf").arg(QLatin1String(name));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(self, {QStringLiteral("--case"), QLatin1String(name), QString::number(n), out});
        p.waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (p.exitCode() != 0 || f.size() < 3) {
            std::printf("  %-14s failed\n", name);
            continue;
        }
        if (reference.isEmpty()) {
            reference = out;
            pages = f[2].toInt();
            refText = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), reference, QStringLiteral("-")});
        }
        const QStringList missed = missedBar(out, reference, refText, pages, dir + QStringLiteral("/scratch"));
        std::printf("  %-14s %8.2f %9.1f %10.1f  %s\n", name, f[0].toDouble(), f[1].toDouble(),
                    QFileInfo(out).size() / 1048576.0,
                    missed.isEmpty() ? "meets" : qPrintable(QStringLiteral("misses: ") + missed.join(QLatin1Char(' '))));
        std::fflush(stdout);
    }
    return 0;
}
