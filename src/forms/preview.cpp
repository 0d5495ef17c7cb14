/*
 * Builds the report preview window: a tool bar with the exit and print buttons, a paging group
 * around the numeric page box, a zoom list, a status line, the viewer filling the rest, a context
 * menu and a find bar that starts hidden. The constructor binds each control to its named member
 * method through a lambda, and viewer and combo signals run through platform::runHandler.
 * AttachReport or Execute only stores the report and its rows. PrintToDevices runs the report into
 * the viewer, and NumEdit1Enter calls it once per showing, guarded by Executed, which FormShow
 * clears. updatePaging recomputes the paging buttons from the viewer on every page and status
 * change.
 */
#include "forms/preview.h"
#include "db/query.h"
#include "forms/findbar.h"
#include "forms/query_rowsource.h"
#include "forms/relatorioexportar.h"
#include "forms/toolbar.h"
#include "i18n/langdispatcher.h"
#include "i18n/translation.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/glyphs.h"
#include "report/report.h"
#include "report/viewer.h"
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <climits>

namespace forms {

// A QPointer clears itself when the window is destroyed, so after the preview is released this
// reads null instead of dangling. TF_Print_Form5::Preview sets it.
QPointer<TF_Preview> F_Preview;

namespace {

// Colour of the group captions "Paginação" and "Zoom".
const QColor kNavy(0, 0, 128);

// The label is parented to parent, so Qt deletes it with the group. Only WindowText is changed, in
// a copy of the palette, so every other role stays as the label had it.
QLabel *navyLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kNavy);
    l->setPalette(p);
    return l;
}

// A sunken, fixed-size frame. Its children are placed by move() at absolute positions, not by a
// layout, so this size alone keeps them inside it.
QFrame *groupPanel(const QString &objectName, QWidget *parent, int w, int h)
{
    auto *f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setLineWidth(1);
    f->setFixedSize(w, h);
    return f;
}

// An icon-only 25x25 button with a 16-pixel glyph and an empty caption, so only the hint names its
// action. In Panel2 the buttons sit at x 4, 29, 120 and 145.
platform::TSpeedButton *pageButton(const QString &objectName, const QString &hint, platform::Glyph g, QWidget *parent)
{
    auto *b = new platform::TSpeedButton(objectName, QString(), hint, parent);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIcon(platform::glyph(g));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(25, 25);
    return b;
}

// The tool-bar row of the preview: a bottom edge line under the buttons.
class PreviewToolBar : public QWidget {
public:
    explicit PreviewToolBar(QWidget *parent) : QWidget(parent) {}

protected:
    // Two one-pixel lines along the bottom edge, grey one row above white, which draws a sunken
    // edge. For the 55-high bar they fall on rows 53 and 54.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(0, height() - 2, width() - 1, height() - 2);
        p.setPen(Qt::white);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

} // namespace

