/*
 * Turns the orvex-estoque command line into Options, then runs the stock report from them and maps
 * the outcome to an exit code. parseArguments checks everything it can before any database work:
 * the options that must be present, each output file's writability, outputs that share a file, and
 * the line, product and date texts. run relies on that and reads only Options. It opens the host
 * directory or server, checks that the company may be seen, and hands the request, the output
 * targets and the caller's log, progress and stop hooks to stock::StockReport.
 */
#include "estoque_cli.h"

#include "db/connection.h"
#include "db/database.h"
#include "hostdb/hostdb.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <vector>

namespace estoque {

namespace {

// The batch command documents its dates as dd/mm/yyyy whatever the locale.
platform::FormatSettings argumentDates()
{
    // Starts from the current process-wide settings, so only the date separator and short format
    // change and every other field stays as it is.
    platform::FormatSettings fs = platform::formatSettings();
    fs.dateSeparator = QLatin1Char('/');
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}

// Advances i past the value, so the caller's loop goes on with the next option; any next argument
// is taken as the value, even one starting with "--".
bool takeValue(const QStringList &args, int &i, QString &value, QString &error)
{
    if (i + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(args.at(i));
        return false;
    }
    value = args.at(++i);
    return true;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "usage: orvex-estoque --db DIR|ADDRESS --empresa N [--linha CODE] [--produto CODE]\n"
        "                     [--de dd/mm/yyyy] [--ate dd/mm/yyyy] [--sintetico] [--user NAME]\n"
        "                     [--pdf FILE] [--xlsx FILE] [--csv FILE]   (at least one)\n"
        "       orvex-estoque --help\n"
        "The product stock report without a window.\n"
        "  --db DIR|ADDRESS  a host database directory, or a PostgreSQL server's address\n"
        "  --empresa N       the company, which the user must be granted\n"
        "  --linha CODE      a product line's code (else every line)\n"
        "  --produto CODE    a product's code, decimal digits (else every product)\n"
        "  --de, --ate       the period of print dates, dd/mm/yyyy (else today)\n"
        "  --sintetico       the synthetic layout (else the analytical)\n"
        "  --user NAME       the database user the report shows (else $USER, or orvex)\n"
        "  --pdf FILE        the report as PDF\n"
        "  --xlsx FILE       the columns the layout prints, under its headings, as a workbook\n"
        "  --csv FILE        the same as CSV (RFC 4180, UTF-8)\n"
        "Every file is written whole or not at all. Exit codes: 0 written, 1 a failure,\n"
        "2 bad arguments, 130 or 143 stopped by INT or TERM (nothing written).\n"
        "DIR has no logins: any local user who can read its files reads everything. There\n"
        "NAME is only the user the report shows; the company must be granted to the system\n"
        "account running the program.\n"
        "ADDRESS: a postgresql:// URI or a key=value string; there NAME is the login (else\n"
        "the address's), who must be granted the company, its password from\n"
        "ORVEX_DB_PASSWORD, PGPASSWORD or ~/.pgpass.\n");
}

bool parseArguments(const QStringList &args, Options &o, QString &error)
{
    // linha and produto start as "0", the value used when the option is absent; de and ate stay
    // empty until a date is given.
    bool haveEmpresa = false;
    QString linha = QStringLiteral("0"), produto = QStringLiteral("0"), de, ate;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString v;
        // Returning here skips all later arguments and all required-option checks, so "--help
        // --bogus" still succeeds.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            return true;
        } else if (a == QLatin1String("--sintetico")) {
            o.request.synthetic = true;
        } else if (a == QLatin1String("--db") || a == QLatin1String("--empresa") || a == QLatin1String("--linha")
                   || a == QLatin1String("--produto") || a == QLatin1String("--de") || a == QLatin1String("--ate")
                   || a == QLatin1String("--pdf") || a == QLatin1String("--xlsx") || a == QLatin1String("--csv")
                   || a == QLatin1String("--user")) {
            if (!takeValue(args, i, v, error))
                return false;
            // A repeated option overwrites the earlier value, so the last one given counts.
            if (a == QLatin1String("--db")) o.db = v;
            else if (a == QLatin1String("--linha")) linha = v;
            else if (a == QLatin1String("--produto")) produto = v;
            else if (a == QLatin1String("--de")) de = v;
            else if (a == QLatin1String("--ate")) ate = v;
            else if (a == QLatin1String("--pdf")) o.pdf = v;
            else if (a == QLatin1String("--xlsx")) o.xlsx = v;
            else if (a == QLatin1String("--csv")) o.csv = v;
            else if (a == QLatin1String("--user")) o.user = v;
            else {
                // This branch is reached only for --empresa; zero, negative and non-numeric codes
                // are refused, and the accepted integer is stored as a double.
                qint64 n = 0;
                if (!platform::TryStrToInt(v, n) || n <= 0) {
                    error = QStringLiteral("--empresa: '%1' is not a company code").arg(v);
                    return false;
                }
                o.request.empresa = double(n);
                haveEmpresa = true;
            }
        } else {
            error = QStringLiteral("unknown argument '%1'").arg(a);
            return false;
        }
    }
    // One output is enough, e.g. "--db d --empresa 1 --csv out.csv" passes this check.
    if (o.db.isEmpty() || !haveEmpresa || (o.pdf.isEmpty() && o.xlsx.isEmpty() && o.csv.isEmpty())) {
        error = QStringLiteral("--db, --empresa and one of --pdf, --xlsx, --csv are required");
        return false;
    }
    // A target that cannot be written is refused before any work, and so are
    // two outputs into one file (one would silently replace the other).
    std::vector<std::pair<QString, std::unique_ptr<platform::SafeFile>>> targets;
    // Checked in the order pdf, xlsx, csv, so a clash names the earlier option first, e.g. "--pdf
    // a and --csv a are the same file".
    const std::pair<const char *, const QString *> outputs[] = {{"--pdf", &o.pdf}, {"--xlsx", &o.xlsx}, {"--csv", &o.csv}};
    for (const auto &[option, target] : outputs) {
        if (target->isEmpty())
            continue;
        try {
            // Constructing the SafeFile is the writability probe; its platform::Exception becomes
            // the error message and parsing stops.
            auto check = std::make_unique<platform::SafeFile>(*target);
            const QString named = QLatin1String(option) + QLatin1Char(' ') + *target;
            for (const auto &[earlier, file] : targets)
                if (file->sameTarget(*check)) {
                    error = QStringLiteral("%1 and %2 are the same file; give each output a file of its own")
                                .arg(earlier, named);
                    return false;
                }
            targets.emplace_back(named, std::move(check));
        } catch (const platform::Exception &e) {
            error = e.message();
            return false;
        }
    }
    // A blank or all-whitespace --linha is treated like the default "0".
    if (linha.trimmed().isEmpty())
        linha = QStringLiteral("0");
    qint64 n = 0;
    if (!platform::TryStrToInt(linha, n)) {
        error = QStringLiteral("--linha: '%1' is not a number").arg(linha);
        return false;
    }
    // Only the numeric check above applies here; the text itself is kept, not the parsed number.
    o.request.linha = linha; // as typed, as the window's line field keeps it
    // A product code as the window's numeric box takes it: decimal digits that
    // a double holds exactly (no sign, no hexadecimal).
    static const QRegularExpression productCode(QStringLiteral("^\\s*[0-9]{1,15}\\s*$"));
    // The regex refuses signs, hexadecimal and more than 15 digits before TryStrToInt runs; 15
    // digits stay below 2^53, so a double holds them exactly.
    if (!productCode.match(produto).hasMatch() || !platform::TryStrToInt(produto, n)) {
        error = QStringLiteral("--produto: '%1' is not a product code").arg(produto);
        return false;
    }
    // Leading zeros and the surrounding spaces are dropped, e.g. " 007 " becomes "7".
    o.request.produto = QString::number(n); // its plain digits, as the window's numeric box gives them
    const platform::FormatSettings fs = argumentDates();
    const std::pair<const QString *, platform::TDateTime *> dates[] = {{&de, &o.request.dataInicial},
                                                                      {&ate, &o.request.dataFinal}};
    // An empty --de or --ate becomes platform::Date(); other text must parse under dd/mm/yyyy,
    // e.g. "05/03/2024".
    for (const auto &[text, date] : dates) {
        if (text->isEmpty())
            *date = platform::Date();
        else if (!platform::TryStrToDate(*text, *date, fs)) {
            error = QStringLiteral("'%1' is not a date (dd/mm/yyyy)").arg(*text);
            return false;
        }
    }
    return true;
}

