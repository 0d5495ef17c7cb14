#include "report/report.h"

#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/pdf.h"
#include "report/printer.h"

namespace report {

std::shared_ptr<Document> Report::run(std::shared_ptr<RowSource> rows)
{
    if (beforePrint)
        beforePrint(*this);
    if (rows)
        rows->rewind();
    const double when = clock ? clock() : platform::Now();
    return std::make_shared<Document>(layout, std::move(rows), when);
}

void Report::print(QWidget *parent)
{
    if (deviceType == Device::Screen)
        throw platform::Exception(QStringLiteral("%1: the screen device needs a preview window").arg(layout.documentName));
    if (!dataPipeline)
        throw platform::Exception(QStringLiteral("%1: the report has no data pipeline").arg(layout.documentName));
    const std::shared_ptr<Document> doc = run(dataPipeline);
    if (deviceType == Device::PDFFile) {
        writePdf(*doc, textFileName);
    } else if (showPrintDialog) {
        printDocument(*doc, parent);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        setupPrinter(printer, layout);
        printPages(*doc, printer);
    }
}

} // namespace report