TF_Preview::TF_Preview(QWidget *parent) : platform::TForm(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // The restored size. Execute centres this size on the screen before it maximises the window.
    resize(979, 692);
    setFont(platform::windowFont(11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, btnFace());
    setPalette(pal);

    // Tool bar: exit, print, divider, the paging and zoom groups.
    ToolBar1 = new PreviewToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The height is 55: the 50-high buttons plus the layout's 2-pixel top margin and 3-pixel
    // bottom margin.
    ToolBar1->resize(width(), 55);
    auto *row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(0, 2, 0, 3);
    row->setSpacing(0);
    B_Sair = new platform::TSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                        QStringLiteral("Fechar a janela"), ToolBar1);
    B_Imprime = new platform::TSpeedButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                           QStringLiteral("Imprimir o relatório"), ToolBar1);
    // Gives exit and print the same 65x50 size and 24-pixel icon, each aligned to the top of the
    // row.
    for (auto [b, g] : {std::pair{B_Sair, platform::Glyph::Exit}, std::pair{B_Imprime, platform::Glyph::Print}}) {
        b->setFixedSize(65, 50);
        b->setIcon(platform::glyph(g));
        b->setIconSize(QSize(24, 24));
        row->addWidget(b, 0, Qt::AlignTop);
    }
    ToolButton7 = new platform::TToolDivider(8, ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    row->addWidget(ToolButton7);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Holds the paging and zoom groups, which are placed inside it by coordinates. The stretch
    // added after it keeps the groups at the left instead of spreading the row.
    Panel4->setFixedSize(543, 50);
    row->addWidget(Panel4, 0, Qt::AlignTop);
    row->addStretch(1);

    // The page box is wider than the stored 34 pixels so that page numbers
    // of four and five digits fit it.
    Panel2 = groupPanel(QStringLiteral("Panel2"), Panel4, 175, 49);
    Panel2->move(0, 0);
    Label2 = navyLabel(QStringLiteral("Label2"), QStringLiteral("Paginação"), Panel2);
    Label2->move(6, 3);
    SpeedButton3 = pageButton(QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"), platform::Glyph::First, Panel2);
    SpeedButton4 = pageButton(QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"), platform::Glyph::Prior, Panel2);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    SpeedButton5 = pageButton(QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"), platform::Glyph::Next, Panel2);
    SpeedButton6 = pageButton(QStringLiteral("SpeedButton6"), QStringLiteral("Última página"), platform::Glyph::Last, Panel2);
    SpeedButton3->move(4, 20);
    SpeedButton4->move(29, 20);
    // The box spans x 56 to 118. That is just past "previous" (29 to 54) and just before "next" at
    // 120.
    NumEdit1->setGeometry(56, 20, 62, 24);
    SpeedButton5->move(120, 20);
    SpeedButton6->move(145, 20);
    NumEdit1->SetAlignment(Qt::AlignHCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->setFont(platform::windowFont(13, true));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    // Shows page 1 before any page exists. ppViewer1PageChange replaces it with the viewer's page
    // number.
    NumEdit1->SetValue(1);

    Panel3 = groupPanel(QStringLiteral("Panel3"), Panel4, 138, 49);
    // Two pixels to the right of the page group, so the zoom group spans x 177 to 315 inside
    // Panel4's 543 pixels.
    Panel3->move(Panel2->width() + 2, 0);
    Label3 = navyLabel(QStringLiteral("Label3"), QStringLiteral("Zoom"), Panel3);
    Label3->move(6, 3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change matches these texts literally, so renaming an item here means changing
    // its row there too.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setGeometry(7, 20, 124, 24);

    // Status line and viewer.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(width(), 15);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(platform::windowFont(11, true));
    L_Status->setGeometry(4, 0, 900, 15);
    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setContinuous(false);
    // Matches item 0, "Largura da Página", which FormShow selects on each showing.
    ppViewer1->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);
    platform::setAlign(ToolBar1, platform::TAlign::Top);
    platform::setAlign(Panel1, platform::TAlign::Bottom);
    platform::setAlign(ppViewer1, platform::TAlign::Client);

    // The page box first in tab order.
    QWidget::setTabOrder(NumEdit1, AdrockComboBox1);
    QWidget::setTabOrder(AdrockComboBox1, ppViewer1);

    PopupMenu1 = new platform::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    // The "-" items are separators. Only the named items are kept, to bind their OnClick below.
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    Irparapgina1 = PopupMenu1->addItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addItem(QStringLiteral("N3"), QStringLiteral("-"));
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    PopupMenu1->addItem(QStringLiteral("N4"), QStringLiteral("-"));
    Exportar1 = PopupMenu1->addItem(QStringLiteral("Exportar1"), QStringLiteral("Exportar…"),
                                    QKeySequence(Qt::CTRL | Qt::Key_E));
    Exportar1->setEnabled(false); // until the caller gives an export query
    SetPopupMenu(PopupMenu1);

    // The find bar goes under the tool bar when opened; its keys belong to
    // the window only, so the context menu stays as it is.
    FindBar1 = new TFindBar(ppViewer1, this);
    FindBar1->hide();
    platform::setAlign(FindBar1, platform::TAlign::Top);
    Localizar1 = new platform::TMenuItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                         QKeySequence(Qt::CTRL | Qt::Key_F), this);
    LocalizarProxima1 = new platform::TMenuItem(QStringLiteral("LocalizarProxima1"), QStringLiteral("Próxima ocorrência"),
                                                QKeySequence(Qt::Key_F3), this);
    LocalizarAnterior1 = new platform::TMenuItem(QStringLiteral("LocalizarAnterior1"), QStringLiteral("Ocorrência anterior"),
                                                 QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    // Adding the three items to the window itself makes their shortcuts live even though they are
    // in no menu.
    addActions({Localizar1, LocalizarProxima1, LocalizarAnterior1});
    Localizar1->OnClick = [this](QObject *s) { Localizar1Click(s); };
    LocalizarProxima1->OnClick = [this](QObject *s) { LocalizarProxima1Click(s); };
    LocalizarAnterior1->OnClick = [this](QObject *s) { LocalizarAnterior1Click(s); };
    // On close, the bar's alignment is applied again and the focus goes back to the page box, so
    // the paging keys work at once.
    connect(FindBar1, &TFindBar::closed, this, [this] {
        placeFindBar();
        NumEdit1->setFocus(Qt::OtherFocusReason);
    });
    // This must come after FindBar1 is built, because the translation's custom step calls
    // FindBar1->SetLanguage.
    buildTranslation();

    // Bindings of the window's definition.
    OnShow = [this](QObject *s) { FormShow(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject *s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject *s) { SpeedButton6Click(s); };
    Imprime1->OnClick = [this](QObject *s) { Imprime1Click(s); };
    Sair1->OnClick = [this](QObject *s) { Sair1Click(s); };
    Irparapgina1->OnClick = [this](QObject *s) { Irparapgina1Click(s); };
    Zoom1->OnClick = [this](QObject *s) { Zoom1Click(s); };
    Exportar1->OnClick = [this](QObject *s) { Exportar1Click(s); };
    NumEdit1->OnEnter = [this](QObject *s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject *s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(s, key, shift); };
    // activated fires only on a choice by the user. FormShow's setCurrentIndex therefore does not
    // reach the viewer.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { platform::runHandler([this] { AdrockComboBox1Change(AdrockComboBox1); }, AdrockComboBox1); });
    // pageChanged and statusChanged each have two connections: the wrapped handler here and
    // updatePaging below. Qt calls slots in the order they were connected, so the page box and
    // status text update before the buttons.
    connect(ppViewer1, &report::Viewer::pageChanged, this,
            [this] { platform::runHandler([this] { ppViewer1PageChange(ppViewer1); }, ppViewer1); });
    connect(ppViewer1, &report::Viewer::statusChanged, this,
            [this] { platform::runHandler([this] { ppViewer1StatusChange(ppViewer1); }, ppViewer1); });
    // The status changes as pages are produced: the last page becomes known.
    connect(ppViewer1, &report::Viewer::pageChanged, this, &TF_Preview::updatePaging);
    connect(ppViewer1, &report::Viewer::statusChanged, this, &TF_Preview::updatePaging);
    // No page has been produced yet, so this starts all four paging buttons disabled.
    updatePaging();
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::buildTranslation()
{
    // Only the texts added to the window (the find bar, the export): the rest
    // keeps its captions.
    siLang_F_Preview = new i18n::Translation(this, QString::fromLatin1(i18n::kMainDispatcherName));
    // Each row gives a component name, whether the text is its hint or its caption, and its
    // Portuguese, Spanish and English texts. B_Anterior and B_Proxima each appear twice, once for
    // the caption and once for the hint.
    siLang_F_Preview->setObjectName(QStringLiteral("siLang_F_Preview"));
    auto *t = siLang_F_Preview;
    const struct {
        const char *component;
        bool hint;
        const char *pt, *es, *en;
    } texts[] = {
        {"L_Localizar", false, "Localizar:", "Buscar:", "Find:"},
        {"B_Anterior", false, "Anterior", "Anterior", "Previous"},
        {"B_Proxima", false, "Próxima", "Siguiente", "Next"},
        {"CB_Maiusculas", false, "Diferenciar maiúsculas", "Distinguir mayúsculas", "Match case"},
        {"CB_Acentos", false, "Diferenciar acentos", "Distinguir acentos", "Match accents"},
        {"E_Localizar", true, "Texto a localizar nas páginas (Ctrl+F)", "Texto a buscar en las páginas (Ctrl+F)",
         "Text to find in the pages (Ctrl+F)"},
        {"B_Anterior", true, "Ocorrência anterior (Shift+F3)", "Coincidencia anterior (Mayús+F3)",
         "Previous match (Shift+F3)"},
        {"B_Proxima", true, "Próxima ocorrência (F3)", "Siguiente coincidencia (F3)", "Next match (F3)"},
        {"B_FecharBusca", true, "Fechar a busca (Esc)", "Cerrar la búsqueda (Esc)", "Close the search (Esc)"},
        {"Localizar1", false, "Localizar", "Buscar", "Find"},
        {"LocalizarProxima1", false, "Próxima ocorrência", "Siguiente coincidencia", "Next match"},
        {"LocalizarAnterior1", false, "Ocorrência anterior", "Coincidencia anterior", "Previous match"},
        {"Exportar1", false, "Exportar…", "Exportar…", "Export…"},
    };
    for (const auto &x : texts) {
        const QString c = QString::fromLatin1(x.component);
        if (x.hint)
            t->addHint(c, QString::fromUtf8(x.pt), QString::fromUtf8(x.es), QString::fromUtf8(x.en));
        else
            t->addCaption(c, QString::fromUtf8(x.pt), QString::fromUtf8(x.es), QString::fromUtf8(x.en));
    }
    // The find bar's own texts follow the language through its SetLanguage whenever the
    // translation switches.
    t->addCustom([this](int language) { FindBar1->SetLanguage(language); });
    // Applies the current language right away, not only at the next switch.
    t->refresh();
}

void TF_Preview::placeFindBar()
{
    // The top alignment is applied again each time the bar is opened or closed.
    platform::setAlign(FindBar1, platform::TAlign::Top);
}

void TF_Preview::Localizar1Click(QObject *)
{
    // Open shows the bar, and the alignment that follows places it under the tool bar.
    FindBar1->Open();
    placeFindBar();
}

void TF_Preview::LocalizarProxima1Click(QObject *)
{
    // With the bar closed, F3 opens it again on the last text.
    if (FindBar1->isHidden()) {
        Localizar1Click(nullptr);
        return;
    }
    FindBar1->FindNext();
}

void TF_Preview::LocalizarAnterior1Click(QObject *)
{
    // As with F3: Shift+F3 with the bar hidden opens it instead of searching.
    if (FindBar1->isHidden()) {
        Localizar1Click(nullptr);
        return;
    }
    FindBar1->FindPrevious();
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    // While the find bar is open, Escape closes it rather than the window:
    // the shortcut is held back and the key press taken here.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && FindBar1
        && !FindBar1->isHidden()) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // The target must be a widget in this window, and Escape must carry no modifier except the
        // keypad one.
        if (w && w->window() == this && ke->key() == Qt::Key_Escape
            && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Accepting ShortcutOverride stops Escape from firing Sair1's shortcut and lets it
            // arrive as an ordinary key press, which is then taken to close the bar.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                platform::runHandler([this] { FindBar1->Close(); }, FindBar1);
            // Both events are consumed, so neither the shortcut nor the focused widget receives
            // this Escape.
            return true;
        }
    }
    return platform::TForm::eventFilter(watched, event);
}

void TF_Preview::AttachReport(report::Report &report, std::shared_ptr<report::RowSource> rows)
{
    // The report is held by pointer and not owned, while the rows are shared. The header requires
    // both to outlive Execute.
    m_report = &report;
    m_rows = std::move(rows);
    // Long work on this report (its last page, printing) is titled by the
    // window it was asked for from, else by this one.
    const QWidget *from = parentWidget() ? parentWidget()->window() : this;
    ppViewer1->setWorkTitle(from->windowTitle());
}

void TF_Preview::SetExportQuery(db::Query *query)
{
    m_exportQuery = query;
    // The menu item is enabled exactly when a query is set, and passing nullptr disables it again.
    Exportar1->setEnabled(query != nullptr);
}

void TF_Preview::Exportar1Click(QObject *)
{
    // Without a report or an export query the item does nothing.
    if (!m_report || !m_exportQuery)
        return;
    db::Query &q = *m_exportQuery;
    // The PDF runs the report over the export query; afterwards the report
    // reads what it read before and the query is closed, also on a failure.
    struct Restore {
        report::Report &report;
        std::shared_ptr<report::RowSource> rows;
        db::Query &query;
        ~Restore()
        {
            report.dataPipeline = std::move(rows);
            query.close();
        }
    } restore{*m_report, m_report->dataPipeline, q};
    // Closing first makes open read from the start, even if the query was left open.
    q.close();
    q.open();
    // The report now reads its rows from the export query for as long as the dialog runs.
    m_report->dataPipeline = std::make_shared<QueryRowSource>(q);
    showExportDialog(q, *m_report, 0);
}

void TF_Preview::updatePaging()
{
    // With no page produced, all four buttons are disabled. For example, a one-page report seen on
    // that page disables first and previous, and also disables next and last once the viewer
    // reports it is on the last page.
    const bool pages = ppViewer1->pagesProduced() > 0;
    SpeedButton3->setEnabled(pages && !ppViewer1->onFirstPage());
    SpeedButton4->setEnabled(pages && !ppViewer1->onFirstPage());
    SpeedButton5->setEnabled(pages && !ppViewer1->onLastPage());
    SpeedButton6->setEnabled(pages && !ppViewer1->onLastPage());
}

void TF_Preview::Execute(report::Report &report, std::shared_ptr<report::RowSource> rows)
{
    AttachReport(report, std::move(rows));
    // Restored, the window stands at the screen's centre: place it there
    // before maximising, which keeps that place as its normal geometry.
    if (!(windowState() & Qt::WindowMaximized)) {
        // Uses the window's screen, else the primary one. If neither exists the window is not
        // moved.
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect g(QPoint(), size());
            g.moveCenter(s->availableGeometry().center());
            move(g.topLeft());
        }
    }
    // Adds maximised to the current state and keeps the other flags.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Blocks until the window closes. The report runs only when the page box first gets the focus.
    ShowModal();
}

