#include "platform/automation.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

EOleError::~EOleError() = default;

namespace automation {

Server::~Server() = default;

namespace {

const QString kExcel = QStringLiteral("Excel.Application");
const QString kServiceManager = QStringLiteral("com.sun.star.ServiceManager");
const QString kOfficeDesktop = QStringLiteral("com.sun.star.frame.Desktop");

struct Registry {
    QHash<QString, Factory> factories;
    QHash<QString, std::weak_ptr<Server>> running;
    DesktopServices desktop;
};

QString soffice()
{
    return desktopServices().findExecutable(QStringLiteral("soffice"));
}

Registry &registry()
{
    static Registry r = [] {
        Registry reg;
        reg.factories.insert(kExcel, [] { return std::make_shared<ExcelApplication>(); });
        reg.factories.insert(kServiceManager, []() -> std::shared_ptr<Server> {
            if (soffice().isEmpty())
                throw EOleError(QStringLiteral("%1 is not registered: LibreOffice (soffice) is not installed")
                                    .arg(kServiceManager));
            return std::make_shared<OfficeServiceManager>();
        });
        return reg;
    }();
    return r;
}

bool isRunning(const std::shared_ptr<Server> &s)
{
    auto excel = std::dynamic_pointer_cast<ExcelApplication>(s);
    return s && !(excel && excel->hasQuit());
}

} // namespace

Factory registerServer(const QString &name, Factory factory)
{
    Registry &r = registry();
    Factory previous = r.factories.value(name);
    r.running.remove(name);
    if (factory)
        r.factories.insert(name, std::move(factory));
    else
        r.factories.remove(name);
    return previous;
}

std::shared_ptr<Server> createObject(const QString &name)
{
    Registry &r = registry();
    const Factory f = r.factories.value(name);
    if (!f)
        throw EOleError(QStringLiteral("Invalid class string: %1 is not registered").arg(name));
    std::shared_ptr<Server> s = f();
    if (!s)
        throw EOleError(QStringLiteral("%1 could not be started").arg(name));
    r.running.insert(name, s);
    return s;
}

std::shared_ptr<Server> activeObject(const QString &name)
{
    std::shared_ptr<Server> s = registry().running.value(name).lock();
    if (!isRunning(s))
        throw EOleError(QStringLiteral("Operation unavailable: no %1 is running").arg(name));
    return s;
}

DesktopServices setDesktopServices(DesktopServices services)
{
    DesktopServices previous = registry().desktop;
    registry().desktop = std::move(services);
    return previous;
}

const DesktopServices &desktopServices()
{
    static DesktopServices effective;
    const DesktopServices &set = registry().desktop;
    effective.openUrl = set.openUrl ? set.openUrl : [](const QUrl &u) { return QDesktopServices::openUrl(u); };
    effective.findExecutable = set.findExecutable
        ? set.findExecutable
        : [](const QString &n) { return QStandardPaths::findExecutable(n); };
    effective.startDetached = set.startDetached ? set.startDetached : [](const QString &p, const QStringList &a) {
        return QProcess::startDetached(p, a);
    };
    return effective;
}

// --- the spreadsheet application ---

double ExcelWorksheet::columnWidth(int column) const
{
    return m_sheet->columnWidth(column - 1);
}

void ExcelWorksheet::setColumnWidth(int column, double width)
{
    m_sheet->setColumnWidth(column - 1, width);
}

void ExcelWorksheet::setCellNumber(int row, int column, double v)
{
    m_sheet->setNumber(row - 1, column - 1, v);
}

void ExcelWorksheet::setCellDateTime(int row, int column, double days)
{
    m_sheet->setDateTime(row - 1, column - 1, days);
}

void ExcelWorksheet::setCellText(int row, int column, const QString &text)
{
    m_sheet->setText(row - 1, column - 1, text);
}

ExcelWorksheet ExcelWorkbook::worksheets(int index)
{
    if (index < 1 || index > book.sheetCount())
        throw EOleError(QStringLiteral("Worksheet %1 does not exist").arg(index));
    return ExcelWorksheet(book.sheet(index - 1));
}

ExcelWorksheet ExcelWorkbook::addWorksheet()
{
    return ExcelWorksheet(book.addSheet());
}

void ExcelWorkbook::saveAs(const QString &path)
{
    book.save(path);
    fileName = path;
}

ExcelApplication::~ExcelApplication() = default;

ExcelWorkbook &ExcelApplication::workbooks(int index)
{
    if (m_quit)
        throw EOleError(QStringLiteral("%1 has quit").arg(kExcel));
    if (index < 1 || index > int(m_books.size()))
        throw EOleError(QStringLiteral("Workbook %1 does not exist").arg(index));
    return *m_books[size_t(index - 1)];
}

ExcelWorkbook &ExcelApplication::addWorkbook(int templ)
{
    if (m_quit)
        throw EOleError(QStringLiteral("%1 has quit").arg(kExcel));
    if (templ != xlWBATWorksheet)
        throw EOleError(QStringLiteral("Workbook template %1 is not available").arg(templ));
    m_books.push_back(std::make_unique<ExcelWorkbook>());
    m_books.back()->book.addSheet();
    return *m_books.back();
}

ExcelWorkbook &ExcelApplication::openWorkbook(const QString &path)
{
    if (m_quit)
        throw EOleError(QStringLiteral("%1 has quit").arg(kExcel));
    if (!QFileInfo(path).isFile())
        throw EOleError(QStringLiteral("%1 could not be found").arg(path));
    const QString file = QFileInfo(path).absoluteFilePath();
    for (const auto &b : m_books)
        if (b->fileName == file)
            return *b; // already open: the same workbook
    m_books.push_back(std::make_unique<ExcelWorkbook>());
    m_books.back()->fileName = file;
    if (m_visible)
        show(*m_books.back());
    return *m_books.back();
}

void ExcelApplication::show(ExcelWorkbook &b)
{
    if (b.fileName.isEmpty() || b.shown)
        return;
    if (!desktopServices().openUrl(QUrl::fromLocalFile(b.fileName)))
        throw EOleError(QStringLiteral("%1 cannot show %2: the desktop has no application for it").arg(kExcel, b.fileName));
    b.shown = true;
}

void ExcelApplication::setVisible(bool on)
{
    // Showing itself means handing its files to the desktop's application.
    if (on)
        for (const auto &b : m_books)
            show(*b);
    m_visible = on;
}

void ExcelApplication::quit()
{
    m_books.clear();
    m_quit = true;
}

// --- the office suite ---

std::shared_ptr<OfficeDocument> OfficeDesktop::loadComponentFromURL(const QString &url, const QString &, int,
                                                                    const QVariantList &)
{
    const QString program = soffice();
    if (program.isEmpty())
        throw EOleError(QStringLiteral("LibreOffice (soffice) is not installed"));
    if (!desktopServices().startDetached(program, {url}))
        throw EOleError(QStringLiteral("LibreOffice (%1) could not be started on %2").arg(program, url));
    auto doc = std::make_shared<OfficeDocument>();
    doc->url = url;
    return doc;
}

std::shared_ptr<Server> OfficeServiceManager::createInstance(const QString &name)
{
    if (name.compare(kOfficeDesktop, Qt::CaseInsensitive) != 0)
        throw EOleError(QStringLiteral("%1 cannot make %2").arg(kServiceManager, name));
    auto desktop = std::make_shared<OfficeDesktop>();
    registry().running.insert(kOfficeDesktop, desktop);
    return desktop;
}

} // namespace automation
} // namespace platform
