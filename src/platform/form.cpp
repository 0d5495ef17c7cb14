/*
 * Gives a QDialog-based window key preview, menu-shortcut priority, focus control, modal results,
 * a context menu and edge alignment of its children. TForm installs itself as an application-wide
 * event filter in its constructor and removes it in its destructor, so it sees key events meant
 * for any widget and acts only on those whose top-level window is itself. Key presses go through
 * typedChar before OnKeyPress runs. ShowModal, SetModalResult and closeEvent share m_modalResult
 * and m_inModal, so a close without a result comes back as mrCancel. setVisible runs EnsureCreated
 * before the window becomes visible, so OnCreate runs ahead of the first OnShow.
 */
#include "platform/form.h"
#include <QScreen>
#include "platform/menu.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace platform {

// Named keys are mapped first, so Backspace, Enter and Escape give their control codes even with
// modifiers held, and Tab gives nothing. After that, an Alt combination types nothing, Ctrl with a
// letter gives its position in the alphabet (Ctrl+C: 'C' - 'A' + 1 = 3), and any other key gives
// the first character of its text only if that character is printable.
QChar typedChar(const QKeyEvent *e)
{
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {};
    default: break;
    }
    if (mods & Qt::AltModifier)
        return {};
    if (mods & Qt::ControlModifier) {
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return QChar(e->key() - Qt::Key_A + 1);
        return {};
    }
    const QString t = e->text();
    if (!t.isEmpty() && t.at(0).isPrint())
        return t.at(0);
    return {};
}

namespace {

// Holds the TAlign as an int. A widget never given the property reads as 0, which is TAlign::None,
// so AlignLayout leaves it where it is.
const char *const kAlignProperty = "orvexAlign";

// Lays out the aligned children of one parent on its resizes.
class AlignLayout : public QObject {
public:
    // Parented to the widget it lays out, so it is destroyed with it. The event filter on that
    // parent is what drives apply().
    explicit AlignLayout(QWidget *parent) : QObject(parent) { parent->installEventFilter(this); }
    // Carves up the parent's rect. Each visible Top child takes the full width at the current top
    // and moves the top edge down by its own height; each Bottom child does the same from the
    // bottom up. Every Client child then fills what is left. Example: a parent 300 high with a
    // 20-high top bar and a 25-high bottom bar leaves a client rect from y 20 to y 274, which is
    // 255 high. Hidden children and separate windows take no space.
    void apply()
    {
        auto *parent = static_cast<QWidget *>(this->parent());
        QRect free = parent->rect();
        // Direct children only, in the order findChildren returns them. That order decides which
        // top child sits highest.
        const auto kids = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *w : kids) {
            if (w->isWindow() || w->isHidden())
                continue;
            switch (TAlign(w->property(kAlignProperty).toInt())) {
            case TAlign::Top:
                w->setGeometry(free.left(), free.top(), free.width(), w->height());
                free.setTop(free.top() + w->height());
                break;
            case TAlign::Bottom:
                w->setGeometry(free.left(), free.bottom() - w->height() + 1, free.width(), w->height());
                free.setBottom(free.bottom() - w->height());
                break;
            default:
                break;
            }
        }
        // Client children get a second pass so they receive the space left after every edge child,
        // wherever they appear in the list.
        for (QWidget *w : kids)
            if (!w->isWindow() && !w->isHidden() && TAlign(w->property(kAlignProperty).toInt()) == TAlign::Client)
                w->setGeometry(free);
    }

protected:
    // Returning false lets the parent still handle the event itself. Show is included so the
    // layout is right from the first display.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest)
            apply();
        return false;
    }
};

} // namespace

// Stores the alignment, then reuses the parent's AlignLayout if it has one, so a parent gets only
// one filter object however many of its children are aligned. It then lays out at once. A widget
// without a parent only gets the property.
void setAlign(QWidget *w, TAlign align)
{
    w->setProperty(kAlignProperty, int(align));
    QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    AlignLayout *layout = nullptr;
    for (QObject *child : parent->children())
        if ((layout = dynamic_cast<AlignLayout *>(child)))
            break;
    if (!layout)
        layout = new AlignLayout(parent);
    layout->apply();
}

// Filtering on qApp lets the window see ShortcutOverride and KeyPress events before its child
// controls receive them.
TForm::TForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    qApp->installEventFilter(this);
}

// qApp is checked so that destruction after the application object is gone does not touch it.
TForm::~TForm()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

// Events of other windows also pass through the global filter, and this test lets them through
// untouched.
bool TForm::ownsWidget(QObject *o) const
{
    auto *w = qobject_cast<QWidget *>(o);
    return w && (w == this || (w->window() == this));
}

