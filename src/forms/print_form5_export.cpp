// The data-export operations of TF_Print_Form5: a query to a workbook through
// the form's writer or through the spreadsheet application, a report to PDF,
// and opening a workbook in a spreadsheet application.
#include "db/query.h"
#include "forms/print_form5.h"
#include "forms/query_export.h"
#include "forms/relatorioexportar.h"
#include "platform/application.h"
#include "platform/format.h"
#include "platform/messagebox.h"
#include "report/report.h"

#include <QFileInfo>
#include <cstdio>

namespace forms {

namespace {

using namespace platform::automation;

// The automation names used to find or start each application. The desktop object is asked of a
// running instance first, and only then created through the service manager.
const QString kExcel = QStringLiteral("Excel.Application");
const QString kServiceManager = QStringLiteral("com.sun.star.ServiceManager");
const QString kOfficeDesktop = QStringLiteral("com.sun.star.frame.Desktop");

// Asks before an existing file is replaced; false when the user says No.
bool mayOverwrite(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    // Any answer other than Yes counts as No, including closing the box, and the export stops
    // before anything is written.
    return platform::messageDlg(
               QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
               platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo)
        == platform::mrYes;
}

// Shown only after the save or print call returned, so an exception raised on the way skips it.
void exportedMessage()
{
    platform::messageDlg(QStringLiteral("Relatório exportado com sucesso"), platform::MsgDlgType::Information,
                         platform::mbOK);
}

// The form's database-wait cursor, set back on every way out.
class FormWaitCursor {
public:
    // Setting the cursor here and unsetting it in the destructor restores the widget's cursor even
    // when a cell write inside the loop throws.
    explicit FormWaitCursor(QWidget *w) : m_w(w) { m_w->setCursor(Qt::WaitCursor); }
    ~FormWaitCursor() { m_w->unsetCursor(); }

private:
    QWidget *m_w;
};

// Only the EOleError from looking up a running instance leads to starting a new one. Any other
// failure, and any failure of createObject, reaches the caller.
template <class T>
std::shared_ptr<T> activeOrNew(const QString &name)
{
    try {
        return as<T>(activeObject(name), name);
    } catch (const platform::EOleError &) {
        return as<T>(createObject(name), name);
    }
}

} // namespace

// Sheet 0 of the form's writer is cleared and reused, so a second export on the same form replaces
// the first one's rows. The file name is set before write(), so the file goes to caminho.
void TF_Print_Form5::exportar_excel2(db::Query &Q_Registro, const QString &caminho)
{
    try {
        platform::Workbook &book = XLS.workbook;
        platform::Sheet &sheet = book.sheet(0);
        sheet.clearAll();
        XLS.fileName = caminho;
        // It is sheet 0, taken above, that is renamed and filled, not the sheet added here.
        book.addSheet();
        sheet.setName(QStringLiteral("Relatório"));

        // Default options: no column fitting, no frozen or bold header, every field written, and
        // cut texts reported through qWarning.
        writeRowsToSheet(Q_Registro, sheet);
        XLS.write();

        // Viewing is offered only after write() returned. abrir_planilha shows its own message
        // when no application opens, so that failure does not reach the catch below.
        if (platform::messageDlg(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                                 platform::MsgDlgType::Confirmation, platform::mbYes | platform::mbNo,
                                 QStringLiteral(".:: Processo Concluído ::."))
            == platform::mrYes)
            abrir_planilha(XLS.fileName);
    } catch (...) {
        // The user sees the system's one message; the cause goes to standard
        // error for whoever runs the host.
        try {
            // Rethrowing inside a nested try logs a std::exception's text, while any other thrown
            // type is still caught and only the message box follows.
            throw;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "exportar_excel2: %s\n", e.what());
        } catch (...) {
        }
        platform::messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                            "Office ou OpenOffice."),
                             platform::MsgDlgType::Information, platform::mbOK);
    }
}

