#include "estoque_cli.h"

#include "data/utilities.h"
#include "db/database.h"
#include "db/postgres_backend.h"
#include "forms/query_export.h"
#include "forms/query_rowsource.h"
#include "hostdb/hostdb.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/safefile.h"
#include "platform/workbook.h"
#include "report/pdf.h"
#include "report/readahead.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <memory>
#include <vector>

namespace estoque {

namespace {

// The batch command documents its dates as dd/mm/yyyy whatever the locale.
platform::FormatSettings argumentDates()
{
    platform::FormatSettings fs = platform::formatSettings();
    fs.dateSeparator = QLatin1Char('/');
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}

// USER as the database sees it.
QString sessionUser()
{
    db::Query q;
    q.setSql({QStringLiteral("SELECT USER FROM DUAL")});
    q.open();
    return q.fields(0).asString();
}

// The page header's and footer's row values for a run without rows: the
// expressions the report statements compute them with, on the chosen keys.
QHash<QString, QString> headerValues(const stock::RunParams &p, bool synthetic)
{
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT USER USUARIO,"),
        QStringLiteral("       DECODE(:E,0,'<Todas>',:E || ' - ' ||"),
        QStringLiteral("              (SELECT RAZAO_SOCIAL FROM ORVEX_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E)) P_CODIGO_EMPRESA,"),
        synthetic ? QStringLiteral("       DECODE(:L,0,'<Todas>',(SELECT CODIGO_LINHA || ' - ' || DESCRICAO")
                  : QStringLiteral("       DECODE(:L,0,'<Todas>',:L || ' - ' || (SELECT DESCRICAO"),
        QStringLiteral("              FROM ORVEX_VEN.LINHA WHERE SEQUENCIAL_LINHA = :L)) P_SEQUENCIAL_LINHA,"),
        synthetic ? QStringLiteral("       DECODE(:P,0,'<Todos>',(SELECT CODIGO_PRODUTO || ' - ' || DESCRICAO")
                  : QStringLiteral("       DECODE(:P,0,'<Todos>',:P || ' - ' || (SELECT DESCRICAO"),
        QStringLiteral("              FROM ORVEX_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :P)) P_CODIGO_PRODUTO,"),
        QStringLiteral("       TO_CHAR(:DI, 'DD/MM/YYYY') || ' à ' || TO_CHAR(:DF, 'DD/MM/YYYY') P_PERIODO"),
        QStringLiteral("  FROM DUAL"),
    });
    q.paramByName(QStringLiteral("E")).setAsFloat(p.empresa);
    q.paramByName(QStringLiteral("L")).setAsFloat(p.linha);
    q.paramByName(QStringLiteral("P")).setAsFloat(p.produto);
    q.paramByName(QStringLiteral("DI")).setAsDateTime(p.dataInicial);
    q.paramByName(QStringLiteral("DF")).setAsDateTime(p.dataFinal);
    q.open();
    QHash<QString, QString> values;
    for (int i = 0; i < q.fieldCount(); ++i)
        values.insert(q.fields(i).fieldName().toUpper(), q.fields(i).asString());
    return values;
}

// Turns the header's and footer's fields of those columns into fixed texts.
void fixHeaderValues(report::Layout &layout, const QHash<QString, QString> &values)
{
    for (report::Band *band : {&layout.pageHeader, &layout.pageFooter})
        for (report::Element &e : band->elements)
            if (e.kind == report::ElementKind::Field && values.contains(e.field.toUpper())) {
                e.kind = report::ElementKind::Text;
                e.text = values.value(e.field.toUpper());
            }
}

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
        "--pdf writes the report; --xlsx and --csv write the rows of the layout's query.\n"
        "DIR: a host database directory. It has no logins: any local user who can read its\n"
        "files reads everything. NAME (else $USER) is only the user the report shows; the\n"
        "company must be granted to the system account running the program.\n"
        "ADDRESS: a PostgreSQL server's postgresql:// URI or key=value string; there NAME is\n"
        "the login (else the address's), who must be granted the company, its password from\n"
        "ORVEX_DB_PASSWORD, PGPASSWORD or ~/.pgpass.\n");
}

