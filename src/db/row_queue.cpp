/*
 * Rows are queued first in, first out: each stays a Value vector in a deque while the estimated
 * bytes in memory are under the budget; after that, every later row is encoded into m_out, which
 * is written to a temporary file in chunks. Once the file exists no row goes back to memory, so
 * pop takes the deque first and then decodes the file in write order, with need() reading the file
 * and, past its written end, taking the bytes still in m_out.
 */
#include "db/row_queue.h"
#include "platform/exceptions.h"

#include <QDir>
#include <QTemporaryFile>
#include <cstring>

namespace db {

namespace {

// Pending bytes are written once they reach this size, and need() reads at most this much at a
// time.
constexpr qsizetype kChunk = 256 * 1024;
constexpr qint64 kValueCost = 48; // a Value and its share of the row vector

enum Tag : char { TNull, TText, TInt, TFloat, TDate, TBlob, TEnd };

// Copies v's raw bytes in the host's layout and byte order; pop reads them back with memcpy in the
// same process.
template <typename T>
void put(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

qint64 cost(const std::vector<Value> &row)
{
    qint64 n = qint64(row.size()) * kValueCost;
    for (const Value &v : row)
        if (v.type() == FieldType::String)
            n += v.asString().size() * 2;
        else if (v.type() == FieldType::Blob)
            n += v.asBlob().size();
    return n;
}

// Layout: a quint32 value count, then per value one tag byte and its payload; text is a quint32
// count of UTF-16 units followed by twice that many bytes, a blob a quint32 length and its bytes.
void encode(QByteArray &out, const std::vector<Value> &row)
{
    put(out, quint32(row.size()));
    for (const Value &v : row) {
        switch (v.type()) {
        case FieldType::Unknown: out.append(TNull); break;
        case FieldType::Integer: out.append(TInt); put(out, v.asInteger()); break;
        case FieldType::Float: out.append(TFloat); put(out, v.asFloat()); break;
        case FieldType::DateTime: out.append(TDate); put(out, v.asDateTime()); break;
        case FieldType::String: {
            const QString s = v.asString();
            out.append(TText);
            put(out, quint32(s.size()));
            out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
            break;
        }
        case FieldType::Blob: {
            const QByteArray b = v.asBlob();
            out.append(TBlob);
            put(out, quint32(b.size()));
            out.append(b);
            break;
        }
        }
    }
}

} // namespace

RowQueue::RowQueue(qint64 memoryBudget) : m_budget(memoryBudget) {}

RowQueue::~RowQueue() = default;

void RowQueue::push(std::vector<Value> row)
{
    // The budget is checked before the row is added: at 90 of 100 bytes a row costing 50 still
    // stays in memory, and the next row goes to the file.
    if (!m_file && m_memoryBytes < m_budget) {
        m_memoryBytes += cost(row);
        m_memory.push_back(std::move(row));
        return;
    }
    if (!m_file) {
        auto f = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/orvex-rows-XXXXXX"));
        if (!f->open())
            throw platform::Exception(
                QStringLiteral("Cannot put the rows aside in a temporary file in %1: %2").arg(QDir::tempPath(), f->errorString()));
        f->setAutoRemove(false);
        // The name is removed while the file stays open; auto-removal is off, so the object does
        // not try to remove that name again.
        QFile::remove(f->fileName());
        m_file = std::move(f);
    }
    encode(m_out, row);
    ++m_fileRows;
    if (m_out.size() >= kChunk)
        flush();
}

void RowQueue::flush()
{
    if (m_out.isEmpty())
        return;
    // Seeking to m_written is needed because need() moves the file position when it reads back.
    if (!m_file->seek(m_written) || m_file->write(m_out) != m_out.size())
        throw platform::Exception(QStringLiteral("Cannot put the rows aside in a temporary file in %1: %2")
                                      .arg(QDir::tempPath(), m_file->errorString()));
    m_written += m_out.size();
    m_out.clear();
}

// Appends the next bytes of the file (or of the rows not yet written) to m_in
// until it holds bytes more past m_inPos.
void RowQueue::need(qsizetype bytes)
{
    while (m_in.size() - m_inPos < bytes) {
        QByteArray more;
        if (m_readAt < m_written) {
            m_file->seek(m_readAt);
            more = m_file->read(qMin<qint64>(kChunk, m_written - m_readAt));
            m_readAt += more.size();
        } else {
            // Once every written byte is read, the unflushed rows in m_out are taken directly;
            // later pushes start a new m_out that flush writes at m_written, where the next read
            // resumes.
            more.swap(m_out); // the file is read to its end: the rest is still here
        }
        if (more.isEmpty())
            throw platform::Exception(QStringLiteral("Cannot read back the rows put aside: ") + m_file->errorString());
        m_in = m_inPos < m_in.size() ? m_in.mid(m_inPos) + more : more;
        m_inPos = 0;
    }
}

bool RowQueue::pop(std::vector<Value> &row)
{
    if (!m_memory.empty()) {
        row = std::move(m_memory.front());
        m_memory.pop_front();
        m_memoryBytes -= cost(row);
        return true;
    }
    // m_fileRows counts encoded rows not yet taken, wherever their bytes are.
    if (m_fileRows == 0)
        return false;
    const auto take = [&](auto *v) {
        need(qsizetype(sizeof *v));
        std::memcpy(v, m_in.constData() + m_inPos, sizeof *v);
        m_inPos += qsizetype(sizeof *v);
    };
    quint32 n = 0;
    take(&n);
    row.clear();
    row.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        char tag = 0;
        take(&tag);
        switch (tag) {
        case TInt: { qint64 v = 0; take(&v); row.push_back(Value::fromInteger(v)); break; }
        case TFloat: { double v = 0; take(&v); row.push_back(Value::fromFloat(v)); break; }
        case TDate: { double v = 0; take(&v); row.push_back(Value::fromDateTime(v)); break; }
        case TText: {
            quint32 len = 0;
            take(&len);
            need(qsizetype(len) * 2);
            row.push_back(Value::fromString(
                QString(reinterpret_cast<const QChar *>(m_in.constData() + m_inPos), qsizetype(len))));
            m_inPos += qsizetype(len) * 2;
            break;
        }
        case TBlob: {
            quint32 len = 0;
            take(&len);
            need(qsizetype(len));
            row.push_back(Value::fromBlob(m_in.mid(m_inPos, qsizetype(len))));
            m_inPos += qsizetype(len);
            break;
        }
        default: row.push_back(Value()); break;
        }
    }
    --m_fileRows;
    return true;
}

} // namespace db