// Example: with NumeroTotalColunas 0 and a 5-field query, columns 1 to 5 are written. With 7, the
// check below throws, naming 7 and 5.
void TF_Print_Form5::exportar_excel(db::Query &Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    if (!mayOverwrite(caminho))
        return;
    // createObject starts a fresh instance rather than joining a running one, so both quit calls
    // below are aimed at the instance made here.
    auto app = as<ExcelApplication>(createObject(kExcel), kExcel);
    // The instance started here is closed on every way out.
    struct QuitAfter {
        std::shared_ptr<ExcelApplication> app;
        // The destructor also runs after the explicit quit on the normal path, and on every throw
        // after the instance was created.
        ~QuitAfter() { app->quit(); }
    } quitAfter{app};

    // An instance with no workbook gets one with a single worksheet. Otherwise a sheet is added to
    // its first workbook, which is the one saved below.
    ExcelWorksheet sheet = app->workbookCount() == 0 ? app->addWorkbook(xlWBATWorksheet).worksheets(1)
                                                     : app->workbooks(1).addWorksheet();
    const int fieldCount = Q_Registro.fieldCount();
    const int columns = NumeroTotalColunas == 0 ? fieldCount : NumeroTotalColunas;
    if (columns < 0 || columns > fieldCount)
        throw platform::Exception(QStringLiteral("Cannot export %1 columns: the query has %2 fields")
                                      .arg(NumeroTotalColunas)
                                      .arg(fieldCount));
    Q_Registro.first();
    {
        FormWaitCursor wait(this);
        // r counts records from 1 and row 1 holds the headings, so record r lands in sheet row r +
        // 1.
        for (int r = 1; !Q_Registro.eof(); ++r, Q_Registro.next()) {
            for (int c = 1; c <= columns; ++c) {
                const db::Field &f = Q_Registro.fields(c - 1);
                if (r == 1) {
                    const QString name = f.displayName();
                    // A heading longer than the column widens it to its length plus 3. A non-null
                    // value longer than the width widens it to its length plus 10; for example, a
                    // 12-character text in a width-8 column gives 22.
                    if (sheet.columnWidth(c) < name.length())
                        sheet.setColumnWidth(c, name.length() + 3);
                    sheet.setCellText(1, c, name);
                }
                const QString text = f.asString();
                if (!f.isNull() && sheet.columnWidth(c) < text.length())
                    sheet.setColumnWidth(c, text.length() + 10);
                double number = 0;
                platform::TDateTime date = 0;
                // The cell type comes from parsing the field's text. A text field holding "123" is
                // stored as the number asFloat yields, a text that reads as a date as asDateTime,
                // and anything else as text.
                if (platform::TryStrToFloat(text, number))
                    sheet.setCellNumber(r + 1, c, f.asFloat());
                else if (platform::TryStrToDate(text, date))
                    sheet.setCellDateTime(r + 1, c, f.asDateTime());
                else
                    sheet.setCellText(r + 1, c, text);
            }
        }
    }
    app->workbooks(1).saveAs(caminho);
    app->quit();
    exportedMessage();
}

// The device, file name and dialog flag are changed on the caller's report and stay so after
// printing.
void TF_Print_Form5::exportar_pdf(report::Report &ppRelatorio, const QString &caminho)
{
    if (!mayOverwrite(caminho))
        return;
    ppRelatorio.deviceType = report::Report::Device::PDFFile;
    ppRelatorio.textFileName = caminho;
    ppRelatorio.showPrintDialog = false;
    ppRelatorio.print(this);
    exportedMessage();
}

void TF_Print_Form5::exportar_relatorio(db::Query &Q_Registro, report::Report &ppRelatorio, int NumeroTotalColunas)
{
    showExportDialog(Q_Registro, ppRelatorio, NumeroTotalColunas);
}

// The spreadsheet application is tried first and the office suite second. Any exception, not only
// automation errors, moves on to the next one, and the warning appears only when both fail.
void TF_Print_Form5::abrir_planilha(const QString &arquivo)
{
    try {
        abrir_excel(arquivo);
        return;
    } catch (...) {
    }
    try {
        abrir_openoffice(arquivo);
        return;
    } catch (...) {
    }
    platform::messageDlg(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se "
                                        "algum destes softwares estão instalado!"),
                         platform::MsgDlgType::Warning, platform::mbOK, QStringLiteral(".:: Advertência ::."));
}

void TF_Print_Form5::abrir_excel(const QString &arquivo)
{
    // Kept in a member, so the application stays referenced for the life of the form after it is
    // made visible.
    ExcelApp = activeOrNew<ExcelApplication>(kExcel);
    ExcelApp->openWorkbook(arquivo);
    ExcelApp->setVisible(true);
}

QString TF_Print_Form5::officeUrl(const QString &arquivo)
{
    QString path = arquivo;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "file:///" and the absolute path: a path that already starts with "/"
    // gives its slash to the address, and characters a URL cannot carry are
    // escaped, so the office suite finds the file.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void TF_Print_Form5::abrir_openoffice(const QString &arquivo)
{
    OpenOffice = activeOrNew<OfficeServiceManager>(kServiceManager);
    try {
        OpenDesktop = as<OfficeDesktop>(activeObject(kOfficeDesktop), kOfficeDesktop);
    } catch (const platform::EOleError &) {
        OpenDesktop = as<OfficeDesktop>(OpenOffice->createInstance(kOfficeDesktop), kOfficeDesktop);
    }
    // "_blank" asks the desktop for a new frame. The loaded document is held in DocOpenOffice.
    DocOpenOffice = OpenDesktop->loadComponentFromURL(officeUrl(arquivo), QStringLiteral("_blank"), 0, {});
}

} // namespace forms
