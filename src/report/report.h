#pragma once
// A report: a layout, its before-print hook and the clock of its printing
// date-time. Each run lays the rows out into a fresh document of pages.
#include "report/document.h"
#include "report/layout.h"
#include <functional>
#include <memory>

class QWidget;

namespace report {

class Report {
public:
    Report() = default;
    explicit Report(Layout l) : layout(std::move(l)) {}

    Layout layout;
    // Runs at the start of every output (preview, print, file), before any page.
    std::function<void(Report &)> beforePrint;
    // The printing date-time (days); the current time when unset.
    std::function<double()> clock;

    // Fires beforePrint, rewinds the rows and returns the document that
    // produces the pages on demand.
    std::shared_ptr<Document> run(std::shared_ptr<RowSource> rows);

    // Where print() sends the report. A caller sets the device it needs
    // before every output: the last one set stays.
    enum class Device { Screen, Printer, PDFFile };
    Device deviceType = Device::Screen;
    QString textFileName;       // the file the PDFFile device writes
    bool showPrintDialog = true; // Printer: ask through the print dialog first
    std::shared_ptr<RowSource> dataPipeline; // the rows print() reads

    // Runs the report over dataPipeline into the device: a PDF file
    // (platform::SafeFile rules) or the printer. The screen is a preview
    // window's job: Screen throws, as does a report without rows.
    void print(QWidget *parent = nullptr);
};

} // namespace report
