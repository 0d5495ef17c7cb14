#pragma once
// The product stock report from its parameters to any of its outputs. The
// window's preview and print commands and orvex-estoque take this one road:
// the typed codes turned into keys, the chosen query bound and opened, the
// header of a run without rows filled in, and each output made from the
// chosen layout. Files are staged and all take their places at the end, so a
// stop or a failure leaves every one of them as it was.
#include "platform/format.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace stock {

// What a run asks for, as the window's fields or a program's arguments give it.
struct Request {
    double empresa = 0;                     // company code
    QString produto = QStringLiteral("0");  // product code, plain digits; 0: all
    QString linha = QStringLiteral("0");    // line code as typed; 0: all
    platform::TDateTime dataInicial = 0;
    platform::TDateTime dataFinal = 0;
    bool synthetic = false;                 // the synthetic layout, else the analytical
};

// The inputs the optional conditions follow for a request.
FormInputs formInputs(const Request &request);

enum class Output {
    Preview,  // a preview window (modal), released afterwards with the query closed
    Printer,  // through the print dialog; the query stays open until the next run
    Pdf,      // the report as a PDF file
    Workbook, // the rows as a typed workbook
    Csv,      // the rows as RFC 4180 CSV
};

struct Target {
    Output output = Output::Preview;
    QString file; // Pdf, Workbook, Csv
};

struct RunHooks {
    // Warnings while writing (texts cut to what a workbook cell holds).
    std::function<void(const QString &)> warn;
    // Work under way on a file; total 0 when not known.
    std::function<void(const QString &what, qint64 done, qint64 total)> progress;
    // Asked between pages and rows (and while a pipe waits for its reader):
    // true ends the run with nothing written.
    std::function<bool()> stop;
    // The preview's owner and the print dialog's parent.
    QWidget *parent = nullptr;
    // A PDF's rows read and converted on a thread of their own while the
    // pages are laid out: only where nothing else uses the connection
    // meanwhile (a program, not a window).
    bool readAhead = false;
    // A preview's export reads its rows again through these (bound as the
    // run's), so the rows the preview reads as it produces pages stay its own.
    StockQueries *exportQueries = nullptr;
};

struct Written {
    Output output;
    QString file;
    qint64 count = 0; // pages of a PDF, rows of a workbook or CSV
};

struct RunResult {
    bool stopped = false;        // stopped: no file was written
    bool empty = false;          // no label matched: the report holds its header alone
    std::vector<Written> written; // the files, in the order of the targets
    QString message;              // what to tell the user when done (printing: the printer or the file)
};

// Runs the request into every target in turn, with the window's (or the
// program's) queries and layouts. Throws platform::Exception on failure.
RunResult runReport(StockQueries &queries, StockLayouts &layouts, const Request &request,
                    const std::vector<Target> &targets, const RunHooks &hooks = {});

// The logo of the session's current company (LogotipoEmpresa); a null image
// when it has none.
QImage sessionCompanyLogo();

// The report outside the window: queries whose conditions follow the request
// being run, and layouts with the logo of the session's company.
class StockReport {
public:
    StockReport();
    RunResult run(const Request &request, const std::vector<Target> &targets, const RunHooks &hooks = {});

private:
    Request m_request;
    StockQueries m_queries;
    StockLayouts m_layouts;
};

enum class CompanyAccess { Granted, Unknown, Refused };

// Whether the company exists and the session may see it, as the window's
// company list requires (ORVEX.PERMISSAO_EMPRESA); a granted company becomes
// the session's company, so its logo prints.
CompanyAccess openCompany(double empresa);

// The window's field messages for codes of the request that match nothing
// ("Código Produto Inválido !", "Linha Inválida !"); the run goes on with them.
QStringList codeWarnings(const Request &request);

// USER as the database sees it.
QString sessionUser();

} // namespace stock
