#include "report/rowsource.h"

namespace report {

int RowSource::columnIndex(const QString &name) const
{
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value VectorRowSource::value(int col) const
{
    if (m_pos < 0 || m_pos >= qsizetype(m_rows.size()))
        return {};
    const auto &row = m_rows[size_t(m_pos)];
    return col >= 0 && size_t(col) < row.size() ? row[size_t(col)] : Value();
}

} // namespace report
