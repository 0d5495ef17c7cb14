// orvex-host --db DIR|ADDRESS [--user NAME] [--language N] [--param NAME=VALUE]... [--modeless] [--library PATH]
//
// The host stand-in: opens the host database DIR (creating the demo database
// when DIR does not exist, whole or not at all), sets up its session (NLS
// settings, the company of "DEFAULT COMPANY" or 1, the role when
// ORVEX_ROLE_PASSWORD is set), writes the session parameter rows ("*BDE*" NAME,
// one per --param, and LANGUAGE from --language) on its connection, where only
// it and the module it hands the connection to see them, loads the library
// with dlopen, calls DBSync with its handle, Ex_F_RProdutoEstoque and LibExit,
// and unloads it. It writes nothing into the host database's files, so DIR may
// be read-only. A directory has no logins: --user only names USER there, and
// the company grants follow the system account (hostdb::systemAccount).
// ADDRESS, a PostgreSQL server's address, is used as it is (no
// demo database is made there; orvex-hostdb create does that). An error from an export is printed on standard error and gives
// exit code 1; bad usage gives 2; --help (or -h) prints the usage on standard
// output and gives 0.
// Without a display it runs offscreen.
#include "db/connection.h"
#include "hostdb/hostdb.h"
#include "module/exports.h"
#include "platform/exceptions.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

namespace {

struct Options {
    QString dir;
    QString user; // the database user the session runs as (USER)
    QString library;
    std::vector<std::pair<QString, QString>> params;
    bool modeless = false;
    bool help = false; // --help or -h: the usage, nothing else
};

// The usage on out, after the problem (on standard error) when there is one.
void usage(std::FILE *out, const QString &problem = {})
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "orvex-host: %s\n", qPrintable(problem));
    std::fputs("usage: orvex-host --db DIR|ADDRESS [--user NAME] [--language N] [--param NAME=VALUE]...\n"
               "                  [--modeless] [--library PATH]\n"
               "       orvex-host --help\n"
               "Opens the host database (a DIR that does not exist becomes the demo database), writes the\n"
               "session parameter rows, loads the report module and opens its report window.\n"
               "  --db DIR|ADDRESS    a host database directory, or a PostgreSQL server's address\n"
               "  --user NAME         the database user (else $USER, or orvex)\n"
               "  --language N        1 Portuguese, 2 Spanish, 3 English (the LANGUAGE row)\n"
               "  --param NAME=VALUE  one more session parameter row, e.g. \"DEFAULT COMPANY=2\"\n"
               "  --modeless          the report window without a modal loop; ends when it closes\n"
               "  --library PATH      the module (else $ORVEX_MODULE_LIBRARY, the one beside the program,\n"
               "                      or the installed one)\n"
               "DIR, a host database directory, has no logins: any local user who can read its files reads\n"
               "everything. There NAME (else $USER) is only the session's USER; company grants follow the\n"
               "system account running the program. On a server ADDRESS, NAME is the login.\n"
               "Exit codes: 0 done, 1 a failure (of an export, the database or the module), 2 bad arguments.\n",
               out);
}

// False with the problem in error for bad usage.
bool parse(const QStringList &args, Options &o, QString &error)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option's value is never the next option: "--db --modeless" lacks the directory.
        auto next = [&](QString &out) {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            return true;
        } else if (a == QLatin1String("--db")) {
            if (!next(o.dir))
                return false;
        } else if (a == QLatin1String("--library")) {
            if (!next(o.library))
                return false;
        } else if (a == QLatin1String("--language")) {
            if (!next(v))
                return false;
            o.params.emplace_back(QStringLiteral("LANGUAGE"), v);
        } else if (a == QLatin1String("--param")) {
            if (!next(v))
                return false;
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                error = QStringLiteral("--param needs NAME=VALUE, not '%1'").arg(v);
                return false;
            }
            o.params.emplace_back(v.left(eq), v.mid(eq + 1));
        } else if (a == QLatin1String("--user")) {
            if (!next(o.user))
                return false;
        } else if (a == QLatin1String("--modeless")) {
            o.modeless = true;
        } else {
            error = QStringLiteral("unknown argument '%1'").arg(a);
            return false;
        }
    }
    if (o.dir.isEmpty()) {
        error = QStringLiteral("--db DIR is required");
        return false;
    }
    const QFileInfo fi(o.dir);
    if (!db::isServerAddress(o.dir) && fi.exists() && !fi.isDir()) {
        error = QStringLiteral("%1 is not a directory; --db names a host database directory").arg(db::describeTarget(o.dir).shown);
        return false;
    }
    return true;
}

