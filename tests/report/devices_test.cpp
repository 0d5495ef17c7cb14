// Devices: PDF file, PNG pictures, the printer through its dialog seam, the viewer.
#include "report/pdf.h"
#include "report/png.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/viewer.h"
#include "platform/exceptions.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Rows "row 1".."row n" in one column, one per detail band.
std::shared_ptr<Document> numberedDoc(int n, std::shared_ptr<ImageSlot> logo = {})
{
    Layout l;
    l.documentName = QStringLiteral("Relatorio");
    l.pageHeader.height = 20;
    if (logo)
        l.pageHeader.image(logo, {0, 0, 40, 15});
    l.pageHeader.text(QStringLiteral("Relação de Teste"), {50, 0, 100}, Font::arial(12, true));
    l.detail.height = 5;
    l.detail.field(QStringLiteral("N"), {0, 0, 50}, Font::arial(8));
    l.pageFooter.height = 5;
    l.pageFooter.system(SystemKind::PageNumber, {180, 0, 10}, Font::arial(8), Align::Right);
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({Value::fromText(QStringLiteral("row %1").arg(i))});
    static Report r;
    r.layout = l;
    return r.run(std::make_shared<VectorRowSource>(QStringList{QStringLiteral("N")}, rows));
}

struct ScopedPrintDialog {
    explicit ScopedPrintDialog(PrintDialog d) : old(setPrintDialog(std::move(d))) {}
    ~ScopedPrintDialog() { setPrintDialog(std::move(old)); }
    PrintDialog old;
};

} // namespace

TEST(PdfDevice, WritesEveryPageWithEmbeddedSubsetFontAndOneSharedImage)
{
    QTemporaryDir dir;
    auto logo = std::make_shared<ImageSlot>();
    logo->picture = QImage(30, 10, QImage::Format_RGB32);
    logo->picture.fill(Qt::darkGreen);
    auto doc = numberedDoc(120, logo);
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    writePdf(*doc, path);
    ASSERT_EQ(doc->pageCount(), 3);

    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Relação de Teste")));
    EXPECT_TRUE(text.contains(QStringLiteral("row 120")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3);

    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2))
        if (!line.trimmed().isEmpty())
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes")))) << "embedded: " << line.toStdString();
    // Subsets: two whole faces of Liberation Sans alone would take 700 KB.
    EXPECT_LT(QFileInfo(path).size(), 120 * 1024);

    // pdfimages lists each use of an image; one object number for all three pages.
    const QStringList images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n')).mid(2);
    QSet<QString> objects;
    int uses = 0;
    for (const QString &l : images) {
        const QStringList f = l.simplified().split(QLatin1Char(' '));
        if (f.size() > 11 && f[2] == QLatin1String("image")) {
            ++uses;
            objects.insert(f[10]);
        }
    }
    EXPECT_EQ(uses, 3);
    EXPECT_EQ(objects.size(), 1);
}

TEST(PdfDevice, FailureLeavesNoFileAndReportsTheError)
{
    QTemporaryDir dir;
    auto doc = numberedDoc(3);
    const QString path = dir.filePath(QStringLiteral("missing/dir/out.pdf"));
    EXPECT_THROW(writePdf(*doc, path), platform::Exception);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PngDevice, RendersPagesOnWhitePaper)
{
    auto doc = numberedDoc(10);
    const QImage img = renderPage(*doc, 0, 72);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), qRound(210 * 72 / 25.4));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
    // Some ink where the first detail row prints (6.35 mm margin, 20 mm header).
    int dark = 0;
    for (int y = qRound(26.35 * 72 / 25.4); y < qRound(30 * 72 / 25.4); ++y)
        for (int x = 18; x < 60; ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 5);
    EXPECT_TRUE(renderPage(*doc, 5, 72).isNull());
}

TEST(PrinterDevice, GoesThroughTheDialogSeamAndPrintsTheChosenRange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    auto doc = numberedDoc(120);
    int shown = 0;
    {
        ScopedPrintDialog seam([&](QPrinter &, int) { ++shown; return false; });
        EXPECT_FALSE(printDocument(*doc));
    }
    {
        ScopedPrintDialog seam([&](QPrinter &p, int pages) {
            ++shown;
            EXPECT_EQ(p.docName(), QStringLiteral("Relatorio"));
            EXPECT_EQ(pages, 0); // not produced to the end yet
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(2, 3);
            return true;
        });
        const Printed printed = printDocument(*doc);
        EXPECT_TRUE(printed);
        // Where it went, for the window to tell.
        EXPECT_EQ(printed.fileName, path);
        EXPECT_TRUE(printed.printerName.isEmpty());
        EXPECT_EQ(printed.pages, 2);
        EXPECT_EQ(printedMessage(printed), QStringLiteral("Relatório gravado em ") + path);
    }
    EXPECT_EQ(shown, 2);
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("row 1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("row 120")));
}

// The viewer's status line tells where its print run went; a cancelled run
// leaves it as it was.
TEST(ScreenViewer, PrintingEndsWithWhereItWentInTheStatusLine)
{
    QTemporaryDir dir;
    Viewer v;
    v.resize(800, 600);
    v.setDocument(numberedDoc(60));
    v.lastPage();
    const QString paging = v.status();
    ASSERT_TRUE(paging.startsWith(QStringLiteral("Página ")));
    const QString path = dir.filePath(QStringLiteral("viewer.pdf"));
    const struct {
        const char *name;
        bool accept;
        QString status;
    } cases[] = {
        {"cancelled", false, paging},
        {"to a file", true, QStringLiteral("Relatório gravado em ") + path},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrintDialog seam([&](QPrinter &p, int) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(path);
            return c.accept;
        });
        EXPECT_EQ(v.print(), c.accept);
        EXPECT_EQ(v.status(), c.status);
    }
}

