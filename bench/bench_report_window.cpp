// The product stock report window on a demo host database: the time from a
// click on Visualiza to the first page in the preview, for both layouts, over
// the window's default period (today) and over the whole half year of labels;
// then the longest preview taken to its last page and back to its first one
// page at a time, with the peak memory of that walk in a process of its own
// (the pages kept stay within the document's budget: dropped pages are laid
// out again from rows read back).
// usage: bench_report_window [LABELS]   (default 100000; runs offscreen unless
//        QT_QPA_PLATFORM says otherwise)
//        bench_report_window --walk DIR  (the walk alone, on an existing host database)
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "forms/preview.h"
#include "lookup/dialogs.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "report/viewer.h"
#include "reports/stock/rprodutoestoque.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Sample {
    double ms = 0;
    double cpuMs = 0;
    int pages = 0;
    bool complete = false;
};

// One click on Visualiza; the time until the preview shows its first page.
Sample clickToFirstPage(stock::TF_RProdutoEstoque &w)
{
    Sample s;
    QElapsedTimer timer;
    double cpu0 = 0;
    platform::testing::onNextModal([&](QWidget *modal) {
        auto *preview = qobject_cast<forms::TF_Preview *>(modal);
        if (!preview)
            return;
        platform::testing::waitFor([&] { return preview->ppViewer1->pagesProduced() >= 1; }, 60000);
        s.ms = double(timer.nsecsElapsed()) / 1e6;
        s.cpuMs = (cpuNow() - cpu0) * 1000.0;
        s.pages = preview->ppViewer1->pagesProduced();
        s.complete = preview->ppViewer1->isComplete();
        preview->Close();
    });
    cpu0 = cpuNow();
    timer.start();
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    platform::testing::clearModalActions();
    QApplication::processEvents();
    return s;
}

// While the preview of a long report is still producing pages: the longest
// wait of a 10 ms timer (how long the window can be kept from answering), the
// time of each paging step, and the time from Close to the window gone.
struct Responsiveness {
    double worstTimerMs = 0;
    double worstPageMs = 0;
    double closeMs = 0;
    int pagesAtClose = 0;
    bool stillProducing = false;
};

Responsiveness whileProducing(stock::TF_RProdutoEstoque &w)
{
    Responsiveness r;
    QElapsedTimer closing;
    platform::testing::onNextModal([&](QWidget *modal) {
        auto *preview = qobject_cast<forms::TF_Preview *>(modal);
        if (!preview)
            return;
        report::Viewer *v = preview->ppViewer1;
        platform::testing::waitFor([&] { return v->pagesProduced() >= 1; }, 60000);
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            r.worstTimerMs = std::max(r.worstTimerMs, double(gap.nsecsElapsed()) / 1e6 - 10.0);
            gap.restart();
        });
        tick.start(10);
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < 3000 && !v->isComplete()) {
            QElapsedTimer step;
            step.start();
            v->nextPage();
            r.worstPageMs = std::max(r.worstPageMs, double(step.nsecsElapsed()) / 1e6);
            QTest::qWait(50);
        }
        tick.stop();
        r.stillProducing = !v->isComplete();
        r.pagesAtClose = v->pagesProduced();
        closing.start();
        preview->Close();
    });
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    r.closeMs = double(closing.nsecsElapsed()) / 1e6;
    platform::testing::clearModalActions();
    QApplication::processEvents();
    return r;
}

// Resident memory now and its high-water mark since the last resetPeak(), in MB.
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Click, the first page, Ctrl+End (every page made), every page back one at a
// time to the second, then Ctrl+Home.
struct Walk {
    double firstMs = 0, lastMs = 0, backMs = 0, worstBackMs = 0, homeMs = 0;
    int backSteps = 0;
    int pages = 0, reproduced = 0;
    double keptMb = 0, startMb = 0, peakMb = 0, endMb = 0, anonMb = 0, fileMb = 0;
    bool peakOwn = false;
};

Walk lastAndBack(stock::TF_RProdutoEstoque &w)
{
    Walk r;
    malloc_trim(0);
    r.peakOwn = resetPeak();
    r.startMb = statusMb("VmRSS:");
    QElapsedTimer timer;
    platform::testing::onNextModal([&](QWidget *modal) {
        auto *preview = qobject_cast<forms::TF_Preview *>(modal);
        if (!preview)
            return;
        report::Viewer *v = preview->ppViewer1;
        platform::testing::waitFor([&] { return v->pagesProduced() >= 1; }, 60000);
        r.firstMs = double(timer.nsecsElapsed()) / 1e6;
        QElapsedTimer step;
        step.start();
        v->lastPage(); // what Ctrl+End does
        r.lastMs = double(step.nsecsElapsed()) / 1e6;
        r.pages = v->pagesProduced();
        step.restart();
        for (int at = v->absolutePageNo(); at > 2; at = v->absolutePageNo()) {
            QElapsedTimer one;
            one.start();
            v->priorPage();
            QApplication::processEvents();
            r.worstBackMs = std::max(r.worstBackMs, double(one.nsecsElapsed()) / 1e6);
            ++r.backSteps;
        }
        r.backMs = double(step.nsecsElapsed()) / 1e6;
        step.restart();
        v->firstPage(); // Ctrl+Home
        QApplication::processEvents();
        r.homeMs = double(step.nsecsElapsed()) / 1e6;
        r.reproduced = v->document()->reproduced();
        r.keptMb = double(v->document()->bytes()) / 1048576.0;
        r.peakMb = statusMb("VmHWM:");
        r.endMb = statusMb("VmRSS:");
        r.anonMb = statusMb("RssAnon:");
        r.fileMb = statusMb("RssFile:");
        preview->Close();
    });
    timer.start();
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    platform::testing::clearModalActions();
    QApplication::processEvents();
    return r;
}

