#pragma once
// Common frame of the lookup dialogs: the white tool-bar panel with flat
// buttons, modal results, the close box counting as Cancel, and the key rule:
// a key goes first to the context-menu shortcuts of the focused control, then
// of each control that contains it, up to the window's own menu.
#include "lookup/sqltext.h"
#include "platform/application.h"
#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <functional>

class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QRadioButton;
class QMenu;
class QTableView;
class QToolButton;

namespace db {
class Query;
}

namespace lookup {

class LookupWindow : public QDialog {
    Q_OBJECT
public:
    explicit LookupWindow(QWidget *parent = nullptr);

    // Runs a handler the way a control does: exceptions to the application's
    // handler, the silent abort dropped.
    void dispatch(const std::function<void()> &fn) { platform::Application::dispatch(this, fn); }

    // The context menu of a control (also shown by the right mouse button).
    void setContextMenu(QWidget *w, QMenu *menu);
    QMenu *contextMenuOf(QWidget *w) const { return m_menus.value(w); }
    // A menu item with a shortcut that only the key rule fires.
    QAction *addMenuItem(QMenu *menu, const QString &text, const QKeySequence &key, std::function<void()> handler);

protected:
    // The white tool-bar panel (37 pixels): the top strip, a row for the
    // buttons (returned in toolRow) and the bottom line.
    QWidget *makeToolBarPanel(QHBoxLayout *&toolRow);
    QToolButton *makeButton(const QString &text, std::function<void()> handler, QWidget *parent = nullptr);
    // A read-only grid with bold titles and whole-row selection.
    QTableView *makeGrid(QWidget *parent);
    // The grid's current row: -1 without rows, the first row when none is current.
    static int gridCurrentRow(const QTableView *grid);
    // The case mode the two radio buttons choose (neither: identical).
    static CaseMode caseModeOf(const QRadioButton *upper, const QRadioButton *lower);
    // After a search from the search box: the focus goes to the grid when
    // there are rows to choose from; with none it stays in the box, its text
    // selected, so the next keys type a new word instead of confirming an
    // empty choice.
    static void focusAfterSearch(const db::Query &query, QLineEdit *box, QWidget *grid);

    // A key that no menu item took; true when handled.
    virtual bool keyDown(QWidget *target, QKeyEvent *e);

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    bool routeKey(QWidget *focus, QKeyEvent *e);
    QHash<QWidget *, QPointer<QMenu>> m_menus;
};

} // namespace lookup
