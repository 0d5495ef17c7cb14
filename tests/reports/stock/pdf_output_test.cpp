// Both stock layouts written as PDF by our writer, held against the same pages
// painted through QPdfWriter: the same extracted text, subset fonts, a file
// qpdf finds clean, pages that render alike; and the same bytes whether pages
// are compressed on a second thread or not.
#include "reports/stock/stock_layouts.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/painter.h"
#include "report/pdf.h"
#include "report/pdfwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
};

ToolRun runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// Analytical rows over a few lines and products; some descriptions longer
// than their box (clipped runs) and one with a character beyond Latin-1.
std::shared_ptr<VectorRowSource> analyticalRows(int n)
{
    const QStringList cols{"LINHA", "DESCRICAO_LINHA", "PALLET", "PRODUTO", "DESCRICAO", "QTDE_CAIXAS", "QTDE_PESO",
                           "QTDE_PECAS", "DATA_FABRICACAO", "NUMERO_CAIXA", "QTDE_DIAS", "USUARIO", "P_CODIGO_EMPRESA",
                           "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < n; ++i) {
        const int line = i / 90, product = i / 17;
        const QString desc = product % 4 == 1 ? QStringLiteral("PRODUTO %1 COM UMA DESCRIÇÃO LONGA DEMAIS PARA A SUA CAIXA NO RELATÓRIO").arg(product)
                             : product % 4 == 2 ? QStringLiteral("PRODUTO %1 – CORTE ESPECIAL").arg(product)
                                                : QStringLiteral("PRODUTO %1").arg(product);
        rows.push_back({Value::fromInt(line + 1), Value::fromText(QStringLiteral("LINHA %1").arg(line + 1)),
                        Value::fromInt(5000 + i / 50), Value::fromText(QString::number(1000 + product)),
                        Value::fromText(desc), Value::fromInt(1), Value::fromFloat(10 + (i * 7919 % 10000) / 1000.0),
                        Value::fromInt(1 + i % 5), Value::fromDateTime(platform::EncodeDate(2026, 11, 1 + i % 30)),
                        Value::fromInt(100000 + i), Value::fromInt(i % 30), Value::fromText(QStringLiteral("ORVEX")),
                        Value::fromText(QStringLiteral("1 - FRIGORIFICO MODELO")), Value::fromText(QStringLiteral("<Todas>")),
                        Value::fromText(QStringLiteral("<Todos>")), Value::fromText(QStringLiteral("01/11/2026 à 30/11/2026"))});
    }
    return std::make_shared<VectorRowSource>(cols, rows);
}

std::shared_ptr<VectorRowSource> syntheticRows(int n)
{
    const QStringList cols{"CODIGO_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "RAZAO_SOCIAL",
                           "TOTAL_PESO", "TOTAL_QUANTIDADE", "TOTAL_CAIXAS", "DATA_1", "DATA_2", "DATA_3", "PESO_1",
                           "PESO_2", "PESO_3", "QTDE_DIAS_1", "QTDE_DIAS_2", "QTDE_DIAS_3", "CAIXAS_1", "CAIXAS_2",
                           "CAIXAS_3", "USUARIO", "P_CODIGO_EMPRESA", "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < n; ++i) {
        const bool last = i % 3 == 2;
        std::vector<Value> row{Value::fromInt(1 + i / 40), Value::fromText(QStringLiteral("LINHA %1").arg(1 + i / 40)),
                               Value::fromText(QString::number(1000 + i / 3)),
                               Value::fromText(QStringLiteral("PRODUTO %1 CORTE ESPECIAL").arg(i / 3)),
                               Value::fromText(QStringLiteral("FRIGORIFICO MODELO")), Value::fromFloat(last ? 200 : 300),
                               Value::fromInt(last ? 20 : 30), Value::fromInt(last ? 8 : 12)};
        for (int k = 0; k < 3; ++k)
            row.push_back(last && k == 2 ? Value() : Value::fromDateTime(platform::EncodeDate(2026, 11, 1 + (i + 7 * k) % 30)));
        for (int k = 0; k < 3; ++k)
            row.push_back(Value::fromFloat(last && k == 2 ? 0 : 100 + (i * 31 + k) % 1000 / 8.0));
        for (int k = 0; k < 3; ++k)
            row.push_back(Value::fromInt(last && k == 2 ? 0 : (i + 7 * k) % 60));
        for (int k = 0; k < 3; ++k)
            row.push_back(Value::fromInt(last && k == 2 ? 0 : 4));
        row.insert(row.end(), {Value::fromText(QStringLiteral("ORVEX")), Value::fromText(QStringLiteral("1 - FRIGORIFICO MODELO")),
                               Value::fromText(QStringLiteral("<Todas>")), Value::fromText(QStringLiteral("<Todos>")),
                               Value::fromText(QStringLiteral("01/11/2026 à 30/11/2026"))});
        rows.push_back(std::move(row));
    }
    return std::make_shared<VectorRowSource>(cols, rows);
}

