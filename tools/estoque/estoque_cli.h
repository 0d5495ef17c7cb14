#pragma once
// orvex-estoque: the product stock report without a window, for scripts and
// schedules. The same keys, switching, queries and layouts as the report window.
#include <QString>
#include <QStringList>
#include <functional>

namespace estoque {

struct Options {
    QString db;
    double empresa = 0;
    QString linha = QStringLiteral("0");
    QString produto = QStringLiteral("0");
    QString de, ate;          // dd/mm/yyyy; today when empty
    bool sintetico = false;
    QString pdf;
    QString user;             // database user shown in the page footer
};

// Exit codes: 0 written, 1 failure while running, 2 bad arguments.
enum Exit { Ok = 0, Failed = 1, BadArguments = 2 };

// Parses the arguments (without the program name); on failure returns false
// with the message in error.
bool parseArguments(const QStringList &args, Options &out, QString &error);

// Runs the report into the PDF file. Messages (warnings, progress) go to log.
int run(const Options &opts, const std::function<void(const QString &)> &log);

QString usage();

} // namespace estoque
