#pragma once
// TF_RelatorioExportar: the export dialog of a report window. The user picks
// a format (spreadsheet or PDF) and a path and saves, as often as wanted; the
// files are written by the export operations of a hidden TF_Print_Form5 that
// the dialog creates and releases with itself (so each opening starts with a
// fresh spreadsheet writer). Opened by TF_Print_Form5::exportar_relatorio.
#include "forms/edit.h"
#include "forms/global_form5.h"
#include "platform/filedialog.h"
#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace db { class Query; }
namespace report { class Report; }

namespace forms {

class TF_Print_Form5;

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *parent = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel *Label1;
    QComboBox *cxComboFormaExportar;
    QLabel *Label11;
    TEdit *caminho;
    platform::TSpeedButton *b_arquivo;
    platform::TSaveDialog SaveDialog1;

    // Set by the opener; not owned.
    db::Query *Q_Registro = nullptr;
    report::Report *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0; // kept, not used: every field is exported

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormDestroy(QObject *sender);
    void b_arquivoClick(QObject *sender);
    void B_LocalizaClick(QObject *sender);
};

// Makes the dialog for the query and report, shows it modally and releases it
// when it closes (exportar_relatorio and the preview's export).
void showExportDialog(db::Query &Q_Registro, report::Report &ppRelatorio, int NumeroTotalColunas);

// The dialog while exportar_relatorio shows it, and its hidden print form.
extern QPointer<TF_RelatorioExportar> F_RelatorioExportar;
extern QPointer<TF_Print_Form5> F_Print_Form5;

} // namespace forms
