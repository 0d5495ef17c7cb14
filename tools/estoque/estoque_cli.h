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
    QString pdf;              // the report as PDF
    QString xlsx;             // the query's rows as a workbook
    QString csv;              // the query's rows as CSV
    QString user;             // database user shown in the page footer
};

// What a run tells its caller besides messages.
struct Hooks {
    std::function<void(const QString &)> log;                      // warnings and results
    std::function<void(const QString &what, qint64 done, qint64 total)> progress; // total 0: unknown
    std::function<bool()> stop;                                    // true: end now, write nothing
};

// Exit codes: 0 written, 1 failure while running, 2 bad arguments, 130 stopped
// by the user (nothing written).
enum Exit { Ok = 0, Failed = 1, BadArguments = 2, Stopped = 130 };

// Parses the arguments (without the program name); on failure returns false
// with the message in error.
bool parseArguments(const QStringList &args, Options &out, QString &error);

// Runs the report into the files asked for, each written whole or not at all.
int run(const Options &opts, const Hooks &hooks);

QString usage();

} // namespace estoque
