// Report engine figures: both stock layouts to PDF for N generated rows, with
// the wall time, rows and pages per second, peak memory, PDF bytes per page and
// the time until the first page exists. Beside them the floor (the same strings
// drawn as glyph runs at precomputed positions, no layout) and, for the
// analytical layout, a peer: ReportLab's canvas drawing the same rows
// (bench/bench_report_reportlab.py, run with the system's python3).
// Each case runs in a child process of its own, so that peak memory is its own.
// The report's rows read forward only, as the query rows of the preview and
// orvex-estoque do, so the document keeps every page; the "-seekable" case
// gives rows that can seek, to show the page budget at work.
// usage: bench_report [N ...]            (default: 10000 100000 1000000)
//        bench_report --case KIND N OUT  (one case; KIND analytical|analytical-seekable|synthetic|
//                                         floor-analytical|floor-synthetic)
#include "bench/generated_rows.h"
#include "report/allocator.h"
#include "report/pdf.h"
#include "report/painter.h"
#include "reports/stock/stock_layouts.h"
#include "platform/format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <sys/resource.h>

using namespace report;

namespace {

// Analytical rows as Q_Relatorio gives them (shared with bench_pdf_writers).
using bench::AnalyticalRows;

// Synthetic rows: three rows a product, the last with its third slot empty;
// forward only, as the query rows.
class SyntheticRows : public RowSource {
public:
    explicit SyntheticRows(qint64 n) : m_n(n) {}
    int columnCount() const override { return int(cols().size()); }
    QString columnName(int c) const override { return cols().value(c); }
    void rewind() override { m_i = -1; }
    bool next() override { return ++m_i < m_n || (m_i = m_n, false); }
    Value value(int c) const override
    {
        const qint64 i = m_i, product = i / 3, line = i / 20000;
        const bool lastRow = i % 3 == 2;
        auto slotUsed = [&](int k) { return !(lastRow && k == 2); };
        if (c == 0) return Value::fromInt(line + 1);
        if (c == 1) return Value::fromText(QStringLiteral("LINHA %1").arg(line + 1, 3, 10, QLatin1Char('0')));
        if (c == 2) return Value::fromText(QString::number(1000 + product));
        if (c == 3) return Value::fromText(QStringLiteral("PRODUTO %1").arg(product, 5, 10, QLatin1Char('0')));
        if (c == 4) return Value::fromText(QStringLiteral("FRIGORIFICO MODELO"));
        if (c == 5) return Value::fromFloat(lastRow ? 200 : 300);
        if (c == 6) return Value::fromInt(lastRow ? 20 : 30);
        if (c == 7) return Value::fromInt(lastRow ? 8 : 12);
        const int k = (c - 8) % 3, kind = (c - 8) / 3; // DATA, PESO, QTDE_DIAS, CAIXAS
        if (c >= 8 && c < 20) {
            if (!slotUsed(k))
                return kind == 0 ? Value() : Value::fromInt(0);
            switch (kind) {
            case 0: return Value::fromDateTime(46000 + double((i + k * 7) % 60));
            case 1: return Value::fromFloat(100 + double((i * 31 + k) % 1000) / 8.0);
            case 2: return Value::fromInt((i + k * 7) % 60);
            case 3: return Value::fromInt(4);
            }
        }
        if (c == 20) return Value::fromText(QStringLiteral("ORVEX"));
        if (c == 21) return Value::fromText(QStringLiteral("1 - FRIGORIFICO MODELO"));
        if (c == 22) return Value::fromText(QStringLiteral("<Todas>"));
        if (c == 23) return Value::fromText(QStringLiteral("<Todos>"));
        if (c == 24) return Value::fromText(QStringLiteral("01/11/2025 à 30/11/2025"));
        return {};
    }
    static const QStringList &cols()
    {
        static const QStringList c{"CODIGO_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "RAZAO_SOCIAL",
                                   "TOTAL_PESO", "TOTAL_CAIXAS", "TOTAL_QUANTIDADE", "DATA_1", "DATA_2", "DATA_3",
                                   "PESO_1", "PESO_2", "PESO_3", "QTDE_DIAS_1", "QTDE_DIAS_2", "QTDE_DIAS_3",
                                   "CAIXAS_1", "CAIXAS_2", "CAIXAS_3", "USUARIO", "P_CODIGO_EMPRESA",
                                   "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
        return c;
    }

private:
    qint64 m_n, m_i = -1;
};

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The resident high-water mark (VmHWM); resetPeak() starts it again from the
// current size, so that a phase's peak is its own.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

bool resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QImage benchLogo()
{
    QImage im(300, 100, QImage::Format_RGB32);
    im.fill(QColor(20, 40, 120));
    return im;
}

std::shared_ptr<Document> makeDoc(stock::StockLayouts &layouts, bool synthetic, qint64 n, bool seekable = false)
{
    if (synthetic)
        return layouts.ppRelatorioSintetico.run(std::make_shared<SyntheticRows>(n));
    return layouts.ppRelatorioAnalitico.run(std::make_shared<AnalyticalRows>(n, seekable));
}

// One case, printed as: kind rows pages seconds firstPageMs peakMB bytesPerPage cpuSeconds cacheMB
int runCase(const QString &kind, qint64 n, const QString &out)
{
    const bool synthetic = kind.contains(QLatin1String("synthetic"));
    stock::StockLayouts layouts(benchLogo);
    QElapsedTimer t;
    if (!kind.startsWith(QLatin1String("floor"))) {
        const double cpu0 = cpuSeconds();
        t.start();
        auto doc = makeDoc(layouts, synthetic, n, kind.endsWith(QLatin1String("-seekable")));
        // The first page laid out and drawn, as the floor and the peer count
        // it: drawn into a PDF of its own, whose time the total leaves out.
        QElapsedTimer draw;
        draw.start();
        {
            QPdfWriter firstPage(out + QStringLiteral(".first.pdf"));
            paintPages(*doc, firstPage, 1, 1);
        }
        const double drawMs = draw.nsecsElapsed() / 1e6;
        QFile::remove(out + QStringLiteral(".first.pdf"));
        const double first = t.nsecsElapsed() / 1e6;
        writePdf(*doc, out);
        const double secs = (t.nsecsElapsed() / 1e6 - drawMs) / 1e3;
        const int pages = doc->pageCount();
        std::printf("%s %lld %d %.3f %.1f %.1f %.0f %.3f %.1f\n", qPrintable(kind), n, pages, secs, first, peakMb(),
                    double(QFileInfo(out).size()) / pages, cpuSeconds() - cpu0, doc->bytes() / 1048576.0);
        return 0;
    }
    // The floor: lay out first (not timed), keep only strings, positions and
    // fonts, then draw each string as a glyph run from the cached metrics.
    auto doc = makeDoc(layouts, synthetic, n);
    const int pages = doc->pageCount();
    struct Item { float x, y; int font; };
    std::vector<std::vector<Item>> items{size_t(pages)};
    std::vector<std::vector<QString>> strings{size_t(pages)};
    std::map<int, std::pair<FontFace, double>> fonts; // face and point size by font id
    for (int i = 0; i < pages; ++i) {
        const Page *p = doc->page(i);
        for (const TextRun &r : p->texts) {
            items[size_t(i)].push_back({float(r.xMm() * 72 / 25.4), float((r.yMm() + doc->face(r.font).ascentEm() * doc->font(r.font).pointSize * 25.4 / 72) * 72 / 25.4), r.font});
            strings[size_t(i)].push_back(p->text(r));
            if (!fonts.count(r.font))
                fonts.emplace(r.font, std::make_pair(doc->face(r.font), double(doc->font(r.font).pointSize)));
        }
    }
    // The laid-out document goes before drawing: the floor's peak is that of
    // its strings, positions and drawing alone.
    const double cacheMb = doc->bytes() / 1048576.0;
    doc.reset();
    if (!resetPeak())
        std::fprintf(stderr, "bench_report: the peak of %s includes its layout (no /proc/self/clear_refs)\n",
                     qPrintable(kind));
    const double cpu0 = cpuSeconds();
    t.start();
    QPdfWriter writer(out);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
    std::vector<quint32> glyphs;
    std::vector<QPointF> pos;
    double first = 0;
    for (int i = 0; i < pages; ++i) {
        if (i)
            writer.newPage();
        for (size_t k = 0; k < items[size_t(i)].size(); ++k) {
            const Item &it = items[size_t(i)][k];
            const auto &[face, size] = fonts.at(it.font);
            glyphs.clear();
            pos.clear();
            double x = it.x;
            for (QChar c : strings[size_t(i)][k]) {
                const auto g = face.glyph(c.unicode());
                glyphs.push_back(g.index);
                pos.emplace_back(x, it.y);
                x += g.advance * size;
            }
            QGlyphRun run;
            run.setRawFont(face.rawFont(size));
            run.setRawData(glyphs.data(), pos.data(), int(glyphs.size()));
            painter.drawGlyphRun(QPointF(), run);
        }
        if (i == 0)
            first = t.nsecsElapsed() / 1e6;
    }
    painter.end();
    const double secs = t.nsecsElapsed() / 1e9;
    std::printf("%s %lld %d %.3f %.1f %.1f %.0f %.3f %.1f\n", qPrintable(kind), n, pages, secs, first, peakMb(),
                double(QFileInfo(out).size()) / pages, cpuSeconds() - cpu0, cacheMb);
    return 0;
}

struct Result {
    bool ok = false;
    qint64 rows = 0;
    int pages = 0;
    double secs = 0, firstMs = 0, peak = 0, bytesPerPage = 0, cpu = 0, cacheMb = 0;
};

Result parse(const QString &line)
{
    Result r;
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 9)
        return r;
    r.ok = true;
    r.rows = f[1].toLongLong();
    r.pages = f[2].toInt();
    r.secs = f[3].toDouble();
    r.firstMs = f[4].toDouble();
    r.peak = f[5].toDouble();
    r.bytesPerPage = f[6].toDouble();
    r.cpu = f[7].toDouble();
    r.cacheMb = f[8].toDouble();
    return r;
}

Result child(const QString &self, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return parse(QString::fromUtf8(p.readAllStandardOutput()));
}

void printRow(const char *what, const Result &r)
{
    if (!r.ok) {
        std::printf("  %-22s failed\n", what);
        return;
    }
    std::printf("  %-21s %7.2f s wall %7.2f s cpu %9.0f rows/s %7.0f pages/s %6d pages %6.1f MB peak %6.1f MB pages"
                " %5.0f B/page %7.1f ms first page\n",
                what, r.secs, r.cpu, r.rows / r.secs, r.pages / r.secs, r.pages, r.peak, r.cacheMb, r.bytesPerPage, r.firstMs);
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepareReportProcess();
    QApplication app(argc, argv);
    platform::setFormatSettings(platform::FormatSettings::ptBR());
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--case"))
        return runCase(args[1], args[2].toLongLong(), args[3]);

    QList<qint64> sizes;
    for (const QString &a : args)
        sizes << a.toLongLong();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::printf("Rows read forward only, as the query rows of orvex-estoque; the PDF is written straight through, so\n"
                "the document gives up each page once written (MB pages: what it holds at the end; the floor's, every\n"
                "page). \"-seekable\": rows that can seek, as the preview's spooled query rows.\n"
                "Peak: resident high-water mark; the floor's counts its drawing only (its layout is freed first).\n"
                "First page: laid out and drawn (the report into a PDF of its own, left out of the total time;\n"
                "the floor and ReportLab into their output). Logo: the same 300 x 100 bitmap in all three.\n");
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const QString script = QStringLiteral(ORVEX_SOURCE_DIR "/bench/bench_report_reportlab.py");
    for (qint64 n : sizes) {
        std::printf("%lld rows\n", n);
        for (const char *kind : {"analytical", "analytical-seekable", "floor-analytical", "synthetic", "floor-synthetic"}) {
            const QString out = dir.filePath(QStringLiteral("%1-%2.pdf").arg(QLatin1String(kind)).arg(n));
            printRow(kind, child(self, {QStringLiteral("--case"), QLatin1String(kind), QString::number(n), out}));
            QFile::remove(out);
            std::fflush(stdout);
        }
        // The peer: the system's python3 carries ReportLab.
        const QString out = dir.filePath(QStringLiteral("reportlab-%1.pdf").arg(n));
        QProcess py;
        py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        py.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(n), out});
        Result r;
        if (py.waitForFinished(-1) && py.exitCode() == 0)
            r = parse(QString::fromUtf8(py.readAllStandardOutput()));
        printRow("reportlab-analytical", r);
        QFile::remove(out);
        std::fflush(stdout);
    }
    return 0;
}
