#pragma once
// Where the demo data goes: one generator writes its rows, table by table, to
// a sink; the embedded database takes them as SQLite statements, a server as
// COPY. Internal to hostdb.
#include "hostdb/hostdb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hostdb::detail {

// The rows of one table, cell by cell in the order of its columns.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void null() = 0;
    virtual void integer(qint64 v) = 0;
    virtual void real(double v) = 0;
    virtual void date(double days) = 0; // days since 1899-12-30
    virtual void text(const QString &v) = 0;
    virtual void blob(const QByteArray &v) = 0;
    virtual void endRow() = 0;
};

class DataSink {
public:
    virtual ~DataSink() = default;
    // The writer for SCHEMA.TABLE (columns), valid until the next table() or
    // finish(). bulk: a large table, loaded as fast as the target allows.
    virtual RowWriter &table(const QString &schema, const QString &table, const QStringList &columns, bool bulk) = 0;
    // Everything written is kept (the current table closed, transactions committed).
    virtual void finish() = 0;
};

// Throws when opts cannot make demo data (negative labels, no valid day).
void checkOptions(const Options &opts);

// The demo data of opts into sink, counted in st (companies ... labelsInStock).
void generateRows(DataSink &sink, const Options &opts, GenerateStats &st);

} // namespace hostdb::detail
