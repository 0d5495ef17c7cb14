/*
 * Implements TEdit's two events: focus-out runs OnExit after the base handling unless the window
 * was deactivated or a pop-up opened, and each key press reaches OnKeyDown before the line edit.
 */
#include "forms/edit.h"
#include <QFocusEvent>
#include <QKeyEvent>

namespace forms {

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {}

void TEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (OnExit)
        platform::runHandler([this] { OnExit(this); }, this);
}

void TEdit::keyPressEvent(QKeyEvent *e)
{
    if (OnKeyDown) {
        int key = e->key();
        // The key reaches the line edit only if runHandler returns true and the handler did not
        // set the key to 0.
        if (!platform::runHandler([&] { OnKeyDown(this, key, e->modifiers()); }, this) || key == 0)
            return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace forms