TEST(ScreenViewer, ShowsTheFirstPageAtOnceAndMovesBetweenPages)
{
    Viewer v;
    v.resize(800, 600);
    QSignalSpy pages(&v, &Viewer::pageChanged);
    auto doc = numberedDoc(20000);
    const int kPages = 393; // 51 rows a page
    v.setDocument(doc);
    EXPECT_EQ(v.absolutePageNo(), 1);
    EXPECT_FALSE(v.isComplete());
    EXPECT_LT(v.pagesProduced(), 5);

    struct Step {
        const char *name;
        std::function<void()> act;
        int expect;
    };
    const Step steps[] = {
        {"next", [&] { v.nextPage(); }, 2},
        {"next again", [&] { v.nextPage(); }, 3},
        {"prior", [&] { v.priorPage(); }, 2},
        {"go to 4", [&] { v.gotoPage(4); }, 4},
        {"first", [&] { v.firstPage(); }, 1},
        {"prior at the first stays", [&] { v.priorPage(); }, 1},
        {"zero goes to the first", [&] { v.gotoPage(0); }, 1},
        {"last produces everything", [&] { v.lastPage(); }, kPages},
        {"beyond the last", [&] { v.gotoPage(100000); }, kPages},
        {"whole page keeps the page", [&] { v.setZoomSetting(Viewer::ZoomSetting::WholePage); }, kPages},
        {"150% keeps the page", [&] { v.setZoomPercentage(150); }, kPages},
        {"single page mode", [&] { v.setContinuous(false); v.gotoPage(7); }, 7},
        {"single page next", [&] { v.nextPage(); }, 8},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(v.absolutePageNo(), s.expect);
    }
    EXPECT_TRUE(v.isComplete());
    EXPECT_EQ(doc->pageCount(), kPages);
    EXPECT_EQ(pages.last().at(0).toInt(), 8);
    EXPECT_EQ(v.status(), QStringLiteral("Página 8 de 393"));
    // In single page mode the vertical scroll bar spans one page.
    EXPECT_LT(v.verticalScrollBar()->maximum(), 2 * 297 * v.scale());
}

TEST(ScreenViewer, ZoomSettingsScaleThePage)
{
    Viewer v;
    v.resize(1000, 700);
    v.setDocument(numberedDoc(5));
    const double width = v.scale();
    EXPECT_NEAR(width * 210, v.viewport()->width() - 2 * Viewer::kDeadSpace, 0.01);
    v.setZoomSetting(Viewer::ZoomSetting::WholePage);
    EXPECT_NEAR(v.scale() * 297, v.viewport()->height() - 2 * Viewer::kDeadSpace, 0.01);
    v.setZoomPercentage(100);
    const double hundred = v.scale();
    v.setZoomPercentage(50);
    EXPECT_NEAR(v.scale() * 2, hundred, 1e-9);

    // What the user sees at 50%: a white A4 page 30 px from the top, centred
    // on grey, the title and the first row inked where the layout puts them
    // (6.35 mm margins, title 50 mm to the right, rows under a 20 mm header),
    // and nothing between the rows and the right margin.
    const QImage shot = v.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const double s = v.scale(); // px per mm
    const int left = qRound((v.viewport()->width() - 210 * s) / 2), top = Viewer::kDeadSpace;
    const int right = left + qRound(210 * s), bottom = std::min(shot.height(), top + qRound(297 * s));
    const QColor grey(128, 128, 128), white(Qt::white);
    EXPECT_EQ(shot.pixelColor(2, 2), grey);
    EXPECT_EQ(shot.pixelColor(left - 2, top + 20), grey);
    EXPECT_EQ(shot.pixelColor(right + 2, top + 20), grey);
    EXPECT_EQ(shot.pixelColor(left + 20, top - 2), grey);
    EXPECT_EQ(shot.pixelColor(left + 2, top + 2), white);
    EXPECT_EQ(shot.pixelColor(right - 3, top + 2), white);
    EXPECT_EQ(shot.pixelColor(right - 3, bottom - 3), white);
    const auto ink = [&](double x1Mm, double y1Mm, double x2Mm, double y2Mm) {
        int dark = 0;
        for (int y = top + qRound(y1Mm * s); y < std::min(bottom, top + qRound(y2Mm * s)); ++y)
            for (int x = left + qRound(x1Mm * s); x < left + qRound(x2Mm * s); ++x)
                dark += qGray(shot.pixel(x, y)) < 192; // small type at 50% is mostly grey
        return dark;
    };
    EXPECT_GT(ink(56.35, 6.35, 156.35, 12), 20);     // "Relação de Teste", 12 pt bold
    EXPECT_EQ(ink(6.35, 6.35, 56, 26), 0);           // no logo, nothing left of the title
    EXPECT_GT(ink(6.35, 26.35, 30, 31.35), 5);       // "row 1"
    EXPECT_EQ(ink(60, 26.35, 203.65, 280), 0);       // right of the rows
}
