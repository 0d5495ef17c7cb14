#pragma once
// Rows put aside in arrival order and taken back in the same order: in memory
// up to a budget, the rest in a temporary file without a name (nobody else
// opens it, and a killed process leaves nothing behind). A server cursor
// whose connection is wanted for another statement parks its remaining rows
// here, so a million-row result never sits in memory.
#include "db/value.h"
#include <QFile>
#include <deque>
#include <memory>
#include <vector>

namespace db {

class RowQueue {
public:
    // memoryBudget: bytes of rows kept in memory before the file takes over
    // (an estimate: text and blob sizes plus a fixed cost per value).
    explicit RowQueue(qint64 memoryBudget = 8 * 1024 * 1024);
    ~RowQueue();
    RowQueue(const RowQueue &) = delete;
    RowQueue &operator=(const RowQueue &) = delete;

    // Throws platform::Exception when the temporary file cannot be written.
    void push(std::vector<Value> row);
    // The oldest row; false when none is left.
    bool pop(std::vector<Value> &row);
    bool empty() const { return m_memory.empty() && m_fileRows == 0; }
    bool spilled() const { return m_file != nullptr; }

private:
    void flush();
    void need(qsizetype bytes);

    qint64 m_budget;
    qint64 m_memoryBytes = 0;
    std::deque<std::vector<Value>> m_memory; // rows before the file's
    std::unique_ptr<QFile> m_file;
    QByteArray m_out;      // rows encoded, not yet written
    QByteArray m_in;       // rows read back, not yet taken
    qsizetype m_inPos = 0;
    qint64 m_readAt = 0;   // file offset of the next read
    qint64 m_written = 0;  // bytes in the file
    qint64 m_fileRows = 0; // rows in the file, m_out and m_in not yet taken
};

} // namespace db
