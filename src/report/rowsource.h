#pragma once
// The engine reads rows only through this interface, never through SQL: a
// query adapter, plain rows in tests and generated rows in benchmarks.
#include "report/value.h"
#include <QStringList>
#include <algorithm>
#include <vector>

namespace report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int col) const = 0;
    // Back to before the first row; the next next() gives the first row again.
    virtual void rewind() = 0;
    // Moves to the following row; false when there is none.
    virtual bool next() = 0;
    // The current row's value; only valid after next() returned true.
    virtual Value value(int col) const = 0;
    // Positions the source so that the next next() gives row `row` (0-based).
    // Sources that can do so let a document drop pages and lay them out again
    // when they are wanted; the default cannot.
    virtual bool seek(qint64 row) { Q_UNUSED(row); return false; }
    // The current row's values of `columns` (-1: a null) into row, as value()
    // gives them. A source may hand its own values over instead of copying
    // them: a caller that takes a row reads it no other way.
    virtual void takeRow(const std::vector<int> &columns, std::vector<Value> &row);

    // Column by name without regard to case; -1 when absent.
    int columnIndex(const QString &name) const;
};

// Rows held in memory, for tests and small reports.
class VectorRowSource : public RowSource {
public:
    VectorRowSource(QStringList columns, std::vector<std::vector<Value>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
    int columnCount() const override { return int(m_columns.size()); }
    QString columnName(int col) const override { return m_columns.value(col); }
    void rewind() override { m_pos = -1; }
    bool next() override { return ++m_pos < qsizetype(m_rows.size()) || (m_pos = qsizetype(m_rows.size()), false); }
    Value value(int col) const override;
    bool seek(qint64 row) override { m_pos = std::clamp<qsizetype>(row, 0, qsizetype(m_rows.size())) - 1; return true; }
    void append(std::vector<Value> row) { m_rows.push_back(std::move(row)); }

private:
    QStringList m_columns;
    std::vector<std::vector<Value>> m_rows;
    qsizetype m_pos = -1;
};

} // namespace report
