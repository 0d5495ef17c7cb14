// Long work in the viewer: going to the last page and printing a long report
// show a progress dialog with Cancel after a short delay; Cancel stops at
// once, the pages made so far stay, and a file being printed is not written.
// Set ORVEX_GRAB_DIR to keep pictures of the dialog.
#include "platform/exceptions.h"
#include "report/layout.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/viewer.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Rows made as they are read, slowly enough that a long report takes seconds;
// read (when given) counts every row handed out.
class SlowRows : public RowSource {
public:
    explicit SlowRows(qint64 n, qint64 *read = nullptr) : m_n(n), m_read(read) {}
    int columnCount() const override { return 1; }
    QString columnName(int) const override { return QStringLiteral("N"); }
    void rewind() override { m_pos = -1; }
    bool next() override
    {
        if (++m_pos % 200 == 0)
            QThread::msleep(1);
        if (m_pos < m_n && m_read)
            ++*m_read;
        return m_pos < m_n;
    }
    Value value(int) const override { return Value::fromText(QStringLiteral("linha %1").arg(m_pos)); }

private:
    qint64 m_n;
    qint64 *m_read;
    qint64 m_pos = -1;
};

// One text field a row: about 57 rows a page.
Report longReport()
{
    Report rep;
    rep.layout.documentName = QStringLiteral("Longo");
    rep.layout.detail.height = 5;
    rep.layout.detail.field(QStringLiteral("N"), {10, 0, 60}, Font::arial(9));
    return rep;
}

std::shared_ptr<Document> longDocument(qint64 rows, qint64 *read = nullptr)
{
    return longReport().run(std::make_shared<SlowRows>(rows, read));
}

// The rows of the fullest page of longReport().
qint64 rowsPerPage()
{
    const auto doc = longDocument(1000);
    while (doc->produceNextPage()) {
    }
    return (1000 + doc->pageCount() - 1) / doc->pageCount();
}

// Cancels the viewer's progress dialog as soon as it shows; records when, and
// the rows read by then (from *read, when given).
struct Canceller {
    explicit Canceller(QWidget *owner, const qint64 *read = nullptr)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, owner, read] {
            if (auto *d = owner->findChild<QProgressDialog *>(QStringLiteral("ProgressDialog"))) {
                if (d->isVisible() && !cancelled) {
                    cancelled = true;
                    readAtCancel = read ? *read : 0;
                    if (const QByteArray grabs = qgetenv("ORVEX_GRAB_DIR"); !grabs.isEmpty())
                        owner->window()->grab().save(QString::fromLocal8Bit(grabs) + QStringLiteral("/progress-owner.png")),
                            d->grab().save(QString::fromLocal8Bit(grabs) + QStringLiteral("/progress.png"));
                    d->cancel();
                }
            }
        });
        timer.start(20);
    }
    QTimer timer;
    bool cancelled = false;
    qint64 readAtCancel = 0;
};

} // namespace

TEST(ViewerLongWork, LastPageShowsProgressAndCancelStops)
{
    Viewer v;
    v.resize(600, 800);
    v.show();
    v.setDocument(longDocument(400000)); // about 7,000 pages, seconds to make
    Canceller c(&v);
    v.lastPage();
    EXPECT_TRUE(c.cancelled);
    EXPECT_FALSE(v.isComplete());
    EXPECT_GT(v.pagesProduced(), 1);
    EXPECT_EQ(v.absolutePageNo(), 1); // stays where it was

    // A short report goes to its last page without any dialog.
    Viewer small;
    small.resize(600, 800);
    small.show();
    small.setDocument(longDocument(200));
    Canceller none(&small);
    small.lastPage();
    EXPECT_FALSE(none.cancelled);
    EXPECT_TRUE(small.isComplete());
    EXPECT_EQ(small.absolutePageNo(), small.pagesProduced());
}

TEST(ViewerLongWork, CancelledPrintingToAFileWritesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("longo.pdf"));
    const PrintDialog previous = setPrintDialog([&](QPrinter &p, int) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(target);
        return true;
    });
    Viewer v;
    v.resize(600, 800);
    v.show();
    qint64 read = 0;
    v.setDocument(longDocument(400000, &read));
    Canceller c(&v, &read);
    EXPECT_THROW(v.print(), platform::EAbort);
    setPrintDialog(previous);
    EXPECT_TRUE(c.cancelled);
    // Cancel stops the work: at most the page under way is finished.
    EXPECT_LE(read - c.readAtCancel, rowsPerPage());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ViewerLongWork, CancelledPdfFromAWindowWritesNothing)
{
    QTemporaryDir dir;
    QWidget window;
    window.show();
    Report rep = longReport();
    qint64 read = 0;
    rep.dataPipeline = std::make_shared<SlowRows>(400000, &read);
    rep.deviceType = Report::Device::PDFFile;
    rep.textFileName = dir.filePath(QStringLiteral("longo.pdf"));
    Canceller c(&window, &read);
    EXPECT_THROW(rep.print(&window), platform::EAbort);
    EXPECT_TRUE(c.cancelled);
    // Cancel stops the work: at most the page under way is finished.
    EXPECT_LE(read - c.readAtCancel, rowsPerPage());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Work asked for by a hidden window (the export dialog's hidden print form)
// shows its box in the window the user is in.
TEST(ViewerLongWork, PdfOfAHiddenWindowShowsItsBoxInTheActiveWindow)
{
    QTemporaryDir dir;
    QWidget active;
    active.setWindowTitle(QStringLiteral("Exportar"));
    active.resize(489, 168);
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    QWidget hidden;
    Report rep = longReport();
    qint64 read = 0;
    rep.dataPipeline = std::make_shared<SlowRows>(400000, &read);
    rep.deviceType = Report::Device::PDFFile;
    rep.textFileName = dir.filePath(QStringLiteral("longo.pdf"));
    Canceller c(&active, &read);
    EXPECT_THROW(rep.print(&hidden), platform::EAbort);
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
