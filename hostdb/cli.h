#pragma once
// The command line of orvex-hostdb, as a function so tests run it in-process:
//   orvex-hostdb create DIR [--labels N] [--seed S] [--role-password P]
//   orvex-hostdb sql DIR [--param NAME=VALUE]... STATEMENT
// Returns the exit code: 0 done, 1 a failure (the message on err), 2 bad usage
// or a create over a directory that is not empty.
#include "db/value.h"
#include <QStringList>
#include <QTextStream>

namespace hostdb::cli {

int run(const QStringList &args, QTextStream &out, QTextStream &err);

// A cell as the sql command prints it: dates dd/mm/yyyy (with hh:mm:ss when the
// time is not midnight), numbers as Oracle writes them (74, 2.5, .5, -.25),
// NULL empty; tab, line breaks and backslash in text escaped as \t \n \r \\.
QString cellText(const db::Value &v);
QString oracleNumberText(double v);

// A --param value: dd/mm/yyyy binds as a date, a number as a number, anything
// else as text.
db::Value paramValue(const QString &text);

} // namespace hostdb::cli
