#pragma once
// The embedded backend: a host database directory of SQLite files, one per
// schema (SCHEMA.sqlite attached under the schema's name), speaking the Oracle
// dialect through a translator.
#include "db/connection.h"
#include <functional>

struct sqlite3;

namespace db::sqlite {

// Code run on every SQLite connection the engine opens, before it is handed
// out (the host database's stored code registers its functions here).
// hostDir is the host database directory; params the connection's parameter list.
using ConnectionInitializer = std::function<void(sqlite3 *db, const QString &hostDir, const QStringList &params)>;
void addConnectionInitializer(ConnectionInitializer init);

// Dotted names of stored code (procedures and functions such as
// ORVEX.PKG_ORVEX.GET_EMPRESA) that the translator turns into calls of the SQLite
// function of the same name with the dots replaced by "__", with "()" added
// where the statement calls it without parentheses. Case-insensitive.
void registerStoredName(const QString &dottedName);

// The database server's clock (SYSDATE). Tests set a fixed or failing clock;
// an empty function restores the real local clock.
void setServerClock(std::function<platform::TDateTime()> clock);

// Opens the host database in directory dir. Throws EDatabaseError when the
// directory does not exist or holds no host database.
std::unique_ptr<Connection> open(const QString &dir, const QStringList &params = {});

// The raw SQLite handle behind a connection of this backend (nullptr for others).
sqlite3 *nativeHandle(Connection *c);

// Oracle-dialect text (with ?N parameter marks) to SQLite text.
QString translateOracle(const QString &sql);

} // namespace db::sqlite
