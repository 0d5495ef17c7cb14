#pragma once
// Office automation: servers reached by their registered names, created anew
// or taken while one runs. Two stand-ins are registered:
//  - "Excel.Application": an in-process spreadsheet application (workbooks,
//    sheets, column widths, typed cells, save as xlsx, quit). It cannot show
//    itself: made visible, it hands the workbooks it opened to the desktop's
//    application for their type, and fails when the desktop has none.
//  - "com.sun.star.ServiceManager" and the "com.sun.star.frame.Desktop" it
//    makes: loading a document starts LibreOffice (soffice) on its address;
//    the service manager is not registered where soffice is not installed.
// Rows and columns count from 1, as automation clients count them. Failures
// throw EOleError.
#include "platform/exceptions.h"
#include "platform/workbook.h"
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace platform {

class EOleError : public Exception {
public:
    using Exception::Exception;
    ~EOleError() override;
};

namespace automation {

inline constexpr int xlWBATWorksheet = -4167; // template of a workbook of one worksheet

class Server {
public:
    virtual ~Server();
};

// Registry. A factory makes a new instance of the named server.
using Factory = std::function<std::shared_ptr<Server>()>;
// Replaces (or, with an empty factory, removes) a server; returns the previous
// factory, so tests can put it back.
Factory registerServer(const QString &name, Factory factory);
// A new instance; EOleError when the name is not registered.
std::shared_ptr<Server> createObject(const QString &name);
// The instance made last and still alive (not quit); EOleError when none runs.
std::shared_ptr<Server> activeObject(const QString &name);

template <class T>
std::shared_ptr<T> as(const std::shared_ptr<Server> &s, const QString &name)
{
    auto t = std::dynamic_pointer_cast<T>(s);
    if (!t)
        throw EOleError(QStringLiteral("%1 does not offer the interface asked for").arg(name));
    return t;
}

// How the stand-ins reach the desktop; tests replace it. Members left empty
// take the real services.
struct DesktopServices {
    std::function<bool(const QUrl &)> openUrl;                      // the desktop's application for the type
    std::function<QString(const QString &)> findExecutable;         // "" when not installed
    std::function<bool(const QString &, const QStringList &)> startDetached;
};
DesktopServices setDesktopServices(DesktopServices services); // returns the previous ones
const DesktopServices &desktopServices();

// --- "Excel.Application" ---

class ExcelWorksheet {
public:
    ExcelWorksheet(Sheet &sheet) : m_sheet(&sheet) {}
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    void setCellNumber(int row, int column, double v);
    void setCellDateTime(int row, int column, double days);
    void setCellText(int row, int column, const QString &text);
    Sheet &sheet() const { return *m_sheet; }

private:
    Sheet *m_sheet;
};

class ExcelWorkbook {
public:
    Workbook book;
    QString fileName; // the file it was opened from or saved to
    bool shown = false; // handed to the desktop's application

    int worksheetCount() const { return book.sheetCount(); }
    ExcelWorksheet worksheets(int index);
    // A new worksheet after the last one.
    ExcelWorksheet addWorksheet();
    void saveAs(const QString &path);
};

class ExcelApplication : public Server {
public:
    ~ExcelApplication() override;
    virtual int workbookCount() const { return int(m_books.size()); }
    virtual ExcelWorkbook &workbooks(int index);
    // Workbooks.Add: xlWBATWorksheet gives a workbook of one worksheet.
    virtual ExcelWorkbook &addWorkbook(int templ);
    // Workbooks.Open: the file must exist; its cells are not read.
    virtual ExcelWorkbook &openWorkbook(const QString &path);
    virtual bool visible() const { return m_visible; }
    virtual void setVisible(bool on);
    virtual void quit();
    bool hasQuit() const { return m_quit; }

private:
    void show(ExcelWorkbook &book);
    std::vector<std::unique_ptr<ExcelWorkbook>> m_books;
    bool m_visible = false;
    bool m_quit = false;
};

// --- "com.sun.star.ServiceManager" ---

class OfficeDocument : public Server {
public:
    QString url;
};

class OfficeDesktop : public Server {
public:
    // Opens the document at url in a new frame ("_blank").
    virtual std::shared_ptr<OfficeDocument> loadComponentFromURL(const QString &url, const QString &targetFrame,
                                                                 int searchFlags, const QVariantList &properties);
};

class OfficeServiceManager : public Server {
public:
    virtual std::shared_ptr<Server> createInstance(const QString &name);
};

} // namespace automation
} // namespace platform