void TF_Preview::PrintToDevices()
{
    // Nothing is attached yet, so there is nothing to run.
    if (!m_report)
        return;
    // Runs the report over the stored rows and gives the resulting document to the viewer.
    ppViewer1->setDocument(m_report->run(m_rows));
    // The page count has just changed, so the buttons are recomputed.
    updatePaging();
}

void TF_Preview::FormShow(QObject *)
{
    // Clearing this makes the next time the page box gets the focus run the report again for this
    // showing.
    Executed = false;
    // Does not emit activated, so the viewer keeps its zoom setting.
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::B_SairClick(QObject *)
{
    Close();
}

void TF_Preview::B_ImprimeClick(QObject *)
{
    ppViewer1->print();
}

// The viewer's pageChanged signal then updates the page box and the paging buttons.
void TF_Preview::SpeedButton3Click(QObject *) { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject *) { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject *) { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject *) { ppViewer1->lastPage(); }

void TF_Preview::Imprime1Click(QObject *)
{
    // Goes through the button's Click, so the menu item and the button run the same OnClick.
    B_Imprime->Click();
}

void TF_Preview::Sair1Click(QObject *)
{
    // Same as Imprime1Click: Escape and the menu item run the exit button's handler.
    B_Sair->Click();
}

void TF_Preview::Irparapgina1Click(QObject *)
{
    // Only moves the focus. The jump happens on Return or when the box loses the focus.
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TF_Preview::Zoom1Click(QObject *)
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

// Runs the report the first time the box gets the focus after FormShow. Later focus changes find
// Executed set and do nothing.
void TF_Preview::NumEdit1Enter(QObject *)
{
    if (Executed)
        return;
    PrintToDevices();
    Executed = true;
}

void TF_Preview::NumEdit1Exit(QObject *)
{
    // A value with a fraction fails here with the conversion error.
    const qint64 page = platform::StrToInt(platform::FloatToStr(NumEdit1->Value()));
    // Clamps to the int range. For example, a typed 5000000000 becomes 2147483647, and the
    // viewer's gotoPage decides what an out-of-range page does.
    ppViewer1->gotoPage(int(std::clamp<qint64>(page, INT_MIN, INT_MAX)));
}

// Return or Enter jumps to the typed page without leaving the box. Every other key also goes to
// the viewer's pageKey.
void TF_Preview::NumEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // The key is not consumed: it goes on to the page box.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        NumEdit1Exit(sender);
    else
        ppViewer1->pageKey(key, shift);
}

void TF_Preview::AdrockComboBox1Change(QObject *)
{
    using Z = report::Viewer::ZoomSetting;
    const QString text = AdrockComboBox1->currentText();
    const struct {
        const char *item;
        int percent; // 0: page width, -1: whole page
    } zooms[] = {
        {"Largura da Página", 0}, {"Página Inteira", -1}, {"Tamanho Normal", 100}, {"10%", 10}, {"25%", 25},
        {"50%", 50}, {"75%", 75}, {"100%", 100}, {"150%", 150},
    };
    // The first row whose text matches wins. "Tamanho Normal" and "100%" both set 100 percent. A
    // text with no row leaves the zoom unchanged.
    for (const auto &z : zooms) {
        if (text != QString::fromUtf8(z.item))
            continue;
        if (z.percent == 0)
            ppViewer1->setZoomSetting(Z::PageWidth);
        else if (z.percent < 0)
            ppViewer1->setZoomSetting(Z::WholePage);
        else
            ppViewer1->setZoomPercentage(z.percent);
        break;
    }
    // The focus returns to the page box after any choice, so the paging keys keep working.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::ppViewer1PageChange(QObject *)
{
    // Keeps the page box in step with the viewer, whether the page changed through the buttons,
    // the keys or a jump.
    NumEdit1->SetValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject *)
{
    // Copies the viewer's status text to the line at the foot of the window.
    L_Status->setText(ppViewer1->status());
}

} // namespace forms
