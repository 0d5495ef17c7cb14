#pragma once
// TF_Print_Form5: the base of the suite's report windows (a parameter form).
// Tool bar with Visualiza, Imprime and Sair (Exportar and Envia hidden), a
// guard around the view and print commands, the Enter rule, no Escape, a
// printer set-up command, a preview operation and its translation table.
//
// A derived window binds its view and print commands either by overriding
// B_VisualizaClick / B_ImprimeClick or by setting B_Visualiza->OnClick /
// B_Imprime->OnClick in its constructor; FormCreate (run once the window is
// built, see TForm::OnCreate) saves whatever is bound and puts the guard in
// its place. A derived window handling creation itself calls FormCreate first.
#include "forms/toolbar.h"
#include "platform/automation.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/workbook.h"
#include <memory>

class QLabel;
class QPrintDialog;
namespace db { class Query; }
namespace report {
class Report;
class RowSource;
} // namespace report
namespace i18n { class Translation; }

namespace forms {

class TF_Print_Form5 : public platform::TForm {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget *parent = nullptr);
    ~TF_Print_Form5() override;

    QPrintDialog *PrintDialog1(); // made on first use
    QWidget *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    platform::TSpeedButton *B_Sair;
    platform::TSpeedButton *B_Imprime;
    platform::TSpeedButton *B_Visualiza;
    TBevelBottomLine *Bevel_Panel;
    platform::TSpeedButton *B_Envia;
    i18n::Translation *siLang_F_Print_Form5;
    platform::TSpeedButton *B_Exportar;
    platform::TToolDivider *ToolButton1;

    // Declared for derived report windows; nothing here reads or writes them.
    db::Query *MainTable = nullptr;
    report::Report *ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormKeyPress(QObject *sender, QChar &key);
    virtual void B_VisualizaClick(QObject *sender);
    virtual void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);
    void ToolButton6Click(QObject *sender);
    void B_ConfiguraClick(QObject *sender);

    // Shows report (run over rows) in a fresh preview window owned by the
    // application object (F_Preview), and releases the window after, also
    // when showing fails.
    void Preview(QObject *sender, report::Report &report, std::shared_ptr<report::RowSource> rows);

    bool BotaoClicado() const { return m_botaoClicado; }

    // The status line along the window's foot: what the last command did
    // (where a print run went). Made by the first text shown; an empty text
    // hides it.
    QLabel *StatusBar1 = nullptr;
    void ShowStatus(const QString &text);

    // Data export (print_form5_export.cpp). The spreadsheet writer keeps its
    // workbook between calls on this form; the automation handles live as
    // long as the form.
    platform::XlsWriter XLS;
    std::shared_ptr<platform::automation::ExcelApplication> ExcelApp;
    std::shared_ptr<platform::automation::OfficeServiceManager> OpenOffice;
    std::shared_ptr<platform::automation::OfficeDesktop> OpenDesktop;
    std::shared_ptr<platform::automation::OfficeDocument> DocOpenOffice;

    // The query's rows into the writer's workbook at caminho; asks whether to
    // view it. Every failure ends in a message box, never an exception.
    void exportar_excel2(db::Query &Q_Registro, const QString &caminho);
    // The query's rows (the first NumeroTotalColunas fields, 0 for all)
    // through the spreadsheet application, saved at caminho.
    void exportar_excel(db::Query &Q_Registro, const QString &caminho, int NumeroTotalColunas);
    // The report into a PDF file at caminho.
    void exportar_pdf(report::Report &ppRelatorio, const QString &caminho);
    // Opens the export dialog for the query and report; returns when it closes.
    void exportar_relatorio(db::Query &Q_Registro, report::Report &ppRelatorio, int NumeroTotalColunas);

    // The address the office suite opens a file by.
    static QString officeUrl(const QString &arquivo);

private:
    void abrir_planilha(const QString &arquivo);
    void abrir_excel(const QString &arquivo);
    void abrir_openoffice(const QString &arquivo);

    void EventoVisualiza(QObject *sender);
    void EventoImprime(QObject *sender);
    void guarded(QObject *sender, const platform::TNotifyEvent &handler);
    void buildTranslation();

    bool m_botaoClicado = false;
    platform::TNotifyEvent EventoVisualizaFilho;
    platform::TNotifyEvent EventoImprimeFilho;
    ToolBarPanels m_toolBar;
    QPrintDialog *m_printDialog = nullptr;
};

} // namespace forms
