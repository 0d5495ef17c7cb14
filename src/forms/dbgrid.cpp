/*
 * Implements the data grid and its column handle. setQuery replaces the QueryModel the grid owns
 * and always detaches the view from the old model first. A title click becomes a TColumn value
 * passed to OnTitleClick through runHandler. The current-column helpers are what the Enter rule
 * uses to walk across columns.
 */
#include "forms/dbgrid.h"
#include "platform/exceptions.h"
#include "platform/handlers.h"
#include <QHeaderView>

namespace forms {

QString TColumn::fieldName() const
{
    // The field is looked up at call time through the grid's current query, so a TColumn kept
    // after setQuery may name a different field or throw.
    db::Query *q = grid ? grid->query() : nullptr;
    if (!q || index < 0 || index >= q->fieldCount())
        throw platform::EDatabaseError(QStringLiteral("Column %1 has no field").arg(index));
    return q->fields(index).fieldName();
}

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!OnTitleClick)
            return;
        const TColumn column{this, section};
        // runHandler sends a handler's exception to the application's dispatch instead of letting
        // it leave the slot.
        platform::runHandler([&] { OnTitleClick(column); }, this);
    });
}

TDBGrid::~TDBGrid()
{
    // Detaches the view before m_model's unique_ptr deletes the model, so the view never holds a
    // deleted model.
    setModel(nullptr);
}

void TDBGrid::setQuery(db::Query *query)
{
    // Same order as in the destructor: the view lets go before the old model is destroyed by
    // reset.
    setModel(nullptr);
    m_model.reset(query ? new QueryModel(*query) : nullptr);
    setModel(m_model.get());
}

db::Query *TDBGrid::query() const
{
    return m_model ? &m_model->query() : nullptr;
}

void TDBGrid::refresh()
{
    if (m_model)
        m_model->reload();
}

int TDBGrid::selectedIndex() const
{
    // With no current cell, column 0 counts as selected.
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

void TDBGrid::setSelectedIndex(int column)
{
    // An empty or missing model has no cell to select, so the call does nothing.
    if (!model() || model()->rowCount() == 0)
        return;
    // Keeps the current row and changes only the column, starting at row 0 when nothing is
    // current.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(model()->index(row, column));
}

int TDBGrid::fieldCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

} // namespace forms
