#pragma once
// TEdit: a single-line text box with the exit and key-down events of the
// platform's edit box. OnExit runs when the focus leaves the box for another
// control of the window or is taken away (not when the window itself is
// deactivated or a pop-up opens); OnKeyDown sees each key first (Qt key codes)
// and consumes it by setting it to 0. Both run through the application's
// dispatch.
#include "platform/handlers.h"
#include <QLineEdit>
#include <functional>

namespace forms {

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);

    platform::TNotifyEvent OnExit;
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace forms
