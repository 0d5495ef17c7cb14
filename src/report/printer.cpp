#include "report/printer.h"

#include "platform/exceptions.h"
#include "platform/messagebox.h"
#include "platform/safefile.h"
#include "report/painter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <optional>

namespace report {

namespace {

PrintDialog &dialogSeam()
{
    static PrintDialog seam;
    return seam;
}

bool realDialog(QPrinter &printer, int pageCount, bool allowFile, QWidget *parent)
{
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, allowFile);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dlg.setMinMax(1, pageCount > 0 ? pageCount : 9999);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace

PrintDialog setPrintDialog(PrintDialog dialog)
{
    PrintDialog old = std::move(dialogSeam());
    dialogSeam() = std::move(dialog);
    return old;
}

void setupPrinter(QPrinter &printer, const Layout &layout)
{
    const PageSetup &ps = layout.page;
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(ps.width, ps.height), QPageSize::Millimeter),
                                      ps.width > ps.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setDocName(layout.documentName);
    printer.setCreator(QStringLiteral("ORVEX"));
    // "Default" is the system's default printer; with no printer at all the
    // output is a PDF file, the default file format.
    if (layout.printerName.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
        printer.setPrinterName(layout.printerName);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultOutputFile(layout));
    }
}

QString defaultOutputFile(const Layout &layout)
{
    // Never relative: the host's working directory is nobody's choice.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    QString name = layout.documentName.trimmed();
    // A name, never a path: separators and leading dots cannot lead elsewhere.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Report");
    return QDir(dir).absoluteFilePath(name + QStringLiteral(".pdf"));
}

Printed printDocument(Document &doc, QWidget *parent, const PageCallback &onPage)
{
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, doc.layout());
    const int count = doc.isComplete() ? doc.pageCount() : 0;
    const bool accepted = dialogSeam() ? dialogSeam()(printer, count)
                                       : realDialog(printer, count, doc.layout().allowPrintToFile, parent);
    if (!accepted)
        return {};
    int first = 1, last = 0;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = printer.toPage();
    }
    return printPages(doc, printer, first, last, onPage);
}

Printed printPages(Document &doc, QPrinter &printer, int first, int last, const PageCallback &onPage)
{
    // Printing to a file writes it whole or not at all, like every file the
    // system writes: the printer fills a temporary that replaces the file.
    std::optional<platform::SafeFile> file;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        file.emplace(printer.outputFileName());
        printer.setOutputFileName(file->stagingPath());
    }
    const int painted = paintPages(doc, printer, first, last, onPage);
    if (painted == kPaintingStopped) {
        printer.abort();
        platform::Abort(); // the file, if any, is dropped on the way out
    }
    if (painted < 0)
        throw platform::Exception(platform::stdText(platform::StdText::CannotPrint).arg(doc.layout().documentName));
    Printed out;
    out.done = true;
    out.pages = painted;
    if (file) {
        printer.setOutputFileName(file->target());
        file->commit();
        out.fileName = QFileInfo(file->target()).absoluteFilePath();
    } else {
        out.printerName = printer.printerName();
    }
    return out;
}

QString printedMessage(const Printed &printed)
{
    if (!printed)
        return {};
    if (!printed.fileName.isEmpty())
        return platform::stdText(platform::StdText::SavedTo).arg(QDir::toNativeSeparators(printed.fileName));
    return platform::stdText(platform::StdText::PrintedTo).arg(printed.printerName);
}

} // namespace report
