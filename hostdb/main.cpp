// orvex-hostdb: create a host database with demo data, or run one statement on it.
#include "hostdb/cli.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return hostdb::cli::run(app.arguments().mid(1), out, err);
}
