#pragma once
// The host database on a PostgreSQL server: internal pieces of hostdb.
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace hostdb::detail {

// A table, index or row statement of schema_ddl.cpp in the server's types:
// DATE timestamp(0), NUMBER(p[,s]) numeric(p[,s]), VARCHAR2 varchar, BLOB
// bytea, INTEGER PRIMARY KEY a bigint identity key (numbered as SQLite's
// rowid is when a row gives none).
QString serverStatement(const QString &embedded);

// The stored code's functions; cryptoSchema is pgcrypto's schema, quoted.
QString serverStoredCode(const QString &cryptoSchema);


} // namespace hostdb::detail
