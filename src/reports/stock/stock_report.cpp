#include "reports/stock/stock_report.h"
#include "report/readahead.h"

#include "data/utilities.h"
#include "db/query.h"
#include "forms/preview.h"
#include "forms/query_export.h"
#include "forms/query_rowsource.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/safefile.h"
#include "platform/workbook.h"
#include "report/pdf.h"
#include "report/printer.h"
#include "reports/stock/stock_sql.h"

#include <QHash>
#include <memory>
#include <optional>

namespace stock {

namespace {

// The page header's and footer's row values for a run without rows.
QHash<QString, QString> emptyRunHeaderValues(const RunParams &p, bool synthetic)
{
    db::Query q;
    q.setSql(emptyRunHeaderStatement(synthetic));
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

// Without rows the header still says what was asked for, as it does above
// rows: for the run's life its fields of those columns become fixed texts;
// the layout is as it was afterwards.
class EmptyRunHeader {
public:
    EmptyRunHeader(report::Report &rep, const QHash<QString, QString> &values) : m_rep(rep)
    {
        if (values.isEmpty())
            return;
        m_saved = rep.layout;
        for (report::Band *band : {&rep.layout.pageHeader, &rep.layout.pageFooter})
            for (report::Element &e : band->elements)
                if (e.kind == report::ElementKind::Field && values.contains(e.field.toUpper())) {
                    e.kind = report::ElementKind::Text;
                    e.text = values.value(e.field.toUpper());
                }
    }
    ~EmptyRunHeader()
    {
        if (m_saved)
            m_rep.layout = std::move(*m_saved);
    }
    EmptyRunHeader(const EmptyRunHeader &) = delete;
    EmptyRunHeader &operator=(const EmptyRunHeader &) = delete;

private:
    report::Report &m_rep;
    std::optional<report::Layout> m_saved;
};

// The workbook's and CSV's columns: those the layout prints, headed as it heads them.
std::vector<forms::ExportColumn> exportColumns(const report::Layout &layout)
{
    std::vector<forms::ExportColumn> out;
    for (const PrintedColumn &c : printedColumns(layout))
        out.push_back({c.field, c.heading, c.blankZero});
    return out;
}

void preview(report::Report &rep, db::Query &q, db::Query *exportQuery, QWidget *parent)
{
    auto *window = new forms::TF_Preview(parent);
    forms::F_Preview = window;
    window->SetExportQuery(exportQuery);
    struct Finish {
        forms::TF_Preview *window;
        db::Query &query;
        ~Finish()
        {
            platform::Release(window);
            query.close();
        }
    } finish{window, q};
    // The preview may go back to any page of a long report: its rows can seek,
    // so it keeps only the pages of its memory budget.
    window->Execute(rep, std::make_shared<forms::QueryRowSource>(q, forms::QueryRowSource::Seek::Spool));
}

} // namespace

FormInputs formInputs(const Request &r)
{
    FormInputs in;
    in.empresa = r.empresa;
    in.produto = r.produto;
    in.linha = r.linha;
    in.dataInicial = platform::DateToStr(r.dataInicial);
    in.dataFinal = platform::DateToStr(r.dataFinal);
    return in;
}

RunResult runReport(StockQueries &queries, StockLayouts &layouts, const Request &r, const std::vector<Target> &targets,
                    const RunHooks &hooks)
{
    RunParams p;
    p.produto = productKey(r.produto);
    p.linha = lineKey(r.linha);
    p.empresa = r.empresa;
    p.dataInicial = r.dataInicial;
    p.dataFinal = r.dataFinal;
    db::Query &q = r.synthetic ? queries.Q_RelatorioSintetico : queries.Q_Relatorio;
    report::Report &rep = r.synthetic ? layouts.ppRelatorioSintetico : layouts.ppRelatorioAnalitico;
    bindParams(q, p);
    // The logo is read before the rows start: on a server connection a
    // statement run while a query's rows arrive first puts all the rest of
    // them aside. Its before-print handler then finds it loaded.
    if (r.synthetic)
        layouts.ppRelatorioSinteticoBeforePrint();
    else
        layouts.ppRelatorioAnaliticoBeforePrint();
    q.open();

    RunResult result;
    result.empty = q.isEmpty();
    const EmptyRunHeader header(rep, result.empty ? emptyRunHeaderValues(p, r.synthetic) : QHash<QString, QString>());

    const auto stopped = [&hooks] { return hooks.stop && hooks.stop(); };
    const auto progress = [&hooks](const QString &what, qint64 done) {
        if (hooks.progress)
            hooks.progress(what, done, 0);
    };
    std::vector<std::unique_ptr<platform::SafeFile>> files;
    auto stage = [&files, &stopped](const QString &target) {
        files.push_back(std::make_unique<platform::SafeFile>(target));
        files.back()->setStop(stopped); // a pipe's wait for its reader ends with a stop
        return files.back().get();
    };
    try {
        for (const Target &t : targets) {
            switch (t.output) {
            case Output::Preview:
            {
                db::Query *exportQuery = nullptr;
                if (hooks.exportQueries) {
                    exportQuery = r.synthetic ? &hooks.exportQueries->Q_RelatorioSintetico : &hooks.exportQueries->Q_Relatorio;
                    bindParams(*exportQuery, p);
                }
                preview(rep, q, exportQuery, hooks.parent);
            }
                break;
            case Output::Printer: {
                // Through the print dialog (printer, pages, copies or a file).
                std::shared_ptr<report::Document> doc = rep.run(std::make_shared<forms::QueryRowSource>(q));
                if (const report::Printed printed = report::printDocument(*doc, hooks.parent, [&](int) { return !stopped(); }))
                    result.message = report::printedMessage(printed);
                break;
            }
            case Output::Pdf: {
                platform::SafeFile *file = stage(t.file);
                std::shared_ptr<report::RowSource> rows = std::make_shared<forms::QueryRowSource>(q);
                if (hooks.readAhead)
                    rows = std::make_shared<report::ReadAheadRowSource>(rows);
                std::shared_ptr<report::Document> doc = rep.run(rows);
                // Laid out and written in one pass: each page is given up once
                // written, so memory stays flat over rows read forward only; the
                // number of pages is known only at the end.
                report::writePdf(*doc, *file, [&](int painted) {
                    if (painted % 100 == 0)
                        progress(QStringLiteral("laying out and writing %1").arg(t.file), painted);
                    return !stopped();
                });
                result.written.push_back({t.output, t.file, doc->pageCount()});
                break;
            }
            case Output::Workbook: {
                platform::SafeFile *file = stage(t.file);
                platform::Workbook book;
                platform::Sheet &sheet = book.addSheet(QStringLiteral("Relatório"));
                qint64 read = 0;
                forms::SheetExportOptions options;
                options.fitColumns = true;
                options.freezeHeader = true;
                options.boldHeader = true;
                options.warn = hooks.warn;
                const qint64 rows = forms::writeRowsToSheet(q, sheet, options, [&] {
                    if (++read % 10000 == 0)
                        progress(QStringLiteral("reading rows for %1").arg(t.file), read);
                    return stopped();
                }, exportColumns(rep.layout));
                book.write(*file);
                result.written.push_back({t.output, t.file, rows});
                break;
            }
            case Output::Csv: {
                platform::SafeFile *file = stage(t.file);
                qint64 written = 0;
                const qint64 rows = forms::writeRowsAsCsv(q, file->open(), t.file, [&] {
                    if (++written % 10000 == 0)
                        progress(QStringLiteral("writing %1").arg(t.file), written);
                    return stopped();
                }, exportColumns(rep.layout));
                result.written.push_back({t.output, t.file, rows});
                break;
            }
            }
        }
        if (!files.empty()) {
            if (stopped())
                platform::Abort();
            for (const auto &f : files)
                f->commit();
        }
    } catch (const platform::Exception &e) {
        // A write cut short by the stop (a pipe that stopped reading) is a stop.
        if (files.empty() || (!dynamic_cast<const platform::EAbort *>(&e) && !stopped()))
            throw;
        result.stopped = true;
        result.written.clear();
    }
    return result;
}

QImage sessionCompanyLogo()
{
    return data::LogotipoEmpresa().value_or(QImage());
}

StockReport::StockReport()
    : m_queries([this] { return formInputs(m_request); }), m_layouts([] { return sessionCompanyLogo(); })
{
}

RunResult StockReport::run(const Request &request, const std::vector<Target> &targets, const RunHooks &hooks)
{
    m_request = request;
    return runReport(m_queries, m_layouts, request, targets, hooks);
}

CompanyAccess openCompany(double empresa)
{
    if (data::NomeEmpresa(empresa).isEmpty())
        return CompanyAccess::Unknown;
    {
        db::Query q;
        q.setSql({QStringLiteral("select orvex.permissao_empresa(:empresa) permitida from dual")});
        q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
        q.open();
        if (q.isEmpty() || q.fields(0).asInteger() != 1)
            return CompanyAccess::Refused;
    }
    db::Query q;
    q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.execSQL();
    return CompanyAccess::Granted;
}

QStringList codeWarnings(const Request &r)
{
    QStringList out;
    if (platform::StrToInt(r.produto) != 0 && productDescription(r.produto).isNull())
        out << QStringLiteral("Código Produto Inválido !");
    if (r.linha != QLatin1String("0") && lineDescription(r.linha).isNull())
        out << QStringLiteral("Linha Inválida !");
    return out;
}

QString sessionUser()
{
    db::Query q;
    q.setSql({QStringLiteral("SELECT USER FROM DUAL")});
    q.open();
    return q.fields(0).asString();
}

} // namespace stock