// The pages as QPainter draws them into QPdfWriter: what the printer and the
// screen show, and what the PDF file held before it had a writer of its own.
void writeThroughQPdfWriter(Document &doc, const QString &path)
{
    QPdfWriter writer(path);
    const PageSetup &ps = doc.pageSetup();
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    ASSERT_GT(paintPages(doc, writer), 0);
}

// Pixels of two renderings of one page that differ by more than antialiasing
// would (a channel off by more than 96 of 255).
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 96;
        }
    return n;
}

struct PdfOutputTest : ::testing::Test {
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
        im.fill(QColor(20, 40, 120));
        return im;
    }

    platform::FormatSettings saved;
    stock::StockLayouts layouts{&PdfOutputTest::logo};
    QTemporaryDir dir;
};

} // namespace

TEST_F(PdfOutputTest, BothLayoutsReadAndRenderAsThroughQPdfWriter)
{
    struct Case {
        const char *name;
        bool synthetic;
        int rows;
    };
    for (const Case &c : {Case{"analytical", false, 260}, Case{"synthetic", true, 150}}) {
        SCOPED_TRACE(c.name);
        auto doc = c.synthetic ? layouts.ppRelatorioSintetico.run(syntheticRows(c.rows))
                               : layouts.ppRelatorioAnalitico.run(analyticalRows(c.rows));
        const QString ours = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.name)));
        const QString theirs = dir.filePath(QStringLiteral("%1-qt.pdf").arg(QLatin1String(c.name)));
        writePdf(*doc, ours);
        writeThroughQPdfWriter(*doc, theirs);
        ASSERT_GE(doc->pageCount(), 3);

        const ToolRun text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ours, QStringLiteral("-")});
        const ToolRun expected = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), theirs, QStringLiteral("-")});
        ASSERT_EQ(text.exitCode, 0) << text.out.toStdString();
        EXPECT_EQ(text.out, expected.out);
        EXPECT_TRUE(text.out.contains(QStringLiteral("Pagina %1").arg(doc->pageCount())));

        // Every font embedded as a subset under a six-letter tag; no Type 3.
        const ToolRun fonts = runTool(QStringLiteral("pdffonts"), {ours});
        const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        EXPECT_GE(lines.size(), 2) << fonts.out.toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans\\S*\\s+CID TrueType\\s+"
                                                                        "Identity-H\\s+yes\\s+yes\\s+yes"))))
                << line.toStdString();

        const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), ours});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_FALSE(check.out.contains(QStringLiteral("WARNING"))) << check.out.toStdString();

        const ToolRun info = runTool(QStringLiteral("pdfinfo"), {ours});
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Title:\\s+Report\\n")))) << info.out.toStdString();
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Creator:\\s+ORVEX\\n"))));
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))));

        // The first, a middle and the last page at 100 dpi.
        for (int page : {1, doc->pageCount() / 2 + 1, doc->pageCount()}) {
            SCOPED_TRACE(page);
            QImage rendered[2];
            for (int k = 0; k < 2; ++k) {
                const QString prefix = dir.filePath(QStringLiteral("%1-%2-p%3").arg(QLatin1String(c.name)).arg(k).arg(page));
                runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), k ? theirs : ours, prefix});
                rendered[k].load(prefix + QStringLiteral(".png"));
            }
            ASSERT_FALSE(rendered[0].isNull());
            EXPECT_EQ(differingPixels(rendered[0], rendered[1]), 0);
        }
    }
}

