#pragma once
// TForm: the plain window of the module's windows. What Qt lacks as such:
// key preview (the window's OnKeyPress sees every typed character before the
// focused control and may consume it), the active control, the focus move to
// the next control, modal results, menu shortcuts that win over the focused
// control's own use of a key, a context menu, and child alignment (top,
// bottom, client) as the window resizes. Escape and Enter mean nothing to the
// window itself: a window closes on Escape only through a menu shortcut.
#include "platform/application.h"
#include "platform/handlers.h"
#include <QDialog>
#include <functional>

namespace platform {

class TPopupMenu;

// The character a key press types, as a window's key-press step sees it
// (Backspace 8, Enter 13, Escape 27, Ctrl+letter 1..26), or a null QChar for
// keys that type nothing (arrows, Delete, Tab, function keys).
QChar typedChar(const QKeyEvent *e);

enum class TAlign { None, Top, Bottom, Client };
// Places w along its parent's edges as the parent resizes, in the order the
// children were aligned (the first top child highest).
void setAlign(QWidget *w, TAlign align);

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    // With key preview on: every typed character of the window, first. Setting
    // the key to 0 consumes it.
    std::function<void(QObject *sender, QChar &key)> OnKeyPress;

    // The control that has (or last had) the focus in this window, or nullptr.
    QWidget *ActiveControl() const;
    // nullptr takes the focus from the active control (its exit handling runs
    // now); another control gets the focus.
    void SetActiveControl(QWidget *w);
    // The focus move to the next control in tab order.
    void SelectNext(bool forward = true);

    // Shows the window modally and returns its modal result (mrCancel when it
    // was closed without one).
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // A value other than mrNone closes a modal window with that result.
    void SetModalResult(int result);
    // Closes the window (close query and close events run).
    void Close() { close(); }

    void SetPopupMenu(TPopupMenu *menu);
    TPopupMenu *PopupMenu() const { return m_popupMenu; }

    // Window events bound by derived windows. OnCreate runs once, when the
    // window has been built: on EnsureCreated() or before it is first shown,
    // whichever comes first (a C++ constructor cannot see its derived class).
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    void EnsureCreated();
    bool Created() const { return m_created; }

    void setVisible(bool visible) override;

    // Opens at the screen's centre (the first time it is shown) instead of
    // where the window system puts it.
    void SetScreenCenter(bool on) { m_screenCenter = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool ownsWidget(QObject *o) const;
    bool isMenuShortcut(const QKeyEvent *e) const;

    bool m_keyPreview = false;
    bool m_screenCenter = false;
    bool m_placed = false;
    int m_modalResult = mrNone;
    bool m_inModal = false;
    bool m_created = false;
    TPopupMenu *m_popupMenu = nullptr;
};

} // namespace platform
