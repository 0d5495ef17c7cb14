#pragma once
// The engine's connection handle and the backend interface. A host opens a
// Connection and hands its pointer (the opaque engine handle) to the module;
// whoever opened a connection closes it (deletes it).
#include "db/value.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

// Forward-only rows of one executed statement.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    // Type the backend knows for the column (declared type of a table column),
    // Unknown for expressions; a query's declared field types decide then.
    virtual FieldType columnType(int i) const = 0;
    // Moves to the next row; false when there is none. The first call moves to the first row.
    virtual bool next() = 0;
    virtual Value value(int i) const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement. Parameters are marked ?1, ?2, ... in sqlText, each number
    // standing for params[n-1] wherever it occurs. Throws platform::EDatabaseError.
    virtual std::unique_ptr<Cursor> execute(const QString &sqlText, const std::vector<Value> &params) = 0;
    // The same, for rows the caller reads forward and to the end at once (a
    // report, an export): a backend may take them in bulk.
    virtual std::unique_ptr<Cursor> executeReadThrough(const QString &sqlText, const std::vector<Value> &params)
    {
        return execute(sqlText, params);
    }
    virtual QString backendName() const = 0;
    // Rows changed by the last DML statement.
    virtual qint64 rowsAffected() const = 0;
};

using EngineHandle = Connection *;

// Opens a connection from a parameter list ("NAME=VALUE" lines, as a Database
// keeps them). The embedded backend reads "SERVER NAME" as the host database
// directory. Throws platform::EDatabaseError.
std::unique_ptr<Connection> connect(const QString &driverName, const QStringList &params);

// What a "SERVER NAME" names, for a program that must know before it
// connects (whether there is a directory to look for or create): a database
// server's address or else an embedded host database directory. Each backend
// answers for the addresses it takes.
enum class TargetKind { Directory, Server };
struct TargetDescription {
    TargetKind kind = TargetKind::Directory;
    QString shown; // the name for messages, any password in it masked
};
TargetDescription describeTarget(const QString &serverName);
// describeTarget(serverName).kind == TargetKind::Server.
bool isServerAddress(const QString &serverName);

// Value of NAME in a "NAME=VALUE" list (name before the first '='), case-insensitive;
// null QString when absent.
QString paramValue(const QStringList &params, const QString &name);

} // namespace db
