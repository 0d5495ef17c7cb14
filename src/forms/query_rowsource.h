#pragma once
// The report engine's row source over an open db::Query. Reports read forward
// once; rewinding a unidirectional query that has moved on opens it again.
// The query is not owned and must stay open while the document produces pages.
//
// A seekable source (for a preview, which drops pages over its memory budget
// and lays them out again) copies every row it reads to a temporary file and
// reads rows already read back from there: a seek costs one block of rows,
// not a new run of the statement, and gives the very rows of the first read
// whatever the statement's order does with ties.
#include "db/query.h"
#include "report/rowsource.h"

#include <QTemporaryFile>
#include <memory>
#include <vector>

namespace forms {

// Back to the first row of an open query; a forward-only query that has
// moved on is opened again (it cannot go back).
void rewindQuery(db::Query &query);

class QueryRowSource : public report::RowSource {
public:
    enum class Seek { No, Spool };
    // The spool goes to spoolDir, the system's temporary directory when empty.
    explicit QueryRowSource(db::Query &query, Seek seek = Seek::No, QString spoolDir = {});
    ~QueryRowSource() override;

    int columnCount() const override { return m_query.fieldCount(); }
    QString columnName(int col) const override;
    void rewind() override;
    bool next() override;
    report::Value value(int col) const override;
    // Only a spooling source seeks; false when its file cannot be made.
    bool seek(qint64 row) override;

    // Bytes of the spool file so far (0 without one).
    qint64 spoolBytes() const;

    static report::Value toReportValue(const db::Value &v);

private:
    using Row = std::vector<report::Value>;
    bool pull();                 // one more row from the query into the spool
    void flush();
    void loadBlock(qint64 block);
    bool ensureSpool();

    db::Query &m_query;
    bool m_started = false;
    // Spool: rows [0, m_read) are in the file, blocks of kBlockRows rows,
    // each starting with whole values (later rows may refer to the row above).
    Seek m_seek;
    QString m_spoolDir;
    bool m_spoolFailed = false;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_out;            // rows not yet written
    qint64 m_written = 0;        // bytes in the file
    std::vector<qint64> m_blockStart; // file offset of each block
    Row m_last;                  // the row last appended
    qint64 m_read = 0;           // rows taken from the query
    qint64 m_pos = -1;           // the current row
    qint64 m_loaded = -1;        // block held in m_block
    std::vector<Row> m_block;
    Row m_live;                  // the row last taken from the query
    const Row *m_cur = nullptr;  // the current row (m_live or in m_block)
};

} // namespace forms
