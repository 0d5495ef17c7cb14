#pragma once
// What a session owns, whichever backend holds it: the tables whose rows
// belong to the connection that wrote them.
#include <QSet>
#include <QString>

namespace db {

// A table whose rows belong to the session that wrote them, as Oracle's
// session tables (global temporary tables) do: SCHEMA.TABLE. A connection
// initializer makes the table in the connection's temp schema under its own
// name (CREATE TEMP TABLE TABLE ...); on such a connection SCHEMA.TABLE then
// names that private copy: other connections never see its rows, and they go
// with the connection. Case-insensitive. Thread-safe.
void registerSessionTable(const QString &dottedName);
// The names registered so far (upper case).
QSet<QString> registeredSessionTables();

} // namespace db