QString libraryPath(const Options &o)
{
    if (!o.library.isEmpty())
        return o.library;
    const QString env = qEnvironmentVariable("ORVEX_MODULE_LIBRARY");
    if (!env.isEmpty())
        return env;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath("libRProdutoEstoque.so");
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: the package's library folder, wherever the tree was put.
    const QString installed = QDir::cleanPath(programDir.filePath(QStringLiteral(ORVEX_MODULE_INSTALLED_DIR "/libRProdutoEstoque.so")));
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(ORVEX_MODULE_LIBRARY_DEFAULT);
}

void run(db::Connection &conn, const QString &sql, const std::vector<db::Value> &params = {})
{
    auto cursor = conn.execute(sql, params);
    while (cursor->next()) {
    }
}

// The host's own session: what the module relies on before DBSync.
void prepareSession(db::Connection &conn, const Options &o)
{
    const QString role = qEnvironmentVariable("ORVEX_ROLE_PASSWORD");
    if (!role.isEmpty() && !role.contains(QLatin1Char('"')))
        run(conn, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(role));
    run(conn, QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    double company = 1;
    for (const auto &[name, value] : o.params)
        if (name.compare(QLatin1String("DEFAULT COMPANY"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const double c = value.toDouble(&ok);
            if (ok)
                company = c;
        }
    run(conn, QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;"), {db::Value::fromFloat(company)});
    int order = 1;
    for (const auto &[name, value] : o.params)
        run(conn, QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
            {db::Value::fromString(QStringLiteral("*BDE*") + name), db::Value::fromString(value),
             db::Value::fromInteger(order++)});
}

// Runs the event loop while a window of the module is visible.
void waitForModuleWindows(QApplication &app)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&app] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return;
        app.quit();
    });
    poll.start(200);
    app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    Options o;
    QString problem;
    if (!parse(app.arguments(), o, problem)) {
        usage(stderr, problem);
        return 2;
    }
    if (o.help) {
        usage(stdout);
        return 0;
    }

    std::unique_ptr<db::Connection> conn;
    try {
        const bool server = db::isServerAddress(o.dir);
        if (!server)
            hostdb::removeAbandonedCreations(o.dir);
        if (!server && !QFileInfo::exists(o.dir)) {
            hostdb::Options gen;
            gen.rolePassword = qEnvironmentVariable("ORVEX_ROLE_PASSWORD");
            hostdb::createDatabase(o.dir, gen);
            std::fprintf(stderr, "orvex-host: demo host database created in %s\n", qPrintable(o.dir));
        }
        hostdb::registerStoredCode();
        // The session runs as a named user, as a host's login does: --user, else
        // the account's name; USER and the reports' page footers print it.
        // On a server the login is the user (see hostdb::connectionParams).
        const QStringList params = hostdb::connectionParams(o.dir, o.user);
        conn = db::connect(QStringLiteral("ORACLE"), params);
        prepareSession(*conn, o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvex-host: %s\n", e.what());
        return 1;
    }

    const QString path = libraryPath(o);
    void *lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "orvex-host: cannot load %s: %s\n", qPrintable(path), dlerror());
        return 1;
    }
    auto dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
    auto exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
    auto libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
    if (!dbSync || !exReport || !libExit) {
        std::fprintf(stderr, "orvex-host: %s lacks an export\n", qPrintable(path));
        dlclose(lib);
        return 1;
    }

    int rc = 0;
    const char *step = "DBSync";
    try {
        dbSync(nullptr, conn.get(), nullptr);
        step = "Ex_F_RProdutoEstoque";
        exReport(nullptr, o.modeless ? 0 : 1);
        if (o.modeless)
            waitForModuleWindows(app);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvex-host: %s: %s\n", step, e.what());
        rc = 1;
    }
    try {
        libExit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvex-host: LibExit: %s\n", e.what());
        rc = 1;
    }
    dlclose(lib);
    return rc;
}
