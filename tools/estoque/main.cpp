// orvex-estoque: writes the product stock report of a host database as PDF.
#include "estoque_cli.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/allocator.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    report::tuneAllocatorForLargeReports();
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
