#pragma once
// Menu items with shortcut keys and pop-up menus. A menu item's shortcut works
// anywhere in its window, ahead of the focused control's own use of the key
// (the window gives it precedence, see TForm).
#include "platform/handlers.h"
#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace platform {

class TMenuItem : public QAction {
    Q_OBJECT
public:
    // caption "-" makes a separator.
    TMenuItem(const QString &objectName, const QString &caption, const QKeySequence &shortcut, QObject *parent);

    // Runs OnClick with this item as sender; exceptions go to the caller.
    void Click();

    TNotifyEvent OnClick;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    TPopupMenu(const QString &objectName, QWidget *window);
    // Adds an item to the menu and its shortcut to the menu's window.
    TMenuItem *addItem(const QString &objectName, const QString &caption, const QKeySequence &shortcut = {});
};

} // namespace platform
