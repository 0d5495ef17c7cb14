/*
 * Presents an open db::Query as a flat table for Qt views. reload() resets the model to the
 * query's field count and the rows fetched so far. data() and headerData() read cells and field
 * names straight from the query. canFetchMore() and fetchMore() grow the row count by kBatch rows
 * as the view asks for more.
 */
#include "forms/querymodel.h"

namespace forms {

QueryModel::QueryModel(db::Query &query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    reload();
}

void QueryModel::reload()
{
    beginResetModel();
    // A closed query shows as an empty table, so the view never asks it for cells.
    if (m_query.active()) {
        m_columns = m_query.fieldCount();
        m_rows = m_query.fetchedCount();
    } else {
        m_columns = 0;
        m_rows = 0;
    }
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    // The active() check covers a query closed since the last reload(), when m_rows and m_columns
    // are stale.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns || !m_query.active())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const db::Value v = m_query.cell(index.row(), index.column());
    if (v.isNull())
        return {};
    // The edit role keeps the typed value and the display role shows the value's text form; a null
    // cell gives an empty QVariant for both roles.
    if (role == Qt::EditRole)
        return v.toVariant();
    return v.asString();
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_columns || !m_query.active())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_query.fields(section).displayName();
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query.active() && !m_query.allFetched();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int added = m_query.fetchMore(kBatch);
    // begin/endInsertRows must bracket a real, non-empty range, so a fetch that added nothing
    // announces nothing. With m_rows 256 and added 100, rows 256 to 355 are inserted.
    if (added <= 0)
        return;
    beginInsertRows({}, m_rows, m_rows + added - 1);
    m_rows += added;
    endInsertRows();
}

} // namespace forms
