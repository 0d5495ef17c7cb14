#include "hostdb/cli.h"
#include "platform/safefile.h"
#include "hostdb/hostdb.h"

#include "db/database.h"
#include "db/connection.h"
#include "db/query.h"
#include "oracle/functions.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace hostdb::cli {

namespace {

const char usageText[] =
    "usage:\n"
    "  orvex-hostdb create DIR|ADDRESS [--labels N] [--seed S] [--role-password P] [--user NAME]\n"
    "  orvex-hostdb sql DIR|ADDRESS [--user NAME] [--param NAME=VALUE]... STATEMENT\n"
    "  orvex-hostdb --help\n"
    "\n"
    "DIR is an embedded host database directory; ADDRESS a PostgreSQL server database\n"
    "  (postgresql://HOST/DB or \"host=HOST dbname=DB\"), which must exist. Its user comes\n"
    "  from --user or the address, its password from the environment variable\n"
    "  ORVEX_DB_PASSWORD (or libpq's own PGPASSWORD and ~/.pgpass).\n"
    "create makes a new host database with demo data in DIR (which must not exist or be empty)\n"
    "  or in the server database (which must hold no host database; made in one transaction).\n"
    "  --labels N labels (100000 unless given) and --seed S fix the demo data.\n"
    "  The password of the role ORVEX_USER comes from --role-password or the environment\n"
    "  variable ORVEX_ROLE_PASSWORD; with neither, a random one is made and written to\n"
    "  DIR/role-password (readable by the owner only); a server needs one of the two.\n"
    "  Only a salted hash is stored.\n"
    "sql runs one Oracle-dialect statement and prints the rows tab-separated after a\n"
    "  header line of field names. A parameter value dd/mm/yyyy binds as a date, a number\n"
    "  as a number, anything else as text.\n"
    "Exit codes: 0 done, 1 a failure, 2 bad arguments (for create also a DIR that is neither new nor\n"
    "  empty, or a server database that already holds a host database).\n";

bool isHelp(const QString &a)
{
    return a == QLatin1String("--help") || a == QLatin1String("-h");
}

int help(QTextStream &out)
{
    out << usageText;
    out.flush();
    return 0;
}

int usage(QTextStream &err, const QString &problem)
{
    err << "orvex-hostdb: " << problem << "\n\n" << usageText;
    err.flush();
    return 2;
}

bool dirIsEmpty(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// What a failed server connection needs added to be acted on.
QString serverFailure(const std::exception &e)
{
    QString text = QString::fromUtf8(e.what());
    if (const auto *d = dynamic_cast<const platform::EDatabaseError *>(&e); d && d->code() == 12514)
        text += QStringLiteral("\nThe database must exist: create it on the server first (createdb NAME).");
    return text;
}

int createOnServerCommand(const QString &address, const QString &user, const Options &opts, QTextStream &out,
                          QTextStream &err)
{
    const QString shown = db::describeTarget(address).shown;
    if (opts.rolePassword.isEmpty()) {
        err << "orvex-hostdb: a host database on a server needs the role password: give it in the environment\n"
               "  variable ORVEX_ROLE_PASSWORD (or --role-password); it is stored only as a salted hash.\n";
        err.flush();
        return 2;
    }
    try {
        const GenerateStats st = createOnServer(connectionParams(address, user), opts);
        out << "created " << shown << ": " << st.companies << " companies, " << st.warehouses << " warehouses, "
            << st.lines << " product lines, " << st.products << " products, " << st.labels << " labels ("
            << st.labelsInStock << " in stock)\n";
        out.flush();
        return 0;
    } catch (const HostDatabaseExists &e) {
        err << "orvex-hostdb: " << shown << ": " << e.message()
            << "; create makes a new host database only in a database without one\n";
        err.flush();
        return 2;
    } catch (const std::exception &e) {
        err << "orvex-hostdb: " << shown << " was not created (nothing of it was kept): " << serverFailure(e) << "\n";
        err.flush();
        return 1;
    }
}

int create(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString dir;
    Options opts;
    opts.labels = 100000;
    QString rolePw = qEnvironmentVariable("ORVEX_ROLE_PASSWORD");
    QString user;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &v) {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        QString v;
        if (isHelp(a)) {
            return help(out);
        } else if (a == QLatin1String("--labels")) {
            bool ok = false;
            if (!value(v) || (opts.labels = v.toLongLong(&ok), !ok) || opts.labels < 0)
                return usage(err, QStringLiteral("--labels needs a number of labels (0 or more)"));
        } else if (a == QLatin1String("--seed")) {
            bool ok = false;
            if (!value(v) || (opts.seed = v.toULongLong(&ok), !ok))
                return usage(err, QStringLiteral("--seed needs a whole number"));
        } else if (a == QLatin1String("--role-password")) {
            if (!value(rolePw) || rolePw.isEmpty())
                return usage(err, QStringLiteral("--role-password needs a password"));
        } else if (a == QLatin1String("--user")) {
            if (!value(user) || user.isEmpty())
                return usage(err, QStringLiteral("--user needs a user name"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(err, QStringLiteral("unknown option %1").arg(a));
        } else if (dir.isEmpty()) {
            dir = a;
        } else {
            return usage(err, QStringLiteral("more than one directory given"));
        }
    }
    if (dir.isEmpty())
        return usage(err, QStringLiteral("create needs a directory or a server address"));
    if (db::isServerAddress(dir)) {
        opts.rolePassword = rolePw;
        return createOnServerCommand(dir, user, opts, out, err);
    }
    if (!user.isEmpty())
        return usage(err, QStringLiteral("--user is for a server address"));
    removeAbandonedCreations(dir);
    const QFileInfo fi(dir);
    if (fi.isSymLink()) {
        err << "orvex-hostdb: " << dir
            << " is a symbolic link; create makes a new host database only in a new or empty directory\n";
        err.flush();
        return 2;
    }
    if (fi.exists() && (!fi.isDir() || !dirIsEmpty(dir))) {
        err << "orvex-hostdb: " << dir
            << (fi.isDir() ? " is not empty; create makes a new host database only in a new or empty directory\n"
                           : " exists and is not a directory\n");
        err.flush();
        return 2;
    }
    const bool generatedPw = rolePw.isEmpty();
    opts.rolePassword = generatedPw ? randomRolePassword() : rolePw;
    try {
        // Built beside dir and renamed into place: a failed or killed run leaves
        // dir as it was (a killed run's leftover goes with the next run).
        const GenerateStats st = createDatabase(dir, opts, [&](const QString &buildDir) {
            // The password file first: a database whose password nobody knows is no use.
            if (!generatedPw)
                return;
            platform::SafeFile f(QDir(buildDir).filePath(QStringLiteral("role-password")), 0600);
            f.open().write(opts.rolePassword.toUtf8() + '\n');
            f.commit();
        });
        if (generatedPw)
            err << "orvex-hostdb: no role password given; a random one is in "
                << QDir(dir).filePath(QStringLiteral("role-password")) << "\n";
        out << "created " << dir << ": " << st.companies << " companies, " << st.warehouses << " warehouses, "
            << st.lines << " product lines, " << st.products << " products, " << st.labels << " labels ("
            << st.labelsInStock << " in stock)\n";
    } catch (const std::exception &e) {
        // The reason may name the directory being built, which is gone by now.
        err << "orvex-hostdb: " << dir << " was not created: "
            << QString::fromUtf8(e.what()) << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    err.flush();
    return 0;
}

// Blocks, SET ROLE and DML run without a result; a procedure's NULL result
// (the engine runs calls as SELECTs) is nothing to print.
bool returnsRows(const QString &statement)
{
    static const QRegularExpression lead(QStringLiteral(R"(^(?:\s+|--[^\n]*\n?|/\*.*?\*/)*(\(|\w+))"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto m = lead.match(statement);
    if (!m.hasMatch())
        return true; // let the engine report what it makes of it
    const QString word = m.captured(1).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("(");
}

int sqlCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString dir, statement, user;
    bool haveStatement = false;
    std::vector<std::pair<QString, QString>> params;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Where an option may stand: the statement itself is never taken for one.
        if (!haveStatement && isHelp(a)) {
            return help(out);
        } else if (a == QLatin1String("--user")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return usage(err, QStringLiteral("--user needs a user name"));
            user = args[++i];
        } else if (a == QLatin1String("--param")) {
            if (i + 1 >= args.size())
                return usage(err, QStringLiteral("--param needs NAME=VALUE"));
            const QString p = args[++i];
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return usage(err, QStringLiteral("--param needs NAME=VALUE, not %1").arg(p));
            QString name = p.left(eq);
            if (name.startsWith(QLatin1Char(':')))
                name.remove(0, 1);
            params.emplace_back(name, p.mid(eq + 1));
        } else if (dir.isEmpty()) {
            dir = a;
        } else if (!haveStatement) {
            statement = a;
            haveStatement = true;
        } else {
            return usage(err, QStringLiteral("give the statement as one argument (quote it)"));
        }
    }
    if (dir.isEmpty() || !haveStatement)
        return usage(err, QStringLiteral("sql needs a directory (or server address) and a statement"));
    const bool server = db::isServerAddress(dir);
    if (!server && !user.isEmpty())
        return usage(err, QStringLiteral("--user is for a server address"));
    if (!server && !QFileInfo(dir).isDir()) {
        err << "orvex-hostdb: no host database directory " << dir << "\n";
        err.flush();
        return 1;
    }
    if (!server && !isHostDatabase(dir)) {
        err << "orvex-hostdb: " << dir << " holds no host database\n";
        err.flush();
        return 1;
    }
    try {
        registerStoredCode();
        std::unique_ptr<db::Connection> conn;
        try {
            // The session's USER is the login on both kinds, never empty: a
            // directory has none, so the process's account (from its uid, not
            // the environment's USER, which a service or setpriv leaves empty).
            const QStringList params = connectionParams(dir, server || !user.isEmpty() ? user : systemAccount());
            conn = server ? db::connect(QStringLiteral("ORACLE"), params) : db::sqlite::open(dir, params);
        } catch (const std::exception &e) {
            err << "orvex-hostdb: " << serverFailure(e) << "\n";
            err.flush();
            return 1;
        }
        db::Database database(QStringLiteral("Data_Base"));
        database.setHandle(conn.get());
        {
            db::Query q(QStringLiteral("Data_Base"));
            q.setUniDirectional(true);
            q.setSqlText(statement);
            for (const auto &[name, value] : params)
                q.paramByName(name).setValue(paramValue(value));
            if (!returnsRows(statement)) {
                q.execSQL();
            } else {
                q.open();
                QStringList header;
                for (int i = 0; i < q.fieldCount(); ++i)
                    header << q.fields(i).fieldName();
                out << header.join(QLatin1Char('\t')) << '\n';
                for (; !q.eof(); q.next()) {
                    QStringList cells;
                    for (int i = 0; i < q.fieldCount(); ++i)
                        cells << cellText(q.fields(i).value());
                    out << cells.join(QLatin1Char('\t')) << '\n';
                }
                q.close();
            }
        }
        database.setHandle(nullptr);
        out.flush();
        return 0;
    } catch (const std::exception &e) {
        out.flush();
        err << "orvex-hostdb: " << QString::fromUtf8(e.what()) << "\n";
        err.flush();
        return 1;
    }
}

} // namespace

QString oracleNumberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    if (v == 0)
        return QStringLiteral("0");
    // Past 15 whole digits a double holds no more of the number: the engine's
    // text (its zeros, or scientific notation as Oracle's), never binary noise.
    if (std::abs(v) >= 1e15)
        return oracle::oracleNumberText(v);
    // 15 significant digits: what a double holds of a decimal NUMBER.
    const int intDigits = std::abs(v) >= 1 ? int(std::floor(std::log10(std::abs(v)))) + 1 : 0;
    const int decimals = std::clamp(15 - intDigits, 0, 40);
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    if (s == QLatin1String("-0") || s.isEmpty())
        s = QStringLiteral("0");
    return s;
}

QString cellText(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Unknown:
        return {};
    case db::FieldType::Integer:
        return QString::number(v.asInteger());
    case db::FieldType::Float:
        return oracleNumberText(v.asFloat());
    case db::FieldType::DateTime: {
        const double d = v.asDateTime();
        const qint64 secs = qint64(std::llround(d * 86400.0));
        const qint64 day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        const qint64 rest = secs - day * 86400;
        const QDate date = QDate(1899, 12, 30).addDays(day);
        QString s = date.toString(QStringLiteral("dd/MM/yyyy"));
        if (rest != 0)
            s += QStringLiteral(" %1:%2:%3")
                     .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                     .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(rest % 60, 2, 10, QLatin1Char('0'));
        return s;
    }
    case db::FieldType::Blob:
        return QStringLiteral("(BLOB %1 bytes)").arg(v.asBlob().size());
    case db::FieldType::String:
        break;
    }
    QString s = v.asString();
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

db::Value paramValue(const QString &text)
{
    static const QRegularExpression dateRe(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    static const QRegularExpression numRe(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (const auto m = dateRe.match(text); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid())
            return db::Value::fromDateTime(double(QDate(1899, 12, 30).daysTo(d)));
    }
    if (numRe.match(text).hasMatch()) {
        bool ok = false;
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return db::Value::fromInteger(i);
        const double d = text.toDouble(&ok);
        if (ok)
            return db::Value::fromFloat(d);
    }
    return db::Value::fromString(text);
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("no command"));
    const QString cmd = args.first();
    if (cmd == QLatin1String("create"))
        return create(args.mid(1), out, err);
    if (cmd == QLatin1String("sql"))
        return sqlCommand(args.mid(1), out, err);
    if (isHelp(cmd) || cmd == QLatin1String("help"))
        return help(out);
    return usage(err, QStringLiteral("unknown command %1").arg(cmd));
}

} // namespace hostdb::cli
