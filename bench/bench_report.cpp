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
// End to end (--end-to-end): orvex-estoque writing the analytical report of
// a host database of LABELS labels (company 1, every date), beside its peers
// drawing the same layout from the same rows (orvex-estoque --csv, written
// once and not timed): ReportLab's canvas and PDFKit (Node.js; installed
// into the build by scripts/install-bench-deps.sh). Each is a whole process,
// timed from outside: wall, processor time and peak memory of the child, the
// median of RUNS runs, and how many times ours is faster.
// usage: bench_report [N ...]            (default: 10000 100000 1000000, then --end-to-end 1000000 1)
//        bench_report --case KIND N OUT  (one case; KIND analytical|analytical-seekable|synthetic|
//                                         floor-analytical|floor-synthetic)
//        bench_report --end-to-end [LABELS [RUNS [DB_DIR]]]  (default: 1000000 3; the database is
//                                         made in DB_DIR when missing, else in a temporary folder)
#include "bench/generated_rows.h"
#include "report/allocator.h"
#include "report/pdf.h"
#include "report/painter.h"
#include "reports/stock/stock_layouts.h"
#include "platform/format.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// --- end to end -------------------------------------------------------------

struct Run {
    bool ok = false;
    double wall = 0, cpu = 0, peakMb = 0;
    QString output; // what it printed on both streams
    std::vector<double> threadCpu; // seconds by thread, the most first (when asked for)
};

// Processor seconds of each thread of a running process, by thread id, from
// /proc (utime + stime); a thread's last moments after the last look are lost.
void sampleThreads(pid_t pid, std::map<long, double> &seconds)
{
    static const double tick = double(sysconf(_SC_CLK_TCK));
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds[tid.toLong()] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
}

