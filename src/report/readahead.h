#pragma once
// Rows read ahead on a thread of their own: the source's next() and value()
// (for a query: the statement's steps and the conversion of its values) run
// there, a block of rows at a time into a short queue, while the caller lays
// out the rows before them. A few blocks wait at most, so memory stays flat.
// Forward only, as the source it reads. From its first next() until it has
// read the source to the end (or is rewound or destroyed), the source and
// whatever it reads through (a query, its connection) belong to the thread:
// nobody else may use them meanwhile. A failure of the source reaches the
// caller, as the same exception, at the row where it happened.
#include "report/rowsource.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace report {

class ReadAheadRowSource : public RowSource {
public:
    explicit ReadAheadRowSource(std::shared_ptr<RowSource> source, int blockRows = 128, int blocksAhead = 3);
    ~ReadAheadRowSource() override;
    ReadAheadRowSource(const ReadAheadRowSource &) = delete;
    ReadAheadRowSource &operator=(const ReadAheadRowSource &) = delete;

    int columnCount() const override { return m_columns; }
    QString columnName(int col) const override { return m_names.value(col); }
    void rewind() override;
    bool next() override;
    Value value(int col) const override;
    // Moves the row's values out of the queue (a column asked for twice is copied).
    void takeRow(const std::vector<int> &columns, std::vector<Value> &row) override;

private:
    struct Block {
        std::vector<Value> values; // rows * columns
        int rows = 0;
        bool last = false;          // the source ends (or failed) after these rows
        std::exception_ptr error;
    };
    void stop();
    void read();

    std::shared_ptr<RowSource> m_source;
    const int m_columns;
    const QStringList m_names;
    const int m_blockRows;
    const size_t m_blocksAhead;

    std::mutex m_mutex;
    std::condition_variable m_filled, m_taken;
    std::deque<Block> m_full;  // read, not yet taken
    std::vector<Block> m_spare; // taken and given back, for their storage
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    // The caller's side.
    Block m_cur;
    int m_row = -1;
    bool m_started = false, m_end = false;
    std::vector<int> m_takeColumns; // the columns takeRow was last given
    bool m_takeRepeats = false;     // and whether one of them comes twice
};

} // namespace report