bool parseArguments(const QStringList &args, Options &o, QString &error)
{
    bool haveEmpresa = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString v;
        if (a == QLatin1String("--sintetico")) {
            o.sintetico = true;
        } else if (a == QLatin1String("--db") || a == QLatin1String("--empresa") || a == QLatin1String("--linha")
                   || a == QLatin1String("--produto") || a == QLatin1String("--de") || a == QLatin1String("--ate")
                   || a == QLatin1String("--pdf") || a == QLatin1String("--xlsx") || a == QLatin1String("--csv")
                   || a == QLatin1String("--user")) {
            if (!takeValue(args, i, v, error))
                return false;
            if (a == QLatin1String("--db")) o.db = v;
            else if (a == QLatin1String("--linha")) o.linha = v;
            else if (a == QLatin1String("--produto")) o.produto = v;
            else if (a == QLatin1String("--de")) o.de = v;
            else if (a == QLatin1String("--ate")) o.ate = v;
            else if (a == QLatin1String("--pdf")) o.pdf = v;
            else if (a == QLatin1String("--xlsx")) o.xlsx = v;
            else if (a == QLatin1String("--csv")) o.csv = v;
            else if (a == QLatin1String("--user")) o.user = v;
            else {
                qint64 n = 0;
                if (!platform::TryStrToInt(v, n) || n <= 0) {
                    error = QStringLiteral("--empresa: '%1' is not a company code").arg(v);
                    return false;
                }
                o.empresa = double(n);
                haveEmpresa = true;
            }
        } else {
            error = QStringLiteral("unknown argument '%1'").arg(a);
            return false;
        }
    }
    if (o.db.isEmpty() || !haveEmpresa || (o.pdf.isEmpty() && o.xlsx.isEmpty() && o.csv.isEmpty())) {
        error = QStringLiteral("--db, --empresa and one of --pdf, --xlsx, --csv are required");
        return false;
    }
    // A target that cannot be written is refused before any work, and so are
    // two outputs into one file (one would silently replace the other).
    std::vector<std::pair<QString, std::unique_ptr<platform::SafeFile>>> targets;
    const std::pair<const char *, const QString *> outputs[] = {{"--pdf", &o.pdf}, {"--xlsx", &o.xlsx}, {"--csv", &o.csv}};
    for (const auto &[option, target] : outputs) {
        if (target->isEmpty())
            continue;
        try {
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
    if (o.linha.trimmed().isEmpty())
        o.linha = QStringLiteral("0");
    qint64 n = 0;
    if (!platform::TryStrToInt(o.linha, n)) {
        error = QStringLiteral("--linha: '%1' is not a number").arg(o.linha);
        return false;
    }
    // A product code as the window's numeric box takes it: decimal digits that
    // a double holds exactly (no sign, no hexadecimal).
    static const QRegularExpression productCode(QStringLiteral("^\\s*[0-9]{1,15}\\s*$"));
    if (!productCode.match(o.produto).hasMatch() || !platform::TryStrToInt(o.produto, n)) {
        error = QStringLiteral("--produto: '%1' is not a product code").arg(o.produto);
        return false;
    }
    const platform::FormatSettings fs = argumentDates();
    for (QString *d : {&o.de, &o.ate}) {
        platform::TDateTime t = 0;
        if (d->isEmpty())
            *d = platform::DateToStr(platform::Date(), fs);
        else if (!platform::TryStrToDate(*d, t, fs)) {
            error = QStringLiteral("'%1' is not a date (dd/mm/yyyy)").arg(*d);
            return false;
        }
    }
    return true;
}

int run(const Options &o, const Hooks &hooks)
{
    const auto &log = hooks.log;
    // --db is a host database directory or a server's address.
    const bool server = db::postgres::isServerAddress(o.db);
    if (!server && !QFileInfo(o.db).isDir()) {
        log(QStringLiteral("orvex-estoque: no host database at %1").arg(db::postgres::redactedServerName(o.db)));
        return BadArguments;
    }
    hostdb::registerStoredCode();
    const QStringList params = hostdb::connectionParams(o.db, o.user);
    std::unique_ptr<db::Connection> conn = db::connect(QStringLiteral("ORACLE"), params);
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());

    // The company must exist and the user may see it, as in the window's
    // company list; it becomes the session's company (its logo prints).
    const QString company = QString::number(o.empresa, 'f', 0);
    if (data::NomeEmpresa(o.empresa).isEmpty()) {
        log(QStringLiteral("orvex-estoque: unknown company %1").arg(company));
        return BadArguments;
    }
    {
        db::Query q;
        q.setSql({QStringLiteral("select orvex.permissao_empresa(:empresa) permitida from dual")});
        q.paramByName(QStringLiteral("empresa")).setAsFloat(o.empresa);
        q.open();
        if (q.isEmpty() || q.fields(0).asInteger() != 1) {
            if (server)
                log(QStringLiteral("orvex-estoque: the user %1 may not see company %2 (ORVEX.PERMISSAO_EMPRESA); "
                                   "--user names the database user")
                        .arg(sessionUser(), company));
            else
                log(QStringLiteral("orvex-estoque: the system account %1 may not see company %2 "
                                   "(ORVEX.PERMISSAO_EMPRESA); a host database directory has no logins, so its "
                                   "grants follow the account that runs the program, and --user only names the "
                                   "report's user")
                        .arg(hostdb::systemAccount(), company));
            return BadArguments;
        }
    }
    {
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;")});
        q.paramByName(QStringLiteral("empresa")).setAsFloat(o.empresa);
        q.execSQL();
    }

    // The window's field checks: a wrong code is reported and the run goes on with it.
    if (platform::StrToInt(o.produto) != 0
        && data::BuscaCampo(QStringLiteral("ORVEX_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_PRODUTO"), QString(), QString::number(platform::StrToInt(o.produto)))
               .isNull())
        log(QStringLiteral("warning: Código Produto Inválido !"));
    if (o.linha != QLatin1String("0")
        && data::BuscaCampo(QStringLiteral("ORVEX_VEN.LINHA"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_LINHA"), QString(), o.linha)
               .isNull())
        log(QStringLiteral("warning: Linha Inválida !"));

    const platform::FormatSettings fs = argumentDates();
    stock::FormInputs inputs;
    inputs.empresa = o.empresa;
    inputs.produto = QString::number(platform::StrToInt(o.produto));
    inputs.linha = o.linha;
    inputs.dataInicial = o.de;
    inputs.dataFinal = o.ate;

    stock::StockQueries queries([&inputs] { return inputs; });
    stock::RunParams p;
    p.empresa = o.empresa;
    p.produto = stock::productKey(inputs.produto);
    p.linha = stock::lineKey(inputs.linha);
    p.dataInicial = platform::StrToDate(o.de, fs);
    p.dataFinal = platform::StrToDate(o.ate, fs);

    db::Query &q = o.sintetico ? queries.Q_RelatorioSintetico : queries.Q_Relatorio;
    stock::bindParams(q, p);
    q.open();
    const bool noRows = q.isEmpty();

    stock::StockLayouts layouts([] { return data::LogotipoEmpresa().value_or(QImage()); });
    if (o.sintetico)
        layouts.ppRelatorioSinteticoBeforePrint();
    else
        layouts.ppRelatorioAnaliticoBeforePrint();
    report::Report &rep = o.sintetico ? layouts.ppRelatorioSintetico : layouts.ppRelatorioAnalitico;
    if (noRows) {
        // The header says what was asked for, as it does above rows.
        log(QStringLiteral("orvex-estoque: no labels matched; the report holds its header only"));
        fixHeaderValues(rep.layout, headerValues(p, o.sintetico));
    }
    const auto stopped = [&hooks] { return hooks.stop && hooks.stop(); };
    // Every file is staged and all of them take their places at the end, so
    // a stop or a failure leaves none of them written.
    std::vector<std::unique_ptr<platform::SafeFile>> files;
    auto stage = [&files, &stopped](const QString &target) {
        files.push_back(std::make_unique<platform::SafeFile>(target));
        files.back()->setStop(stopped); // a pipe's wait for its reader ends with a stop
        return files.back().get();
    };
    QStringList done;
    try {
        if (!o.pdf.isEmpty()) {
            platform::SafeFile *file = stage(o.pdf);
            // The statement's rows are read and converted on a thread of
            // their own while this one lays out the pages: nothing else uses
            // the query or the connection until the document is gone.
            auto rows = std::make_shared<report::ReadAheadRowSource>(std::make_shared<forms::QueryRowSource>(q));
            std::shared_ptr<report::Document> doc = rep.run(rows);
            // Laid out and written in one pass: each page is given up once
            // written, so memory stays flat over rows read forward only; the
            // number of pages is known only at the end.
            report::writePdf(*doc, *file, [&](int painted) {
                if (hooks.progress && painted % 100 == 0)
                    hooks.progress(QStringLiteral("laying out and writing %1").arg(o.pdf), painted, 0);
                return !stopped();
            });
            const int pages = doc->pageCount();
            done << QStringLiteral("%1: %2 pages").arg(QDir::toNativeSeparators(o.pdf)).arg(pages);
        }
        if (!o.xlsx.isEmpty()) {
            platform::SafeFile *file = stage(o.xlsx);
            platform::Workbook book;
            platform::Sheet &sheet = book.addSheet(QStringLiteral("Relatório"));
            qint64 read = 0;
            const qint64 rows = forms::writeRowsToSheet(q, sheet, {true, true, log}, [&] {
                if (++read % 10000 == 0 && hooks.progress)
                    hooks.progress(QStringLiteral("reading rows for %1").arg(o.xlsx), read, 0);
                return stopped();
            });
            book.write(*file);
            done << QStringLiteral("%1: %2 rows").arg(QDir::toNativeSeparators(o.xlsx)).arg(rows);
        }
        if (!o.csv.isEmpty()) {
            platform::SafeFile *file = stage(o.csv);
            qint64 written = 0;
            const qint64 rows = forms::writeRowsAsCsv(q, file->open(), o.csv, [&] {
                if (++written % 10000 == 0 && hooks.progress)
                    hooks.progress(QStringLiteral("writing %1").arg(o.csv), written, 0);
                return stopped();
            });
            done << QStringLiteral("%1: %2 rows").arg(QDir::toNativeSeparators(o.csv)).arg(rows);
        }
        if (stopped())
            platform::Abort();
        for (const auto &f : files)
            f->commit();
    } catch (const platform::Exception &e) {
        // A write cut short by the stop (a pipe that stopped reading) is a stop.
        if (!dynamic_cast<const platform::EAbort *>(&e) && !stopped())
            throw;
        log(QStringLiteral("orvex-estoque: stopped; nothing was written"));
        return Stopped;
    }
    for (const QString &line : done)
        log(line);
    q.close();
    return Ok;
}

} // namespace estoque
