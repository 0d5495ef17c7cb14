/*
 * Builds the find bar that drives a report viewer's text search in one row: box, previous and next
 * buttons, case and accent options, hit count and close button. Typing, toggling an option or Open
 * calls search(), which passes the text and options to the viewer, and only while the bar is
 * visible. Next and previous step through the viewer's hits when its query still equals the box
 * text, and otherwise start a new search. The viewer's searchChanged signal drives showCount,
 * which writes the count in the chosen language and colours the box. Every user action runs
 * through platform::runHandler.
 */
#include "forms/findbar.h"
#include "platform/glyphs.h"
#include "platform/handlers.h"
#include "platform/speedbutton.h"
#include "report/viewer.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace forms {

namespace {

QToolButton *barButton(const QString &objectName, const QString &text, const QIcon &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    // An empty text gives an icon-only button, as used for the close button.
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return b;
}

} // namespace

TFindBar::TFindBar(report::Viewer *viewer, QWidget *parent) : QWidget(parent), m_viewer(viewer)
{
    setObjectName(QStringLiteral("FindBar1"));
    // The fixed height leaves the bottom two pixel rows for the edge lines drawn in paintEvent.
    setFixedHeight(30);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 3);
    row->setSpacing(6);

    L_Localizar = new QLabel(QStringLiteral("Localizar:"), this);
    L_Localizar->setObjectName(QStringLiteral("L_Localizar"));
    QPalette navy = L_Localizar->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    L_Localizar->setPalette(navy);
    E_Localizar = new QLineEdit(this);
    E_Localizar->setObjectName(QStringLiteral("E_Localizar"));
    E_Localizar->setFixedWidth(220);
    E_Localizar->setClearButtonEnabled(true);
    E_Localizar->setToolTip(QStringLiteral("Texto a localizar nas páginas (Ctrl+F)"));
    L_Localizar->setBuddy(E_Localizar);
    B_Anterior = barButton(QStringLiteral("B_Anterior"), QStringLiteral("Anterior"),
                           platform::glyph(platform::Glyph::Prior), this);
    B_Anterior->setToolTip(QStringLiteral("Ocorrência anterior (Shift+F3)"));
    B_Proxima = barButton(QStringLiteral("B_Proxima"), QStringLiteral("Próxima"),
                          platform::glyph(platform::Glyph::Next), this);
    B_Proxima->setToolTip(QStringLiteral("Próxima ocorrência (F3)"));
    CB_Maiusculas = new QCheckBox(QStringLiteral("Diferenciar maiúsculas"), this);
    CB_Maiusculas->setObjectName(QStringLiteral("CB_Maiusculas"));
    // Off by default: a word typed without its accents is found.
    CB_Acentos = new QCheckBox(QStringLiteral("Diferenciar acentos"), this);
    CB_Acentos->setObjectName(QStringLiteral("CB_Acentos"));
    L_Ocorrencias = new QLabel(this);
    L_Ocorrencias->setObjectName(QStringLiteral("L_Ocorrencias"));
    L_Ocorrencias->setFont(platform::windowFont(11, true));
    L_Ocorrencias->setMinimumWidth(140);
    B_FecharBusca = barButton(QStringLiteral("B_FecharBusca"), QString(),
                              style()->standardIcon(QStyle::SP_TitleBarCloseButton), this);
    B_FecharBusca->setToolTip(QStringLiteral("Fechar a busca (Esc)"));

    row->addWidget(L_Localizar);
    row->addWidget(E_Localizar);
    row->addWidget(B_Anterior);
    row->addWidget(B_Proxima);
    row->addWidget(CB_Maiusculas);
    row->addWidget(CB_Acentos);
    row->addWidget(L_Ocorrencias);
    row->addStretch(1);
    row->addWidget(B_FecharBusca);

    // The filter catches Return and Enter before the line edit, so they step through hits.
    E_Localizar->installEventFilter(this);
    // Every keystroke searches again (from the top of the page shown).
    connect(E_Localizar, &QLineEdit::textChanged, this, [this] { platform::runHandler([this] { search(); }, E_Localizar); });
    connect(CB_Maiusculas, &QCheckBox::toggled, this, [this] { platform::runHandler([this] { search(); }, CB_Maiusculas); });
    connect(CB_Acentos, &QCheckBox::toggled, this, [this] { platform::runHandler([this] { search(); }, CB_Acentos); });
    connect(B_Proxima, &QToolButton::clicked, this, [this] { platform::runHandler([this] { FindNext(); }, B_Proxima); });
    connect(B_Anterior, &QToolButton::clicked, this, [this] { platform::runHandler([this] { FindPrevious(); }, B_Anterior); });
    connect(B_FecharBusca, &QToolButton::clicked, this, [this] { platform::runHandler([this] { Close(); }, B_FecharBusca); });
    // The count and colour are updated whenever the viewer reports search progress, not only after
    // the bar's own calls.
    connect(m_viewer, &report::Viewer::searchChanged, this, &TFindBar::showCount);
}