// One child process, its output to a file; its own processor time and peak
// from wait4.
Run runProcess(const QString &program, const QStringList &args, const QString &outputFile,
               const QByteArray &nodePath = {}, bool threads = false)
{
    std::vector<QByteArray> argv8{program.toLocal8Bit()};
    for (const QString &a : args)
        argv8.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray out8 = outputFile.toLocal8Bit();
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out8.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
            _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        if (!nodePath.isEmpty())
            setenv("NODE_PATH", nodePath.constData(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    if (pid < 0)
        return r;
    int status = 0;
    rusage ru{};
    std::map<long, double> perThread;
    for (;;) {
        const pid_t done = wait4(pid, &status, threads ? WNOHANG : 0, &ru);
        if (done == pid)
            break;
        if (done != 0)
            return r;
        sampleThreads(pid, perThread);
        usleep(10000);
    }
    for (const auto &[tid, secs] : perThread)
        r.threadCpu.push_back(secs);
    std::sort(r.threadCpu.rbegin(), r.threadCpu.rend());
    r.wall = t.nsecsElapsed() / 1e9;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.peakMb = ru.ru_maxrss / 1024.0;
    QFile f(outputFile);
    if (f.open(QIODevice::ReadOnly))
        r.output = QString::fromUtf8(f.readAll());
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int endToEnd(qint64 labels, int runs, QString dbDir)
{
    const QString hostdb = QStringLiteral(ORVEX_HOSTDB), estoque = QStringLiteral(ORVEX_ESTOQUE);
    const QString nodeModules = QStringLiteral(ORVEX_BENCH_NODE_MODULES);
    QTemporaryDir tmp;
    if (dbDir.isEmpty())
        dbDir = tmp.filePath(QStringLiteral("hostdb"));
    const QString log = tmp.filePath(QStringLiteral("output.txt"));
    if (!QFileInfo::exists(dbDir)) {
        std::printf("making a host database of %lld labels in %s\n", labels, qPrintable(dbDir));
        std::fflush(stdout);
        const Run made = runProcess(hostdb, {QStringLiteral("create"), dbDir, QStringLiteral("--labels"), QString::number(labels),
                                             QStringLiteral("--role-password"), QStringLiteral("bench-only")}, log);
        if (!made.ok) {
            std::fprintf(stderr, "bench_report: orvex-hostdb create failed:\n%s\n", qPrintable(made.output));
            return 1;
        }
    }
    const QStringList common{QStringLiteral("--db"), dbDir, QStringLiteral("--empresa"), QStringLiteral("1"),
                             QStringLiteral("--de"), QStringLiteral("01/01/2000"), QStringLiteral("--ate"),
                             QStringLiteral("31/12/2099")};
    const QString csv = tmp.filePath(QStringLiteral("rows.csv")), pdf = tmp.filePath(QStringLiteral("out.pdf"));
    const Run rows = runProcess(estoque, common + QStringList{QStringLiteral("--csv"), csv}, log);
    if (!rows.ok) {
        std::fprintf(stderr, "bench_report: orvex-estoque --csv failed:\n%s\n", qPrintable(rows.output));
        return 1;
    }
    const bool havePdfkit = QFileInfo::exists(nodeModules + QStringLiteral("/pdfkit/package.json"));
    if (!havePdfkit)
        std::fprintf(stderr, "bench_report: no PDFKit in %s (scripts/install-bench-deps.sh); its peer is left out\n",
                     qPrintable(nodeModules));
    struct Contender {
        const char *name;
        QString program;
        QStringList args;
        QByteArray nodePath;
        bool present = true;
        std::vector<double> wall, cpu, peak;
        std::vector<double> threads; // of the last run
        int pages = 0;
        bool failed = false;
    };
    std::vector<Contender> all;
    all.push_back({"orvex-estoque", estoque, common + QStringList{QStringLiteral("--pdf"), pdf}, {}});
    all.push_back({"reportlab-canvas", QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(ORVEX_SOURCE_DIR "/bench/bench_report_reportlab.py"), QStringLiteral("--csv"), csv, pdf}, {}});
    all.push_back({"pdfkit", QStringLiteral("/usr/bin/env"),
                   {QStringLiteral("node"), QStringLiteral(ORVEX_SOURCE_DIR "/bench/bench_report_pdfkit.js"), csv, pdf},
                   nodeModules.toLocal8Bit(), havePdfkit});
    const QRegularExpression ourPages(QStringLiteral(": (\\d+) pages"));
    // Turn about, run by run, so that a drift of the machine's speed meets all alike.
    for (int i = 0; i < runs; ++i)
        for (Contender &c : all) {
            if (!c.present || c.failed)
                continue;
            const Run r = runProcess(c.program, c.args, log, c.nodePath, c.program == estoque);
            if (!r.ok) {
                std::fprintf(stderr, "bench_report: %s failed:\n%s\n", c.name, qPrintable(r.output.right(2000)));
                c.failed = true;
                continue;
            }
            c.wall.push_back(r.wall);
            c.cpu.push_back(r.cpu);
            c.peak.push_back(r.peakMb);
            c.threads = r.threadCpu;
            if (c.program == estoque) {
                const auto m = ourPages.match(r.output);
                c.pages = m.hasMatch() ? m.captured(1).toInt() : 0;
            } else {
                c.pages = parse(r.output.trimmed().split(QLatin1Char('\n')).last()).pages;
            }
            QFile::remove(pdf);
        }
    qint64 rowCount = 0; // the lines of the CSV after its header (no text of these rows breaks a line)
    if (QFile f(csv); f.open(QIODevice::ReadOnly))
        for (f.readLine(); !f.readLine().isEmpty();)
            ++rowCount;
    std::printf("End to end: the analytical report of company 1, %lld labels (%lld rows), every process whole\n"
                "(start-up included), median of %d runs; the peers read the rows from orvex-estoque --csv.\n",
                labels, rowCount, runs);
    const double ours = median(all[0].wall);
    for (const Contender &c : all) {
        if (!c.present || c.wall.empty()) {
            std::printf("  %-17s %s\n", c.name, c.present ? "failed" : "not installed");
            continue;
        }
        const double wall = median(c.wall);
        std::printf("  %-17s %7.2f s wall %7.2f s cpu %7.1f MB peak %6d pages", c.name, wall, median(c.cpu),
                    median(c.peak), c.pages);
        if (&c != &all[0] && ours > 0)
            std::printf("   ours %.1fx faster", wall / ours);
        std::printf("\n");
        double total = 0;
        for (double t : c.threads)
            total += t;
        if (total > 0) {
            // Whether the cores share the work: each thread's part of the run's processor time.
            std::printf("  %-17s threads' share of its processor time (last run):", "");
            for (double t : c.threads)
                if (t / total >= 0.005)
                    std::printf(" %.0f %%", 100 * t / total);
            std::printf("\n");
        }
    }
    return all[0].wall.empty() ? 1 : 0;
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
    if (!args.isEmpty() && args[0] == QLatin1String("--end-to-end"))
        return endToEnd(args.value(1, QStringLiteral("1000000")).toLongLong(), std::max(1, args.value(2, QStringLiteral("3")).toInt()),
                        args.value(3));

    QList<qint64> sizes;
    for (const QString &a : args)
        sizes << a.toLongLong();
    const bool defaults = sizes.isEmpty();
    if (defaults)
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
    // The whole program beside its peers, once, in the default run.
    return defaults ? endToEnd(1000000, 1, {}) : 0;
}
