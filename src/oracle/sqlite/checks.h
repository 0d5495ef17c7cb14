#pragma once
// The checks and the sequences of the embedded backend as SQLite functions
// (see checks.cpp).
struct sqlite3;

namespace oracle {

int registerCheckFunctions(sqlite3 *db);

} // namespace oracle