// Only enabled actions added to this window count, and only on an exact match. A partial match of
// a multi-key sequence does not count.
bool TForm::isMenuShortcut(const QKeyEvent *e) const
{
    const QKeySequence pressed(e->keyCombination());
    for (QAction *a : actions())
        if (a->isEnabled() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return true;
    return false;
}

// For ShortcutOverride, returning true keeps the control from claiming the key, so Qt then fires
// the window's matching action. With key preview on, the typed character goes to OnKeyPress. The
// event is swallowed when the window was destroyed by the handler, when runHandler returns false,
// or when the handler set the key to null; otherwise it goes on to the control.
bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && ownsWidget(watched)) {
        // The window's menu shortcuts come before the control's own use of a
        // key (Ctrl+Z is the zoom item, not undo): leave the event unaccepted.
        if (isMenuShortcut(static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::KeyPress && m_keyPreview && OnKeyPress && ownsWidget(watched)) {
        // Only the first delivery: to the focused control, or to the window
        // when no control has the focus.
        QWidget *focus = QApplication::focusWidget();
        // A key the control does not accept is delivered again to its parents, and the global
        // filter sees each delivery. Comparing with the first receiver keeps OnKeyPress from
        // running more than once per press.
        if (watched != (focus && focus->window() == this ? static_cast<QObject *>(focus) : this))
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        QChar key = typedChar(ke);
        if (key.isNull())
            return false;
        // Detects a handler that deleted the window; after that, no member may be touched.
        QPointer<TForm> self(this);
        const bool ended = runHandler([&] { OnKeyPress(this, key); }, this);
        if (!self || !ended || key.isNull()) {
            event->accept();
            return true;
        }
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent *e)
{
    // No Escape-to-reject nor Enter-to-default-button of QDialog.
    QWidget::keyPressEvent(e);
}

// Prefers the application's focus widget when it lies in this window. Otherwise focusWidget()
// gives the last child that had the focus here, which may be nullptr.
QWidget *TForm::ActiveControl() const
{
    QWidget *f = QApplication::focusWidget();
    if (f && f->window() == this)
        return f;
    return focusWidget();
}

void TForm::SetActiveControl(QWidget *w)
{
    if (w) {
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *current = ActiveControl()) {
        current->clearFocus();
        // The window keeps the keyboard, so keys still reach its key preview.
        if (isActiveWindow() && !QApplication::focusWidget())
            setFocus(Qt::OtherFocusReason);
    }
}

// When the focus is outside this window or nowhere, focusNextPrevChild would start from the wrong
// place. So the focus chain is walked from the window itself to the first control that is visible,
// enabled, accepts Tab focus and belongs to this window. If no control qualifies, the focus stays
// as it is.
void TForm::SelectNext(bool forward)
{
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != this) {
        // From the window itself: the first (or last) control in tab order.
        QWidget *w = this;
        while ((w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) != this) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == this) {
                w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
        }
        return;
    }
    focusNextPrevChild(forward);
}

// The result is reset before exec so a value from an earlier run does not leak in. m_inModal lets
// SetModalResult call done() only while exec is running.
int TForm::ShowModal()
{
    m_modalResult = mrNone;
    m_inModal = true;
    exec();
    m_inModal = false;
    return m_modalResult == mrNone ? int(mrCancel) : m_modalResult;
}

// Outside a modal run the value is only stored, and the window stays open.
void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_inModal)
        done(result);
}

// Every receiver of customContextMenuRequested on this window is disconnected before connecting,
// so setting a menu twice does not pop it up twice. The lambda reads m_popupMenu at request time.
void TForm::SetPopupMenu(TPopupMenu *menu)
{
    m_popupMenu = menu;
    setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    disconnect(this, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (menu)
        connect(this, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) {
                    if (m_popupMenu)
                        m_popupMenu->popup(mapToGlobal(pos));
                });
}

// m_created is set before OnCreate runs, so a handler that shows the window or calls EnsureCreated
// again does not run it a second time.
void TForm::EnsureCreated()
{
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        runHandler([this] { OnCreate(this); }, this);
}

void TForm::setVisible(bool visible)
{
    if (visible)
        EnsureCreated();
    // Centres only on the first show that is not maximized. m_placed stays false while the window
    // is maximized, so a later show in the normal state still centres it.
    if (visible && m_screenCenter && !m_placed && !(windowState() & Qt::WindowMaximized)) {
        m_placed = true;
        if (const QScreen *s = screen()) {
            QRect g = frameGeometry();
            g.moveCenter(s->availableGeometry().center());
            move(g.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

void TForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, so OnShow runs only for shows the
    // program itself requests.
    if (!e->spontaneous() && OnShow)
        runHandler([this] { OnShow(this); }, this);
}

// Recording mrCancel here means ModalResult() already reads mrCancel, not only the value ShowModal
// returns.
void TForm::closeEvent(QCloseEvent *e)
{
    if (m_inModal && m_modalResult == mrNone)
        m_modalResult = mrCancel;
    QDialog::closeEvent(e);
}

} // namespace platform
