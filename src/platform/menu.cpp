#include "platform/menu.h"

namespace platform {

TMenuItem::TMenuItem(const QString &objectName, const QString &caption, const QKeySequence &shortcut, QObject *parent)
    : QAction(caption, parent)
{
    setObjectName(objectName);
    // A separator is a line only: the style would draw its caption as a
    // section title beside it.
    if (caption == QLatin1String("-")) {
        setSeparator(true);
        setText(QString());
    }
    setShortcut(shortcut);
    setShortcutContext(Qt::WindowShortcut);
    connect(this, &QAction::triggered, this, [this] { runHandler([this] { Click(); }, this); });
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(const QString &objectName, QWidget *window) : QMenu(window)
{
    setObjectName(objectName);
}

TMenuItem *TPopupMenu::addItem(const QString &objectName, const QString &caption, const QKeySequence &shortcut)
{
    auto *item = new TMenuItem(objectName, caption, shortcut, this);
    addAction(item);
    if (!shortcut.isEmpty() && parentWidget())
        parentWidget()->window()->addAction(item);
    return item;
}

} // namespace platform