int run(const Options &o, const Hooks &hooks)
{
    // log receives every message of the run: the errors, the field warnings and the written
    // counts.
    const auto &log = hooks.log;
    // --db is a host database directory or a server's address.
    const db::TargetDescription target = db::describeTarget(o.db);
    const bool server = target.kind == db::TargetKind::Server;
    // Only a directory target is checked on disk here; a server address goes straight on to the
    // connection attempt.
    if (!server && !QFileInfo(o.db).isDir()) {
        log(QStringLiteral("orvex-estoque: no host database at %1").arg(target.shown));
        return BadArguments;
    }
    // The stored code is registered before the connection is opened, and database uses conn's
    // handle, which conn keeps alive until run returns.
    hostdb::registerStoredCode();
    std::unique_ptr<db::Connection> conn = db::connect(QStringLiteral("ORACLE"), hostdb::connectionParams(o.db, o.user));
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());

    // The company must exist and the user may see it, as in the window's
    // company list; it becomes the session's company (its logo prints).
    const QString company = QString::number(o.request.empresa, 'f', 0);
    // Each of the three outcomes is handled; only Granted lets the run go on, and the others end
    // with BadArguments.
    switch (stock::openCompany(o.request.empresa)) {
    case stock::CompanyAccess::Granted:
        break;
    case stock::CompanyAccess::Unknown:
        log(QStringLiteral("orvex-estoque: unknown company %1").arg(company));
        return BadArguments;
    case stock::CompanyAccess::Refused:
        // The Refused message depends on the target: a server names the database login, a
        // directory names the system account, because a directory has no logins.
        if (server)
            log(QStringLiteral("orvex-estoque: the user %1 may not see company %2 (ORVEX.PERMISSAO_EMPRESA); "
                               "--user names the database user")
                    .arg(stock::sessionUser(), company));
        else
            log(QStringLiteral("orvex-estoque: the system account %1 may not see company %2 "
                               "(ORVEX.PERMISSAO_EMPRESA); a host database directory has no logins, so its "
                               "grants follow the account that runs the program, and --user only names the "
                               "report's user")
                    .arg(hostdb::systemAccount(), company));
        return BadArguments;
    }
    // The window's field checks: a wrong code is reported and the run goes on with it.
    for (const QString &warning : stock::codeWarnings(o.request))
        log(QStringLiteral("warning: ") + warning);

    // Targets follow the order pdf, workbook, csv and include only the outputs that were named.
    std::vector<stock::Target> targets;
    const std::pair<stock::Output, const QString *> outputs[] = {
        {stock::Output::Pdf, &o.pdf}, {stock::Output::Workbook, &o.xlsx}, {stock::Output::Csv, &o.csv}};
    for (const auto &[output, file] : outputs)
        if (!file->isEmpty())
            targets.push_back({output, *file});
    // The hooks are forwarded as they are, so stop is checked by the report between pages or rows,
    // not by this function.
    stock::RunHooks run;
    run.warn = log;
    run.progress = hooks.progress;
    run.stop = hooks.stop;
    run.readAhead = true; // nothing else uses the connection until the document is gone
    stock::StockReport report;
    const stock::RunResult result = report.run(o.request, targets, run);
    // Stopped is checked before anything else and returns 130; main turns it into 143 when the
    // stop came from TERM.
    if (result.stopped) {
        log(QStringLiteral("orvex-estoque: stopped; nothing was written"));
        return Stopped;
    }
    // A run that matched nothing is not a failure: the files are still written and Ok is returned.
    if (result.empty)
        log(QStringLiteral("orvex-estoque: no labels matched; the report holds its header only"));
    // Each written file gets one line, and the count is read as pages for the PDF and as rows
    // otherwise, e.g. "out.pdf: 12 pages".
    for (const stock::Written &w : result.written)
        log(QStringLiteral("%1: %2 %3")
                .arg(QDir::toNativeSeparators(w.file))
                .arg(w.count)
                .arg(w.output == stock::Output::Pdf ? QStringLiteral("pages") : QStringLiteral("rows")));
    return Ok;
}

} // namespace estoque
