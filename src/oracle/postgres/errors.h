#pragma once
// Oracle's code and text for an error of the PostgreSQL server, from the
// fields the server sends with it (no client library needed here).
#include <QString>

namespace oracle::postgres {

struct ServerError {
    QString sqlstate;   // five characters, e.g. 23505
    QString primary;    // the server's primary message
    QString schema, table, column, constraint; // where the server names them
    int position = 0;   // 1-based character of the statement it points at, 0: none
    QString statement;  // the statement as the caller wrote it (empty: unknown)
};

// "ORA-NNNNN: text" where Oracle has a code for the fault, empty otherwise
// (and for a message stored code raised in Oracle's words already).
QString errorText(const ServerError &e);

} // namespace oracle::postgres