void TFindBar::Open()
{
    show();
    E_Localizar->setFocus(Qt::ShortcutFocusReason);
    E_Localizar->selectAll();
    // Runs after show() because search() does nothing while the bar is hidden, and selectAll lets
    // new typing replace the old query.
    search();
}

void TFindBar::Close()
{
    const bool wasVisible = !isHidden();
    hide();
    // The viewer's search is cleared even if the bar was already hidden.
    m_viewer->setSearchText(QString(), false);
    if (wasVisible)
        emit closed();
}

void TFindBar::FindNext()
{
    // A box text that differs from the viewer's query starts a new search instead of moving on
    // from stale hits.
    if (m_viewer->search().query() != E_Localizar->text())
        search();
    else
        m_viewer->findNext();
}

void TFindBar::FindPrevious()
{
    if (m_viewer->search().query() != E_Localizar->text())
        search();
    else
        m_viewer->findPrevious();
}

void TFindBar::search()
{
    // Text changes made while the bar is hidden send nothing to the viewer.
    if (isHidden())
        return;
    m_viewer->setSearchText(E_Localizar->text(), CB_Maiusculas->isChecked(), CB_Acentos->isChecked());
}

void TFindBar::SetLanguage(int language)
{
    // Values outside 1 to 3 are ignored and the previous language is kept; the tables below go
    // Portuguese, Spanish, English.
    if (language < 1 || language > 3)
        return;
    m_language = language;
    showCount();
}

QString TFindBar::countText(int language, int current, int total, bool finished, bool searching)
{
    // clamp maps any out-of-range language to the nearest table entry.
    const int i = std::clamp(language, 1, 3) - 1;
    if (!searching)
        return QString();
    if (total == 0) {
        static const char *const none[] = {"Nenhuma ocorrência", "Ninguna coincidencia", "No matches"};
        static const char *const looking[] = {"Procurando...", "Buscando...", "Searching..."};
        return QString::fromUtf8(finished ? none[i] : looking[i]);
    }
    static const char *const of[] = {"%1 de %2", "%1 de %2", "%1 of %2"};
    // "+": more pages are still to be searched.
    return QString::fromUtf8(of[i]).arg(current).arg(QString::number(total) + (finished ? "" : "+"));
}

void TFindBar::showCount()
{
    const bool searching = m_viewer->search().isActive();
    const bool finished = m_viewer->searchFinished();
    L_Ocorrencias->setText(countText(m_language, m_viewer->currentHit(), m_viewer->searchHitCount(), finished, searching));
    // A text found nowhere turns the box pink.
    QPalette p = E_Localizar->palette();
    // Only a finished search with zero hits counts as missing, so the box stays normal while pages
    // are still being searched.
    const bool missing = searching && finished && m_viewer->searchHitCount() == 0;
    // The normal colour comes from the bar's own palette, which undoes the pink once a hit is
    // found.
    p.setColor(QPalette::Base, missing ? QColor(255, 200, 200) : palette().color(QPalette::Base));
    E_Localizar->setPalette(p);
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == E_Localizar && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Shift+Enter goes back and plain Enter goes forward; returning true keeps the key
            // from the line edit.
            const bool back = ke->modifiers() & Qt::ShiftModifier;
            platform::runHandler([&] { back ? FindPrevious() : FindNext(); }, E_Localizar);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindBar::paintEvent(QPaintEvent *)
{
    // The same edge line as under the tool bar.
    QPainter p(this);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // Grey on the second-to-last pixel row and white on the last one give a two-tone edge.
    p.drawLine(0, height() - 2, width() - 1, height() - 2);
    p.setPen(Qt::white);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

} // namespace forms
