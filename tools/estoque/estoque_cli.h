#pragma once
// orvex-estoque: the product stock report without a window, for scripts and
// schedules. The report itself runs as the window runs it (stock::runReport);
// this is the arguments and the messages.
#include "reports/stock/stock_report.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace estoque {

struct Options {
    QString db;
    QString user;             // database user shown in the page footer
    stock::Request request;   // the period is today's unless given
    QString pdf;              // the report as PDF
    QString xlsx;             // the layout's rows as a workbook
    QString csv;              // the layout's rows as CSV
    bool help = false;        // --help or -h: the usage, nothing else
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
// with the message in error. --help or -h where an option may stand sets
// help and ends the parsing.
bool parseArguments(const QStringList &args, Options &out, QString &error);

// Runs the report into the files asked for, each written whole or not at all.
int run(const Options &opts, const Hooks &hooks);

QString usage();

} // namespace estoque
