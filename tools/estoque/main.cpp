// orvex-estoque: writes the product stock report of a host database as PDF.
#include "estoque_cli.h"
#include "platform/exceptions.h"
#include "platform/format.h"

#include <QGuiApplication>
#include <cstdio>
#include <malloc.h>

int main(int argc, char **argv)
{
    // The PDF writer allocates and frees many mid-sized buffers per page; keeping
    // freed memory in the process instead of returning it at once halves the time.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Fonts and PDF need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::FormatSettings fs = platform::FormatSettings::fromSystemLocale();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    platform::setFormatSettings(fs);

    auto log = [](const QString &s) { std::fprintf(stderr, "%s\n", qPrintable(s)); };
    QStringList args = app.arguments();
    args.removeFirst();
    estoque::Options opts;
    QString error;
    if (!estoque::parseArguments(args, opts, error)) {
        log(QStringLiteral("orvex-estoque: ") + error);
        std::fputs(qPrintable(estoque::usage()), stderr);
        return estoque::BadArguments;
    }
    try {
        return estoque::run(opts, log);
    } catch (const platform::Exception &e) {
        log(QStringLiteral("orvex-estoque: ") + e.message());
        return estoque::Failed;
    }
}
