/*
 * A base print-options dialog: a fixed-size window whose tool bar holds the View, Print, Export,
 * Send and Exit buttons, with Export and Send hidden. It also holds translations for its own texts
 * and the standard message texts, plus helpers for derived windows: a print dialog made on first
 * use, a status line at the foot and Preview, which opens a TF_Preview. FormCreate takes whatever
 * OnClick the View and Print buttons hold at that moment, saves it in EventoVisualizaFilho or
 * EventoImprimeFilho, and installs EventoVisualiza or EventoImprime in its place. These run the
 * saved handler through guarded, which aborts a second click while the first is still running.
 */
#include "forms/print_form5.h"
#include "forms/enterrule.h"
#include "forms/preview.h"
#include "i18n/langdispatcher.h"
#include "i18n/translation.h"
#include "platform/application.h"
#include "platform/glyphs.h"
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <typeinfo>

namespace forms {

TF_Print_Form5::TF_Print_Form5(QWidget *parent) : platform::TForm(parent)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setFixedSize(481, 199);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(platform::windowFont(11));
    QPalette p = palette();
    p.setColor(QPalette::Window, btnFace());
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    SetKeyPreview(true);
    SetScreenCenter(true);

    // The built tool bar's parts are copied to public fields, so derived windows reach them by
    // name.
    m_toolBar = buildToolBar(this);
    Panel_ToolBar = m_toolBar.Panel_ToolBar;
    Panel_TopToolBar = m_toolBar.Panel_TopToolBar;
    ToolBar1 = m_toolBar.ToolBar1;
    Bevel_Panel = m_toolBar.Bevel_Panel;
    using platform::Glyph;
    B_Visualiza = m_toolBar.addButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                      QStringLiteral("Exibir o relatório em vídeo"), platform::glyph(Glyph::View));
    B_Imprime = m_toolBar.addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir o relatório"), platform::glyph(Glyph::Print));
    B_Exportar = m_toolBar.addButton(QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                     QStringLiteral("Exportar"), platform::glyph(Glyph::Export));
    B_Envia = m_toolBar.addButton(QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"),
                                  platform::glyph(Glyph::Send));
    B_Sair = m_toolBar.addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                 platform::glyph(Glyph::Exit));
    ToolButton1 = new platform::TToolDivider(8, ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    m_toolBar.add(ToolButton1);
    // Export and Send start hidden. They have no caption or hint rows in the translation below, so
    // only Send is translated if a derived window shows them.
    B_Exportar->hide();
    B_Envia->hide();

    // View and Print are bound to their empty methods here. FormCreate later moves whatever they
    // hold behind the guarded wrappers.
    B_Visualiza->OnClick = [this](QObject *s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };

    buildTranslation();

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::buildTranslation()
{
    siLang_F_Print_Form5 = new i18n::Translation(this, QString::fromLatin1(i18n::kMainDispatcherName));
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    auto *t = siLang_F_Print_Form5;
    // Properties named here are left untranslated by the translation.
    t->setExcludedProperties({
        QStringLiteral("Category"), QStringLiteral("SecondaryShortCuts"), QStringLiteral("HelpKeyword"),
        QStringLiteral("InitialDir"), QStringLiteral("ActivePage"), QStringLiteral("ImeName"),
        QStringLiteral("DefaultExt"), QStringLiteral("FileName"), QStringLiteral("FieldName"),
        QStringLiteral("PickList"), QStringLiteral("DisplayFormat"), QStringLiteral("EditMask"),
        QStringLiteral("KeyList"), QStringLiteral("LookupDisplayFields"), QStringLiteral("DropDownSpecRow"),
        QStringLiteral("TableName"), QStringLiteral("DatabaseName"), QStringLiteral("IndexName"),
        QStringLiteral("MasterFields"), QStringLiteral("SQL"), QStringLiteral("DeleteSQL"),
        QStringLiteral("UpdateSQL"), QStringLiteral("ModifySQL"), QStringLiteral("KeyFields"),
        QStringLiteral("LookupKeyFields"), QStringLiteral("LookupResultField"), QStringLiteral("DataField"),
        QStringLiteral("KeyField"), QStringLiteral("ListField"),
    });
    // The caption row belongs to the base window itself; a derived window keeps
    // its own caption, which has no row here.
    t->addCustom([this](int language) {
        if (typeid(*this) != typeid(TF_Print_Form5))
            return;
        static const char *const captions[] = {"Relatorio", "Reporte", "Report"};
        // language runs from 1 to 3 and picks the Portuguese, Spanish or English title. For
        // example, 2 gives "Reporte".
        setWindowTitle(QString::fromUtf8(captions[language - 1]));
    });
    t->addCaption(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View"));
    t->addCaption(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print"));
    t->addCaption(QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send"));
    t->addCaption(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));
    t->addHint(QStringLiteral("B_Visualiza"), QStringLiteral("Exibir o relatório em vídeo"),
               QStringLiteral("Vea el informe en video"), QStringLiteral("View the report on video"));
    t->addHint(QStringLiteral("B_Imprime"), QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
               QStringLiteral("Print the report"));
    t->addHint(QStringLiteral("B_Envia"), QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"),
               QStringLiteral("Send E-mail"));
    t->addHint(QStringLiteral("B_Sair"), QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
               QStringLiteral("Close the window"));
    using platform::StdText;
    const struct {
        StdText id;
        const char *pt, *es, *en;
    } std[] = {
        {StdText::Warning, "Warning", "Advertencia", "Warning"},
        {StdText::Error, "Error", "Error", "Error"},
        {StdText::Information, "Information", "Información", "Information"},
        {StdText::Confirm, "Confirm", "Confirmar", "Confirm"},
        {StdText::Yes, "&Yes", "&Sí", "&Yes"},
        {StdText::No, "&No", "&No", "&No"},
        {StdText::OK, "OK", "OK", "OK"},
        {StdText::Cancel, "Cancel", "Cancelar", "Cancel"},
        {StdText::Abort, "&Abort", "&Abortar", "&Abort"},
        {StdText::Retry, "&Retry", "&Reintente", "&Retry"},
        {StdText::Ignore, "&Ignore", "&Pasar por alto", "&Ignore"},
        {StdText::All, "&All", "&Todo", "&All"},
        {StdText::NoToAll, "N&o to All", "N&o a todo", "N&o to All"},
        {StdText::YesToAll, "Yes to &All", "Sí &a todo", "Yes to &All"},
        {StdText::Help, "&Help", "&Ayudar", "&Help"},
    };
    // Registers the standard texts (message captions and button labels) in each language.
    for (const auto &s : std)
        t->addStdText(s.id, QString::fromUtf8(s.pt), QString::fromUtf8(s.es), QString::fromUtf8(s.en));
    // Applies the current language right away.
    t->refresh();
}

void TF_Print_Form5::FormCreate(QObject *)
{
    // Pending events are handled before the buttons' handlers are read.
    platform::Application::processMessages();
    // Saves whatever is bound at this moment: the empty base methods, or the handlers a derived
    // window installed.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject *s) { EventoVisualiza(s); };
    B_Imprime->OnClick = [this](QObject *s) { EventoImprime(s); };
    // Starts with no command running, so the first click goes through guarded.
    m_botaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject *) {}

void TF_Print_Form5::FormKeyPress(QObject *, QChar &key)
{
    // Every typed character passes through the Enter rule, which may change the key.
    EnterKeyRule(*this, key);
}

// Empty in the base window. Unless a derived window rebinds the button, the guarded wrapper calls
// this and nothing happens.
void TF_Print_Form5::B_VisualizaClick(QObject *) {}

void TF_Print_Form5::B_ImprimeClick(QObject *) {}

void TF_Print_Form5::B_SairClick(QObject *)
{
    Close();
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    Close();
}

QPrintDialog *TF_Print_Form5::PrintDialog1()
{
    // Built on first use and then reused, so the printer and page-range choices persist between
    // calls.
    if (!m_printDialog) {
        auto *printer = new QPrinter;
        m_printDialog = new QPrintDialog(printer, this);
        // The dialog does not own the printer it is given, so the printer is deleted when the
        // dialog is destroyed.
        connect(m_printDialog, &QObject::destroyed, [printer] { delete printer; });
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
        m_printDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_printDialog;
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    // Only lets the user change the settings; the result of exec is not used.
    PrintDialog1()->exec();
}

void TF_Print_Form5::ShowStatus(const QString &text)
{
    // An empty text before any status line exists creates nothing.
    if (!StatusBar1) {
        if (text.isEmpty())
            return;
        StatusBar1 = new QLabel(this);
        StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
        StatusBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->setFont(platform::windowFont(11));
        StatusBar1->setTextInteractionFlags(Qt::TextSelectableByMouse); // a file's path can be copied
    }
    // Under everything else, across the whole foot of the (fixed-size) window.
    constexpr int kHeight = 19;
    // Placed again on every call. For the 199-high window the line sits at y 180 and is 19 high.
    StatusBar1->setGeometry(0, height() - kHeight, width(), kHeight);
    StatusBar1->setText(text);
    StatusBar1->setToolTip(text); // a long path is cut at the window's edge
    // An empty text hides the line instead of showing an empty panel.
    StatusBar1->setVisible(!text.isEmpty());
}

void TF_Print_Form5::guarded(QObject *sender, const platform::TNotifyEvent &handler)
{
    // Taking the focus runs the active field's exit check before the command.
    SetActiveControl(nullptr);
    // A second command while one is running is stopped by Abort before it touches the flag, so the
    // running call still clears the flag.
    if (m_botaoClicado)
        platform::Abort();
    m_botaoClicado = true;
    // Clears the flag when the handler returns or throws, so a failed command does not block later
    // clicks.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{m_botaoClicado};
    // An empty handler just passes through the guard.
    if (handler)
        handler(sender);
}

void TF_Print_Form5::EventoVisualiza(QObject *sender)
{
    // Runs the handler FormCreate saved for View, behind the re-entry guard.
    guarded(sender, EventoVisualizaFilho);
}

void TF_Print_Form5::EventoImprime(QObject *sender)
{
    // Same as EventoVisualiza, for the Print handler.
    guarded(sender, EventoImprimeFilho);
}

void TF_Print_Form5::Preview(QObject *, report::Report &report, std::shared_ptr<report::RowSource> rows)
{
    // The new window is also stored in F_Preview, which clears itself when the window is
    // destroyed.
    auto *preview = platform::Application::instance().createForm<TF_Preview>();
    F_Preview = preview;
    // Releases the preview when this scope ends, after Execute's modal loop returns, even if it
    // throws.
    platform::ReleaseOnExit release(preview);
    preview->Execute(report, std::move(rows));
}

} // namespace forms
