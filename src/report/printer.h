#pragma once
// The "Printer" device: QPrinter behind the print dialog. The dialog goes
// through a seam so that tests (and batch runs) can answer it.
#include "report/document.h"
#include "report/painter.h"
#include <QPrinter>
#include <functional>

class QWidget;

namespace report {

// Shows the print dialog for a printer already set up for the report; may
// change the printer, the page range, copies, or choose a file. Returns false
// when the user cancels. pageCount is 0 while the total is not known yet.
using PrintDialog = std::function<bool(QPrinter &printer, int pageCount)>;

// Replaces the dialog for the whole process; an empty one restores the real
// dialog. Returns the previous one.
PrintDialog setPrintDialog(PrintDialog dialog);

// Paper, document name and output for the layout: the default printer, or a
// PDF file named after the document when the machine has no printer
// (defaultOutputFile).
void setupPrinter(QPrinter &printer, const Layout &layout);
// The absolute path of that file: the document's name with ".pdf" in the
// user's documents folder (the home folder when there is none).
QString defaultOutputFile(const Layout &layout);

// Where a print run went: false when it was cancelled.
struct Printed {
    bool done = false;
    QString printerName; // the printer the pages went to (empty for a file)
    QString fileName;    // the file written, absolute (empty for a printer)
    int pages = 0;
    explicit operator bool() const { return done; }
};

// Asks through the dialog and prints the chosen pages. Not done when
// cancelled; throws platform::Exception when printing fails.
// onPage sees every page printed; when it says stop, printing ends with
// platform::EAbort (the silent abort) and a file being printed is dropped.
Printed printDocument(Document &doc, QWidget *parent = nullptr, const PageCallback &onPage = {});

// Prints pages first..last (last 0: to the end) on a printer already set up;
// a PDF file the printer writes goes through platform::SafeFile. Throws
// platform::Exception when printing fails.
Printed printPages(Document &doc, QPrinter &printer, int first = 1, int last = 0, const PageCallback &onPage = {});

// What a window tells the user when printing is done, in the module's
// language: the printer, or where the file went. Empty when not done.
QString printedMessage(const Printed &printed);

} // namespace report
