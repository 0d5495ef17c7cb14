#include "estoque_cli.h"

#include "data/utilities.h"
#include "db/database.h"
#include "db/sqlite_backend.h"
#include "forms/query_rowsource.h"
#include "hostdb/hostdb.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/pdf.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QDir>
#include <QFileInfo>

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
        "usage: orvex-estoque --db DIR --empresa N [--linha CODE] [--produto CODE]\n"
        "                     [--de dd/mm/yyyy] [--ate dd/mm/yyyy] [--sintetico] --pdf FILE\n");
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
                   || a == QLatin1String("--pdf") || a == QLatin1String("--user")) {
            if (!takeValue(args, i, v, error))
                return false;
            if (a == QLatin1String("--db")) o.db = v;
            else if (a == QLatin1String("--linha")) o.linha = v;
            else if (a == QLatin1String("--produto")) o.produto = v;
            else if (a == QLatin1String("--de")) o.de = v;
            else if (a == QLatin1String("--ate")) o.ate = v;
            else if (a == QLatin1String("--pdf")) o.pdf = v;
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
    if (o.db.isEmpty() || !haveEmpresa || o.pdf.isEmpty()) {
        error = QStringLiteral("--db, --empresa and --pdf are required");
        return false;
    }
    if (o.linha.trimmed().isEmpty())
        o.linha = QStringLiteral("0");
    qint64 n = 0;
    if (!platform::TryStrToInt(o.linha, n)) {
        error = QStringLiteral("--linha: '%1' is not a number").arg(o.linha);
        return false;
    }
    if (!platform::TryStrToInt(o.produto, n) || n < 0) {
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

int run(const Options &o, const std::function<void(const QString &)> &log)
{
    if (!QFileInfo(o.db).isDir()) {
        log(QStringLiteral("orvex-estoque: no host database at %1").arg(o.db));
        return BadArguments;
    }
    hostdb::registerStoredCode();
    QStringList params{QStringLiteral("SERVER NAME=") + o.db};
    const QString user = o.user.isEmpty() ? qEnvironmentVariable("USER", QStringLiteral("orvex")) : o.user;
    params << QStringLiteral("USER NAME=") + user;
    std::unique_ptr<db::Connection> conn = db::sqlite::open(o.db, params);
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());

    // The company must exist; it becomes the session's company (its logo prints).
    if (data::NomeEmpresa(o.empresa).isEmpty()) {
        log(QStringLiteral("orvex-estoque: unknown company %1").arg(o.empresa));
        return BadArguments;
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

    stock::StockLayouts layouts([] { return data::LogotipoEmpresa().value_or(QImage()); });
    if (o.sintetico)
        layouts.ppRelatorioSinteticoBeforePrint();
    else
        layouts.ppRelatorioAnaliticoBeforePrint();
    report::Report &rep = o.sintetico ? layouts.ppRelatorioSintetico : layouts.ppRelatorioAnalitico;
    auto rows = std::make_shared<forms::QueryRowSource>(q);
    std::shared_ptr<report::Document> doc = rep.run(rows);
    int lastShown = 0;
    while (doc->produceNextPage()) {
        const int n = doc->pagesProduced();
        if (n - lastShown >= 500) {
            log(QStringLiteral("%1 pages...").arg(n));
            lastShown = n;
        }
    }
    report::writePdf(*doc, o.pdf);
    log(QStringLiteral("%1: %2 pages").arg(QDir::toNativeSeparators(o.pdf)).arg(doc->pageCount()));
    q.close();
    return Ok;
}

} // namespace estoque
