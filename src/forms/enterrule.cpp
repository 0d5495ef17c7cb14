/*
 * Applies the Enter rule: the key goes unchanged into a data grid or multi-line box, and otherwise
 * it is consumed and focus moves on.
 */
#include "forms/enterrule.h"
#include "forms/dbgrid.h"
#include <QPlainTextEdit>
#include <QTextEdit>

namespace forms {

void EnterKeyRule(platform::TForm &form, QChar &key)
{
    if (key != QChar(13))
        return;
    QWidget *active = form.ActiveControl();
    if (auto *grid = qobject_cast<TDBGrid *>(active)) {
        // Example: with 6 fields, column 4 moves to 5, and column 5 wraps back to 0. The key is
        // not cleared here, so Enter still reaches the grid.
        if (grid->selectedIndex() < grid->fieldCount() - 1)
            grid->setSelectedIndex(grid->selectedIndex() + 1);
        else
            grid->setSelectedIndex(0);
        return;
    }
    if (qobject_cast<QTextEdit *>(active) || qobject_cast<QPlainTextEdit *>(active))
        return;
    // A null key marks Enter as consumed before the focus moves.
    key = QChar();
    form.SelectNext();
}

} // namespace forms
