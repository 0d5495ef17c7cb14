#include "report/readahead.h"

#include <algorithm>
#include <utility>

namespace report {

namespace {

QStringList namesOf(const RowSource &s)
{
    QStringList names;
    for (int i = 0, n = s.columnCount(); i < n; ++i)
        names << s.columnName(i);
    return names;
}

} // namespace

ReadAheadRowSource::ReadAheadRowSource(std::shared_ptr<RowSource> source, int blockRows, int blocksAhead)
    : m_source(std::move(source)), m_columns(m_source->columnCount()), m_names(namesOf(*m_source)),
      m_blockRows(std::max(blockRows, 1)), m_blocksAhead(size_t(std::max(blocksAhead, 1)))
{
}

ReadAheadRowSource::~ReadAheadRowSource()
{
    stop();
}

void ReadAheadRowSource::stop()
{
    m_stop = true;
    {
        // Under the lock, so that a thread about to wait sees the flag.
        std::lock_guard lock(m_mutex);
    }
    m_taken.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_full.clear();
    m_stop = false;
}

void ReadAheadRowSource::rewind()
{
    stop();
    m_source->rewind();
    m_cur = Block();
    m_row = -1;
    m_started = m_end = false;
}

void ReadAheadRowSource::read()
{
    for (;;) {
        Block b;
        {
            std::unique_lock lock(m_mutex);
            m_taken.wait(lock, [&] { return m_full.size() < m_blocksAhead || m_stop; });
            if (m_stop)
                return;
            if (!m_spare.empty()) {
                b = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        b.rows = 0;
        b.last = false;
        b.error = nullptr;
        b.values.resize(size_t(m_blockRows) * size_t(m_columns));
        try {
            while (b.rows < m_blockRows && !m_stop && m_source->next()) {
                Value *row = b.values.data() + size_t(b.rows) * size_t(m_columns);
                for (int c = 0; c < m_columns; ++c)
                    row[c] = m_source->value(c);
                ++b.rows;
            }
            b.last = b.rows < m_blockRows;
        } catch (...) {
            b.error = std::current_exception();
            b.last = true;
        }
        const bool last = b.last;
        {
            std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(b));
        }
        m_filled.notify_one();
        if (last)
            return;
    }
}

bool ReadAheadRowSource::next()
{
    if (m_end)
        return false;
    if (!m_started) {
        m_started = true;
        m_thread = std::thread([this] { read(); });
    }
    while (++m_row >= m_cur.rows) {
        if (m_cur.last) {
            m_end = true;
            m_row = m_cur.rows;
            if (m_cur.error)
                std::rethrow_exception(std::exchange(m_cur.error, nullptr));
            return false;
        }
        {
            std::unique_lock lock(m_mutex);
            if (!m_cur.values.empty())
                m_spare.push_back(std::move(m_cur));
            m_filled.wait(lock, [&] { return !m_full.empty(); });
            m_cur = std::move(m_full.front());
            m_full.pop_front();
        }
        m_taken.notify_one();
        m_row = -1;
    }
    return true;
}

Value ReadAheadRowSource::value(int col) const
{
    if (m_row < 0 || m_row >= m_cur.rows || col < 0 || col >= m_columns)
        return {};
    return m_cur.values[size_t(m_row) * size_t(m_columns) + size_t(col)];
}

void ReadAheadRowSource::takeRow(const std::vector<int> &columns, std::vector<Value> &row)
{
    if (columns != m_takeColumns) {
        m_takeColumns = columns;
        std::vector<int> sorted = columns;
        std::sort(sorted.begin(), sorted.end());
        m_takeRepeats = std::adjacent_find(sorted.begin(), sorted.end(), [](int a, int b) { return a == b && a >= 0; })
                         != sorted.end();
    }
    if (m_takeRepeats || m_row < 0 || m_row >= m_cur.rows) {
        RowSource::takeRow(columns, row);
        return;
    }
    row.resize(columns.size());
    Value *values = m_cur.values.data() + size_t(m_row) * size_t(m_columns);
    for (size_t i = 0; i < columns.size(); ++i)
        row[i] = columns[i] >= 0 && columns[i] < m_columns ? std::move(values[columns[i]]) : Value();
}

} // namespace report
