/*
 * Supplies the shared frame of the lookup dialogs: builders for the tool-bar panel, flat buttons
 * and read-only grid, plus the key and context-menu rule. showEvent installs the window as event
 * filter on every child. eventFilter then sends each key press of the focused control first to
 * routeKey, which walks from that control up through its parents to the window looking for a menu
 * item with a matching shortcut, and then to the subclass's keyDown. Handlers of buttons, menu
 * items and keyDown all run through dispatch.
 */
#include "lookup/lookupwindow.h"
#include "db/query.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lookup {

LookupWindow::LookupWindow(QWidget *parent) : QDialog(parent)
{
    setModal(true);
}

void LookupWindow::setContextMenu(QWidget *w, QMenu *menu)
{
    // Menus are held by QPointer, so a deleted menu reads as null and is skipped.
    m_menus.insert(w, menu);
}

QAction *LookupWindow::addMenuItem(QMenu *menu, const QString &text, const QKeySequence &key,
                                   std::function<void()> handler)
{
    QAction *a = menu->addAction(text);
    a->setShortcut(key);
    // The key rule below fires the item; Qt's own shortcut map must not.
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, [this, h = std::move(handler)] { dispatch(h); });
    return a;
}

QWidget *LookupWindow::makeToolBarPanel(QHBoxLayout *&toolRow)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    // The 37 pixels hold the 5-pixel top strip, the button row and the bevel line below it.
    panel->setFixedHeight(37);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *strip = new QWidget(panel);
    strip->setObjectName(QStringLiteral("Panel_TopToolBar"));
    strip->setFixedHeight(5);
    v->addWidget(strip);
    auto *bar = new QWidget(panel);
    toolRow = new QHBoxLayout(bar);
    toolRow->setContentsMargins(2, 0, 2, 0);
    toolRow->setSpacing(0);
    v->addWidget(bar);
    auto *bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    v->addWidget(bevel);
    return panel;
}

QToolButton *LookupWindow::makeButton(const QString &text, std::function<void()> handler, QWidget *parent)
{
    // Without a parent the button belongs to the window; the caller places it in a layout.
    auto *b = new QToolButton(parent ? parent : this);
    b->setText(text);
    b->setAutoRaise(true);
    b->setFixedSize(65, 26);
    // NoFocus keeps the focus, and so the key rule's starting control, where it was when the
    // button is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    connect(b, &QToolButton::clicked, this, [this, h = std::move(handler)] { dispatch(h); });
    return b;
}

QTableView *LookupWindow::makeGrid(QWidget *parent)
{
    auto *g = new QTableView(parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(false);
    g->setWordWrap(false);
    QFont bold = g->horizontalHeader()->font();
    bold.setBold(true);
    g->horizontalHeader()->setFont(bold);
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Fixed row heights: the view never measures rows it has not shown.
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    g->verticalHeader()->setMinimumWidth(12);
    return g;
}

bool LookupWindow::keyDown(QWidget *, QKeyEvent *)
{
    // By default no key is taken, so the control and the dialog handle it as usual.
    return false;
}

// A child added after the window was shown gets the filter only at the next show.
void LookupWindow::showEvent(QShowEvent *e)
{
    // Children exist by now; every one of them passes its keys through the rule.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    QDialog::showEvent(e);
}

void LookupWindow::keyPressEvent(QKeyEvent *e)
{
    // Enter and Esc act only through the menus; the plain dialog rules would
    // accept or reject from any control.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

static int keyCombination(const QKeyEvent *e)
{
    int key = e->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Keypad Enter counts as Return and the keypad flag is dropped, so keypad keys match shortcuts
    // set with plain keys; e.g. keypad Enter with Ctrl gives Key_Return plus ControlModifier.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return key | int(mods);
}

bool LookupWindow::routeKey(QWidget *focus, QKeyEvent *e)
{
    const int combo = keyCombination(e);
    // A control's menu is looked at first; when none of its items matches, the walk goes on to
    // each parent's menu, up to and including the window's own, never beyond it.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (QMenu *menu = m_menus.value(w)) {
            for (QAction *a : menu->actions()) {
                if (a->isSeparator() || !a->isEnabled() || a->shortcut().isEmpty())
                    continue;
                // Only the first key of a sequence is compared, and the first enabled matching
                // item wins.
                if (a->shortcut()[0].toCombined() == combo) {
                    a->trigger();
                    return true;
                }
            }
        }
        if (w == this)
            break;
    }
    return false;
}

bool LookupWindow::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(obj);
        // Only the focused control decides (the same key reaching its parents
        // is not routed again); an open drop-down list keeps its own keys.
        QWidget *focus = focusWidget() ? focusWidget() : this;
        // Without a focused child the window itself counts as focused; a key event reaching any
        // other filtered widget passes untouched.
        if (w && w == focus) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (routeKey(w, ke))
                return true;
            bool handled = false;
            // keyDown runs through dispatch so its exceptions go to the application's handler;
            // handled is written only if it returns.
            dispatch([&] { handled = keyDown(w, ke); });
            if (handled)
                return true;
        }
    } else if (e->type() == QEvent::ContextMenu) {
        auto *w = qobject_cast<QWidget *>(obj);
        // The nearest menu up the chain pops up at the event's global position and the event is
        // consumed.
        for (; w; w = w->parentWidget()) {
            if (QMenu *menu = m_menus.value(w)) {
                menu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
                return true;
            }
            if (w == this)
                break;
        }
    }
    return QDialog::eventFilter(obj, e);
}

int LookupWindow::gridCurrentRow(const QTableView *grid)
{
    if (!grid->model() || grid->model()->rowCount() == 0)
        return -1;
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? i.row() : 0;
}

CaseMode LookupWindow::caseModeOf(const QRadioButton *upper, const QRadioButton *lower)
{
    // Upper is tested first, so it wins if both read as checked.
    if (upper->isChecked())
        return CaseMode::Upper;
    if (lower->isChecked())
        return CaseMode::Lower;
    return CaseMode::Identical;
}

void LookupWindow::focusAfterSearch(const db::Query &query, QLineEdit *box, QWidget *grid)
{
    if (query.active() && !query.isEmpty()) {
        grid->setFocus();
        return;
    }
    box->setFocus();
    box->selectAll();
}

} // namespace lookup
