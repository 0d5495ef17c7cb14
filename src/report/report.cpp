#include "report/report.h"

#include "platform/exceptions.h"
#include "platform/format.h"
#include "report/longwork.h"
#include "report/pdf.h"
#include "report/printer.h"

#include <QApplication>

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
    // From a window, a long output shows its progress and can be cancelled
    // (platform::EAbort, nothing written).
    std::unique_ptr<LongWork> work;
    PageCallback onPage;
    if (parent)
        onPage = [&](int done) {
            if (!work)
                work = std::make_unique<LongWork>(parent);
            return work->step(done, doc->isComplete() ? doc->pageCount() : 0,
                              QApplication::translate("report::Viewer", "Imprimindo página %1").arg(done));
        };
    if (deviceType == Device::PDFFile) {
        writePdf(*doc, textFileName, onPage);
    } else if (showPrintDialog) {
        printDocument(*doc, parent, onPage);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        setupPrinter(printer, layout);
        printPages(*doc, printer, 1, 0, onPage);
    }
}

} // namespace report
