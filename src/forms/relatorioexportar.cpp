/*
 * Builds and drives the export dialog. showExportDialog creates the form through the application,
 * records it in F_RelatorioExportar, hands it the query and the report and shows it modally. The
 * constructor turns the inherited search button into Save, hides the detail and print buttons, and
 * adds a format combo, a path edit and a browse button. FormCreate makes the hidden TF_Print_Form5
 * that writes the files, and FormDestroy deletes it. Each Save checks the path, then sends the
 * query to the spreadsheet export or the report to the PDF export.
 */
#include "forms/relatorioexportar.h"
#include "forms/print_form5.h"
#include "platform/application.h"
#include "platform/glyphs.h"
#include "platform/messagebox.h"

namespace forms {

QPointer<TF_RelatorioExportar> F_RelatorioExportar;
QPointer<TF_Print_Form5> F_Print_Form5;

namespace {

// Creates a right-aligned label sized to its caption, with its top-left corner at x, y.
QLabel *rightAlignedLabel(const QString &name, const QString &caption, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->adjustSize();
    l->move(x, y);
    return l;
}

} // namespace

void showExportDialog(db::Query &Q_Registro, report::Report &ppRelatorio, int NumeroTotalColunas)
{
    auto *dialog = platform::Application::instance().createForm<TF_RelatorioExportar>();
    F_RelatorioExportar = dialog;
    // Guard that releases the dialog when this function returns after the modal loop.
    platform::ReleaseOnExit release(dialog);
    // These are set before ShowModal so that Save finds them; FormShow resets only the format
    // choice.
    dialog->Q_Registro = &Q_Registro;
    dialog->ppRelatorio = &ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    dialog->ShowModal();
}

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
    SetScreenCenter(true);

    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    B_Localiza->setIcon(platform::glyph(platform::Glyph::Export));
    // Save's handler first calls the base class's click handler, then exports.
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    b_detalhe->hide();
    b_imprime->hide();

    Label1 = rightAlignedLabel(QStringLiteral("Label1"), QStringLiteral("Formato"), this, 24, 78);
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setEditable(false);
    cxComboFormaExportar->setGeometry(75, 74, 219, 21);

    Label11 = rightAlignedLabel(QStringLiteral("Label11"), QStringLiteral("Caminho"), this, 23, 108);
    caminho = new TEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);

    b_arquivo = new platform::TSpeedButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setIcon(platform::glyph(platform::Glyph::Open));
    b_arquivo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b_arquivo->setText(QString());
    b_arquivo->setAutoRaise(true);
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    b_arquivo->setGeometry(412, 103, 20, 22);
    b_arquivo->setIconSize(QSize(16, 16));
    b_arquivo->OnClick = [this](QObject *s) { b_arquivoClick(s); };

    // The file dialog proposes the spreadsheet extension. The typed path goes unchanged to the
    // Excel export, while the PDF export gets ".pdf" appended in B_LocalizaClick.
    SaveDialog1.DefaultExt = QStringLiteral("xlsx");

    setTabOrder(cxComboFormaExportar, caminho);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // This runs FormDestroy, which deletes the hidden print form along with the dialog.
    RunDestroyEvent(); // while this window's own members still exist
}

void TF_RelatorioExportar::FormCreate(QObject *sender)
{
    TF_Single_Form5::FormCreate(sender);
    // Each dialog gets a fresh print form. The global is a QPointer, so it reads null once that
    // form is deleted.
    F_Print_Form5 = platform::Application::instance().createForm<TF_Print_Form5>();
}

void TF_RelatorioExportar::FormShow(QObject *sender)
{
    TF_Single_Form5::FormShow(sender);
    // Each showing starts on index 0, Excel.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject *sender)
{
    TF_Single_Form5::FormDestroy(sender);
    // Deleted now, not later: the writer and its workbook go with the dialog.
    delete F_Print_Form5.data();
    F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::b_arquivoClick(QObject *)
{
    // The file dialog opens on the path already typed; if it is cancelled, the edit stays as it
    // was.
    SaveDialog1.FileName = caminho->text();
    if (SaveDialog1.Execute(this))
        caminho->setText(SaveDialog1.FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject *sender)
{
    TF_Consult_Form5::B_LocalizaClick(sender);
    if (caminho->text().isEmpty()) {
        platform::messageDlg(
            QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
            platform::MsgDlgType::Information, platform::mbOK);
        caminho->setFocus();
        return;
    }
    // Without a print form the click throws a platform::Exception instead of exporting.
    if (!F_Print_Form5)
        throw platform::Exception(QStringLiteral("The export dialog has no print form"));
    // Index 0 is Excel; any other index takes the report and the PDF path.
    if (cxComboFormaExportar->currentIndex() != 0) {
        if (!ppRelatorio)
            throw platform::Exception(QStringLiteral("No report was given to export"));
        // ".pdf" is always appended, so a typed "rel" is saved as "rel.pdf".
        F_Print_Form5->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    } else {
        if (!Q_Registro)
            throw platform::Exception(QStringLiteral("No query was given to export"));
        F_Print_Form5->exportar_excel2(*Q_Registro, caminho->text());
    }
}

} // namespace forms
