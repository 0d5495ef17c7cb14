/*
 * Feeds a report the rows of a query, either straight from the query's cursor or, in Spool mode,
 * through an unnamed temporary file that allows going back. In Spool mode, pull reads the next
 * record and encodes it into m_out in blocks of 64 rows; a value equal to the previous row's
 * becomes one TSame byte. m_out is flushed to the file past 256 KiB, and loadBlock decodes one
 * block back into m_block. next serves earlier rows from the loaded block and the newest one from
 * m_live, and value reads whichever row m_cur points at. If the file cannot be made, the source
 * falls back to the live query.
 */
#include "forms/query_rowsource.h"

#include "platform/exceptions.h"

#include <QDir>
#include <cstring>

namespace forms {

namespace {

// Each block starts with a fully written row, so any block decodes alone from its offset in
// m_blockStart.
constexpr qint64 kBlockRows = 64;
constexpr qsizetype kFlushBytes = 256 * 1024;

// Every value is preceded by one tag byte; put and take write and read the payload in the
// machine's own layout.
enum Tag : char { TNull, TInt, TFloat, TDate, TText, TSame };

template <typename T>
void put(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T>
T take(const char *&p)
{
    T v;
    // memcpy reads from p, which may be unaligned inside the byte buffer.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

QueryRowSource::QueryRowSource(db::Query &query, Seek seek, QString spoolDir)
    : m_query(query), m_seek(seek), m_spoolDir(spoolDir.isEmpty() ? QDir::tempPath() : std::move(spoolDir))
{
}

QueryRowSource::~QueryRowSource() = default;

QString QueryRowSource::columnName(int col) const
{
    return m_query.fields(col).fieldName();
}

// A unidirectional query whose recNo is above 0 cannot move back, so it is closed and reopened,
// running it again. Any other query is moved with first().
void rewindQuery(db::Query &query)
{
    if (query.uniDirectional() && query.recNo() > 0) {
        query.close();
        query.open();
    } else {
        query.first();
    }
}

void QueryRowSource::rewind()
{
    // Rows already spooled are served again from the file; only the read position moves, and the
    // query is not re-read.
    if (m_seek == Seek::Spool && !m_spoolFailed) {
        seek(0);
        return;
    }
    // Cleared so the next call to next() returns the first record without stepping past it.
    m_started = false;
    if (m_query.active())
        rewindQuery(m_query);
}

bool QueryRowSource::ensureSpool()
{
    // The outcome is remembered: after one failure every later call answers false without
    // retrying, and the source stays on the live query.
    if (m_file || m_spoolFailed)
        return !m_spoolFailed;
    // The spool starts at the query's first row.
    if (m_query.active() && m_query.recNo() > 0)
        rewindQuery(m_query);
    m_file = std::make_unique<QTemporaryFile>(m_spoolDir + QStringLiteral("/orvex-rows-XXXXXX"));
    if (!m_file->open()) {
        m_file.reset();
        m_spoolFailed = true;
        return false;
    }
    // The rows are the report's data: once open, the file loses its name, so
    // nobody else opens it and a killed process leaves nothing behind.
    m_file->setAutoRemove(false);
    QFile::remove(m_file->fileName());
    return true;
}

void QueryRowSource::flush()
{
    if (m_out.isEmpty())
        return;
    // m_written counts only bytes in the file, so a pulled row's offset is m_written plus the
    // bytes still buffered.
    if (m_file->write(m_out) != m_out.size() || !m_file->flush())
        throw platform::Exception(QStringLiteral("Cannot write the report's rows to a temporary file in %1: %2")
                                      .arg(m_spoolDir, m_file->errorString()));
    m_written += m_out.size();
    m_out.clear();
}

bool QueryRowSource::pull()
{
    if (!m_query.active())
        return false;
    // The first call takes the current record; later calls advance first.
    if (m_started)
        m_query.next();
    m_started = true;
    if (m_query.eof())
        return false;
    const int n = m_query.fieldCount();
    // Rows 0, 64, 128 and so on each record where their block begins.
    if (m_read % kBlockRows == 0)
        m_blockStart.push_back(m_written + m_out.size());
    const bool blockHead = m_read % kBlockRows == 0;
    m_live.resize(size_t(n));
    for (int c = 0; c < n; ++c) {
        report::Value v = toReportValue(m_query.fields(c).value());
        // Example: two consecutive rows with the same date in column 3 store that date once, then
        // one TSame byte.
        if (!blockHead && v == m_last[size_t(c)]) {
            m_out.append(TSame);
        } else {
            switch (v.type()) {
            case report::Value::Type::Null: m_out.append(TNull); break;
            case report::Value::Type::Int: m_out.append(TInt); put(m_out, v.toInt()); break;
            case report::Value::Type::Float: m_out.append(TFloat); put(m_out, v.toDouble()); break;
            case report::Value::Type::DateTime: m_out.append(TDate); put(m_out, v.toDouble()); break;
            case report::Value::Type::Text: {
                m_out.append(TText);
                const QString &s = v.text();
                put(m_out, quint32(s.size()));
                // A text is a 32-bit count of UTF-16 units followed by those units: "abc" takes 1
                // + 4 + 6 = 11 bytes.
                m_out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
                break;
            }
            }
        }
        m_live[size_t(c)] = std::move(v);
    }
    m_last = m_live;
    // The row just encoded belongs to the cached block, which is now stale and must be decoded
    // again.
    if (m_loaded == m_read / kBlockRows)
        m_loaded = -1; // that block has grown
    ++m_read;
    if (m_out.size() >= kFlushBytes)
        flush();
    return true;
}

void QueryRowSource::loadBlock(qint64 block)
{
    if (m_loaded == block)
        return;
    // Flushing first puts the block's bytes in the file. The position is set back to m_written
    // afterwards, so later flushes append.
    flush();
    const qint64 from = m_blockStart[size_t(block)];
    const qint64 to = size_t(block + 1) < m_blockStart.size() ? m_blockStart[size_t(block + 1)] : m_written;
    if (!m_file->seek(from))
        throw platform::Exception(QStringLiteral("Cannot read the report's rows back from a temporary file in %1").arg(m_spoolDir));
    const QByteArray bytes = m_file->read(to - from);
    m_file->seek(m_written);
    if (bytes.size() != to - from)
        throw platform::Exception(QStringLiteral("Cannot read the report's rows back from a temporary file in %1").arg(m_spoolDir));
    const int n = m_query.fieldCount();
    // The last block may be partial: with 150 rows read, block 2 holds min(64, 150 − 128) = 22
    // rows.
    const qint64 rows = std::min(kBlockRows, m_read - block * kBlockRows);
    m_block.assign(size_t(rows), Row(size_t(n)));
    const char *p = bytes.constData();
    for (qint64 r = 0; r < rows; ++r) {
        Row &row = m_block[size_t(r)];
        for (int c = 0; c < n; ++c) {
            const char tag = *p++;
            switch (tag) {
            case TNull: break;
            case TInt: row[size_t(c)] = report::Value::fromInt(take<qint64>(p)); break;
            case TFloat: row[size_t(c)] = report::Value::fromFloat(take<double>(p)); break;
            case TDate: row[size_t(c)] = report::Value::fromDateTime(take<double>(p)); break;
            case TText: {
                const quint32 len = take<quint32>(p);
                QString s(qsizetype(len), Qt::Uninitialized);
                std::memcpy(s.data(), p, len * sizeof(char16_t));
                p += len * sizeof(char16_t);
                row[size_t(c)] = report::Value::fromText(std::move(s));
                break;
            }
            // Never met at r = 0, because a block's first row is written in full.
            case TSame: row[size_t(c)] = m_block[size_t(r - 1)][size_t(c)]; break;
            }
        }
    }
    m_loaded = block;
}

bool QueryRowSource::seek(qint64 row)
{
    if (m_seek != Seek::Spool || !ensureSpool())
        return false;
    // Pulls until the row is spooled or the query ends. m_pos stops one before, so next() yields
    // the row. Example: seek(10) with only 7 rows leaves m_pos at 6, and next() returns false.
    row = std::max<qint64>(row, 0);
    while (m_read < row && pull()) {
    }
    m_pos = std::min(row, m_read) - 1;
    m_cur = nullptr;
    return true;
}

bool QueryRowSource::next()
{
    // Three cases: a row already spooled is decoded from its block; the row just past the spool is
    // pulled and served from m_live without reading the file back; otherwise the end is reached
    // and m_pos stays at m_read.
    if (m_seek == Seek::Spool && ensureSpool()) {
        if (m_pos + 1 < m_read) {
            ++m_pos;
            loadBlock(m_pos / kBlockRows);
            m_cur = &m_block[size_t(m_pos % kBlockRows)];
            return true;
        }
        m_cur = nullptr;
        if (m_pos + 1 == m_read && pull()) {
            ++m_pos;
            m_cur = &m_live;
            return true;
        }
        m_pos = m_read;
        return false;
    }
    if (!m_query.active())
        return false;
    if (!m_started) {
        m_started = true;
        return !m_query.eof();
    }
    m_query.next();
    return !m_query.eof();
}

report::Value QueryRowSource::toReportValue(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Integer: return report::Value::fromInt(v.asInteger());
    case db::FieldType::Float: return report::Value::fromFloat(v.asFloat());
    case db::FieldType::DateTime: return report::Value::fromDateTime(v.asDateTime());
    case db::FieldType::String: return report::Value::fromText(v.asString());
    // Any other field type becomes the default-constructed report::Value.
    default: return {};
    }
}

report::Value QueryRowSource::value(int col) const
{
    if (m_seek == Seek::Spool && !m_spoolFailed) {
        // With no current row, or a column out of range, the default-constructed value is
        // returned; without a spool the field is read live.
        if (!m_cur || col < 0 || size_t(col) >= m_cur->size())
            return {};
        return (*m_cur)[size_t(col)];
    }
    return toReportValue(m_query.fields(col).value());
}

qint64 QueryRowSource::spoolBytes() const
{
    // Includes bytes still buffered, not yet written to the file.
    return m_written + m_out.size();
}

} // namespace forms
