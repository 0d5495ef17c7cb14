/*
 * Exposes an open db::Query as a Qt table model without reading it all. reload resets the model
 * after the query opens or closes and reads only a first page; canFetchMore and fetchMore then add
 * kBatch rows as the view scrolls. Columns map to field indexes through m_binding, one per field
 * unless setFixedColumnCount fixed the count. Cell edits go only to the query's local cache
 * through setCachedValue, which tells the view about each column bound to the edited field.
 */
#include "lookup/lookupmodel.h"
#include "platform/exceptions.h"

namespace lookup {

LookupModel::LookupModel(db::Query &query, QObject *parent) : QAbstractTableModel(parent), m_query(query) {}

void LookupModel::reload()
{
    beginResetModel();
    // First page, e.g. an open query with 10 rows read asks for 54 more to reach kFirstPage; one
    // already past 64 rows or fully read is left as it is.
    const bool active = m_query.active();
    // A first screenful (enough for the dialogs' one-row test too); the view
    // asks for the rest as it scrolls.
    if (active && m_query.fetchedCount() < kFirstPage && !m_query.allFetched())
        m_query.fetchMore(kFirstPage - m_query.fetchedCount());
    m_rows = active ? m_query.fetchedCount() : 0;
    // Without a fixed count every field gets the column of its own index; a closed query leaves no
    // columns.
    if (m_fixedColumns < 0) {
        m_binding.clear();
        const int n = active ? m_query.fieldCount() : 0;
        for (int i = 0; i < n; ++i)
            m_binding.push_back(i);
    }
    endResetModel();
}

void LookupModel::setFixedColumnCount(int n)
{
    beginResetModel();
    m_fixedColumns = n;
    // Every column starts unbound and shows nothing until bindColumn gives it a field.
    m_binding.assign(std::size_t(n), -1);
    endResetModel();
}

void LookupModel::bindColumn(int column, int field)
{
    if (column < 0 || column >= int(m_binding.size()))
        throw platform::Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
    m_binding[std::size_t(column)] = field;
    if (m_rows > 0 || m_query.active())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

int LookupModel::fieldOfColumn(int column) const
{
    if (column < 0 || column >= int(m_binding.size()))
        return -1;
    return m_binding[std::size_t(column)];
}

bool LookupModel::isActiveRow(int row) const
{
    const int f = fieldOfColumn(m_activeColumn);
    // Without a usable active-column field, every row counts as active.
    if (f < 0 || !m_query.active() || f >= m_query.fieldCount())
        return true;
    return m_query.cell(row, f).asString() == QLatin1String("1");
}

void LookupModel::setCachedValue(int row, int field, const db::Value &v)
{
    m_query.setCachedValue(row, field, v);
    // Rows the view does not know yet get no signal; a field bound to several columns updates each
    // of them.
    if (row < m_rows) {
        for (int c = 0; c < int(m_binding.size()); ++c)
            if (m_binding[std::size_t(c)] == field)
                emit dataChanged(index(row, c), index(row, c));
    }
}

void LookupModel::syncRows()
{
    const int now = m_query.active() ? m_query.fetchedCount() : 0;
    // Only grows the model; a smaller row count needs reload.
    if (now > m_rows) {
        beginInsertRows({}, m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
}

void LookupModel::refreshAll()
{
    if (m_rows > 0 && !m_binding.empty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_binding.size()) - 1));
}

int LookupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int LookupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_binding.size());
}

QVariant LookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || !m_query.active())
        return {};
    const int f = fieldOfColumn(index.column());
    if (f < 0 || f >= m_query.fieldCount())
        return {};
    const db::Value v = m_query.cell(index.row(), f);
    // The check column shows only its box, never text.
    if (index.column() == m_checkColumn) {
        if (role == Qt::CheckStateRole)
            return v.asString() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        if (v.type() == db::FieldType::DateTime)
            return platform::DateTimeToStr(v.asDateTime());
        return v.asString();
    case Qt::ForegroundRole:
        if (m_colourRows)
            return QColor(isActiveRow(index.row()) ? Qt::black : Qt::red);
        return {};
    default:
        return {};
    }
}

bool LookupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != m_checkColumn || role != Qt::CheckStateRole)
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    // value holds the check state as an int; anything but Qt::Checked writes 0.
    const bool checked = value.toInt() == Qt::Checked;
    setCachedValue(index.row(), f, db::Value::fromInteger(checked ? 1 : 0));
    return true;
}

Qt::ItemFlags LookupModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No ItemIsEditable: the check box is the only change the view can make to a cell.
    if (index.column() == m_checkColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant LookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    // The check column has an empty title rather than its field's name.
    if (section == m_checkColumn)
        return QString();
    const int f = fieldOfColumn(section);
    if (f < 0 || !m_query.active() || f >= m_query.fieldCount())
        return {};
    return m_query.fields(f).displayName();
}

bool LookupModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query.active() && !m_query.allFetched();
}

void LookupModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query.active())
        return;
    const int before = m_rows;
    // E.g. with 64 rows shown, 256 more give rows 64 to 319; if only 100 exist in all, rows 64 to
    // 99 are inserted, and none when nothing new came.
    m_query.fetchMore(kBatch);
    const int now = m_query.fetchedCount();
    if (now > before) {
        beginInsertRows({}, before, now - 1);
        m_rows = now;
        endInsertRows();
    }
}

} // namespace lookup
