#pragma once
// The checks and the sequences of the embedded backend as SQLite functions
// (see checks.cpp).
#include <QString>

struct sqlite3;

namespace oracle {

int registerCheckFunctions(sqlite3 *db);

// Makes the connection check the rows written to schema.table as Oracle does
// (NULL in a key or NOT NULL column, text longer than its VARCHAR2 or CHAR
// column): temporary triggers of the connection, made at its first write to
// the table (the tables exist before any connection) and again after a
// rollback took them. Cheap when they exist; does nothing for a table that is
// none. schema empty: the table as the database finds it.
void guardWrites(sqlite3 *db, const QString &schema, const QString &table);

// Drops those triggers (a table's columns may have changed).
void dropWriteGuards(sqlite3 *db);

} // namespace oracle