TEST_F(PdfOutputTest, SecondThreadWritesTheSameBytes)
{
    auto doc = layouts.ppRelatorioAnalitico.run(analyticalRows(200));
    QByteArray bytes[2];
    // Threads under the process's own name: std::threads (Qt names its own,
    // and its idle ones come and go).
    const auto threads = [] {
        QFile self(QStringLiteral("/proc/self/comm"));
        const QByteArray name = self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
        qsizetype n = 0;
        for (const QString &t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(t));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll() == name)
                ++n;
        }
        return n;
    };
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one thread");
        QBuffer buf(&bytes[parallel]);
        buf.open(QIODevice::WriteOnly);
        // The stages' threads run while pages are handed over, and only then.
        const qsizetype before = threads();
        qsizetype during = 0;
        const auto onPage = [&](int) {
            during = std::max(during, threads());
            return true;
        };
        EXPECT_EQ(writePdfPages(*doc, buf, onPage, {parallel, 6}), doc->pageCount());
        if (parallel)
            EXPECT_GE(during, before + 2);
        else
            EXPECT_LE(during, before);
    }
    EXPECT_GT(bytes[0].size(), 10000);
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(PdfOutputTest, StopWritesNothingAndDeviceFailureThrows)
{
    auto doc = layouts.ppRelatorioAnalitico.run(analyticalRows(200));
    const QString path = dir.filePath(QStringLiteral("stopped.pdf"));
    int seen = 0;
    EXPECT_THROW(writePdf(*doc, path, [&](int painted) { seen = painted; return painted < 2; }), platform::EAbort);
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A device that fills up: the error names the file.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        try {
            writePdf(*doc, QStringLiteral("/dev/full"));
            ADD_FAILURE() << "no error";
        } catch (const platform::Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/full"))) << e.message().toStdString();
        }
    }
}

namespace {

// Rows read once, forward, as a query without a spool gives them.
class ForwardRows : public RowSource {
public:
    explicit ForwardRows(std::shared_ptr<VectorRowSource> rows) : m_rows(std::move(rows)) {}
    int columnCount() const override { return m_rows->columnCount(); }
    QString columnName(int col) const override { return m_rows->columnName(col); }
    void rewind() override { m_rows->rewind(); }
    bool next() override { return m_rows->next(); }
    Value value(int col) const override { return m_rows->value(col); }

private:
    std::shared_ptr<VectorRowSource> m_rows;
};

} // namespace

// Written straight through, the document gives up each page once written, on
// either thread arrangement and whether its rows seek or not; the file is the
// same as from a document that kept every page.
TEST_F(PdfOutputTest, WrittenThroughDocumentHoldsNoPages)
{
    auto kept = layouts.ppRelatorioAnalitico.run(analyticalRows(400));
    ASSERT_GE(kept->pageCount(), 6);
    QByteArray expected;
    {
        // A QPdfWriter rendering first: every page is kept and read again.
        writeThroughQPdfWriter(*kept, dir.filePath(QStringLiteral("kept-qt.pdf")));
        QBuffer buf(&expected);
        buf.open(QIODevice::WriteOnly);
        ASSERT_EQ(writePdfPages(*kept, buf), kept->pageCount());
    }
    for (bool forward : {false, true})
        for (bool parallel : {false, true}) {
            SCOPED_TRACE(testing::Message() << "forward " << forward << " parallel " << parallel);
            std::shared_ptr<RowSource> rows = analyticalRows(400);
            if (forward)
                rows = std::make_shared<ForwardRows>(std::static_pointer_cast<VectorRowSource>(rows));
            auto doc = layouts.ppRelatorioAnalitico.run(rows);
            size_t held = 0;
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            const int pages = writePdfPages(*doc, buf, [&](int) { held = std::max(held, doc->bytes()); return true; },
                                            {parallel, 3});
            EXPECT_EQ(pages, kept->pageCount());
            EXPECT_EQ(held, 0u);
            EXPECT_EQ(doc->bytes(), 0u);
            EXPECT_EQ(bytes, expected);

            // Writing again: rows that seek lay the pages out anew; rows that
            // cannot fail the write rather than give a file without pages.
            QByteArray again;
            QBuffer buf2(&again);
            buf2.open(QIODevice::WriteOnly);
            QString error;
            EXPECT_EQ(writePdfPages(*doc, buf2, {}, {parallel, 3}, &error), forward ? -1 : pages);
            EXPECT_EQ(error.isEmpty(), !forward);
            if (!forward)
                EXPECT_EQ(again, expected);
        }
}
