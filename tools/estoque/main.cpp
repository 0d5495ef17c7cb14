// orvex-estoque: writes the product stock report of a host database as PDF,
// and its rows as a workbook or CSV.
#include "estoque_cli.h"
#include "i18n/langdispatcher.h"
#include "i18n/languageformats.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/allocator.h"

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_signal = 0;

void onSignal(int sig)
{
    g_signal = sig;
}

// Progress on standard error: one line redrawn in place on a terminal, a
// plain line now and then otherwise (a log file keeps a few lines, not
// thousands).
class Progress {
public:
    Progress() : m_tty(::isatty(STDERR_FILENO) == 1) {}
    void show(const QString &what, qint64 done, qint64 total)
    {
        if (m_tty) {
            QString line;
            if (total > 0) {
                const int width = 30;
                const int filled = int(done * width / total);
                line = QStringLiteral("[%1%2] %3% %4 (%5 of %6)")
                           .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('-')))
                           .arg(done * 100 / total, 3)
                           .arg(what)
                           .arg(done)
                           .arg(total);
            } else {
                line = QStringLiteral("%1: %2").arg(what).arg(done);
            }
            std::fprintf(stderr, "\r%-*s", m_width, qPrintable(line));
            m_width = std::max(m_width, int(line.size()));
            m_open = true;
        } else if (what != m_lastWhat || (total > 0 ? done * 10 / total != m_lastStep : done - m_lastDone >= 1000)) {
            std::fprintf(stderr, "%s: %lld%s\n", qPrintable(what), static_cast<long long>(done),
                         total > 0 ? qPrintable(QStringLiteral(" of %1").arg(total)) : "");
            m_lastWhat = what;
            m_lastStep = total > 0 ? done * 10 / total : 0;
            m_lastDone = done;
        }
        std::fflush(stderr);
    }
    // Ends the line in place before other text is written.
    void clear()
    {
        if (m_open)
            std::fprintf(stderr, "\r%-*s\r", m_width, "");
        m_open = false;
    }

private:
    bool m_tty;
    bool m_open = false;
    int m_width = 0;
    QString m_lastWhat;
    qint64 m_lastStep = -1;
    qint64 m_lastDone = 0;
};

} // namespace

int main(int argc, char **argv)
{
    report::tuneAllocatorForLargeReports();
    // Fonts and PDF need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The report is Portuguese: a desktop without regional settings prints
    // its numbers as a Brazilian reader reads them.
    platform::FormatSettings fs = i18n::formatsFor(i18n::LangDispatcher::Portuguese);
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    platform::setFormatSettings(fs);

    Progress progress;
    auto log = [&progress](const QString &s) {
        progress.clear();
        std::fprintf(stderr, "%s\n", qPrintable(s));
    };
    QStringList args = app.arguments();
    args.removeFirst();
    estoque::Options opts;
    QString error;
    if (!estoque::parseArguments(args, opts, error)) {
        log(QStringLiteral("orvex-estoque: ") + error);
        std::fputs(qPrintable(estoque::usage()), stderr);
        return estoque::BadArguments;
    }
    if (opts.help) {
        std::fputs(qPrintable(estoque::usage()), stdout);
        return estoque::Ok;
    }
    // Ctrl+C or a TERM signal stops the run between pages or rows; the files
    // being written are dropped.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    estoque::Hooks hooks;
    hooks.log = log;
    hooks.progress = [&progress](const QString &what, qint64 done, qint64 total) { progress.show(what, done, total); };
    hooks.stop = [] { return g_signal != 0; };
    int code = estoque::Failed;
    try {
        code = estoque::run(opts, hooks);
    } catch (const platform::Exception &e) {
        log(QStringLiteral("orvex-estoque: ") + e.message());
    }
    progress.clear();
    if (code == estoque::Stopped && g_signal == SIGTERM)
        return 128 + SIGTERM;
    return code;
}