// The walk to the last page and back, in a process of its own (so that its
// peak is not the database generation's): bench_report_window --walk DIR.
int walkChild(const QString &dir)
{
    hostdb::registerStoredCode();
    std::unique_ptr<db::Connection> conn = db::sqlite::open(dir, {QStringLiteral("SERVER NAME=") + dir});
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    {
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;")});
        q.execSQL();
    }
    lookup::createDialogs();
    int rc = 0;
    {
        stock::TF_RProdutoEstoque w;
        w.show();
        w.activateWindow();
        QTest::qWaitForWindowActive(&w);
        w.rgTipoRelatorio->SetItemIndex(0);
        w.dataInicial->SetDate(platform::Date() - 200);
        const Walk walk = lastAndBack(w);
        std::printf("last page and back (analytical, half year, %d pages): first page %.1f ms, Ctrl+End %.0f ms, "
                    "%d pages back one by one %.0f ms (worst step %.1f ms), Ctrl+Home %.1f ms; %d pages laid out "
                    "again, %.1f MB of pages kept; "
                    "resident %.0f MB before the click, peak %.0f MB%s, %.0f MB at the end (%.0f MB heap, %.0f MB "
                    "mapped files)\n",
                    walk.pages, walk.firstMs, walk.lastMs, walk.backSteps, walk.backMs, walk.worstBackMs, walk.homeMs,
                    walk.reproduced, walk.keptMb,
                    walk.startMb, walk.peakMb, walk.peakOwn ? "" : " (since start: no /proc/self/clear_refs)",
                    walk.endMb, walk.anonMb, walk.fileMb);
        rc = walk.pages > 0 ? 0 : 1;
    }
    lookup::destroyDialogs();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Application::instance().setOnException([](QObject *, const platform::Exception &e) {
        std::printf("error: %s\n", e.what());
    });
    if (argc > 2 && qstrcmp(argv[1], "--walk") == 0)
        return walkChild(QString::fromLocal8Bit(argv[2]));
    const qint64 labels = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;

    QElapsedTimer gen;
    gen.start();
    hostdb::TempHostDb host(labels);
    std::printf("demo host database: %lld labels, made in %.1f s\n", static_cast<long long>(labels),
                double(gen.elapsed()) / 1000.0);
    std::unique_ptr<db::Connection> conn = host.connect();
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    {
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;")});
        q.execSQL();
    }
    lookup::createDialogs();

    {
        stock::TF_RProdutoEstoque w;
        w.show();
        w.activateWindow();
        QTest::qWaitForWindowActive(&w);
        const struct {
            const char *name;
            int layout;
            bool halfYear;
        } runs[] = {
            {"analytical, today", 0, false},
            {"synthetic, today", 1, false},
            {"analytical, half year", 0, true},
            {"synthetic, half year", 1, true},
        };
        std::printf("%-24s %10s %10s %10s %8s\n", "click to first page", "median ms", "best ms", "cpu ms", "pages");
        for (const auto &r : runs) {
            w.rgTipoRelatorio->SetItemIndex(r.layout);
            w.dataInicial->SetDate(r.halfYear ? platform::Date() - 200 : platform::Date());
            std::vector<Sample> samples;
            for (int i = 0; i < 5; ++i)
                samples.push_back(clickToFirstPage(w));
            std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.ms < b.ms; });
            const Sample &median = samples.at(samples.size() / 2);
            std::printf("%-24s %10.1f %10.1f %10.1f %8d%s\n", r.name, median.ms, samples.front().ms, median.cpuMs,
                        median.pages, median.complete ? " (all)" : "");
        }
        // The whole half year, analytical: the longest report the window makes.
        w.rgTipoRelatorio->SetItemIndex(0);
        w.dataInicial->SetDate(platform::Date() - 200);
        const Responsiveness resp = whileProducing(w);
        std::printf("while producing (%d pages made, %s): worst timer delay %.1f ms, worst page step %.1f ms, "
                    "close %.1f ms\n",
                    resp.pagesAtClose, resp.stillProducing ? "still producing" : "all made", resp.worstTimerMs,
                    resp.worstPageMs, resp.closeMs);
    }
    lookup::destroyDialogs();
    std::fflush(stdout);
    // The walk needs a fresh process: its own peak, its own page cache of the database.
    QProcess walk;
    walk.setProcessChannelMode(QProcess::ForwardedChannels);
    walk.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--walk"), host.dir()});
    walk.waitForFinished(-1);
    return 0;
}
