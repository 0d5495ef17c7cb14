#include "report/rowsource.h"

namespace report {

int RowSource::columnIndex(const QString &name) const
{
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowSource::takeRow(const std::vector<int> &columns, std::vector<Value> &row)
{
    row.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        row[i] = columns[i] >= 0 ? value(columns[i]) : Value();
}

Value VectorRowSource::value(int col) const
{
    if (m_pos < 0 || m_pos >= qsizetype(m_rows.size()))
        return {};
    const auto &row = m_rows[size_t(m_pos)];
    return col >= 0 && size_t(col) < row.size() ? row[size_t(col)] : Value();
}

} // namespace report
