#pragma once
// Hierarchical queries (START WITH ... CONNECT BY ...) over one table,
// rewritten to a recursive WITH query before the statement is translated.
#include "oracle/outer_join.h"
#include "oracle/types.h"
#include <QString>

namespace oracle {

// sql with a top-level query of the form
//   SELECT list FROM table [alias] [WHERE filter]
//   [START WITH condition] CONNECT BY [NOCYCLE] condition
//   [GROUP BY ...] [HAVING ...] [ORDER [SIBLINGS] BY ...]
// written as a recursive WITH query with Oracle's meaning: the START WITH
// rows (all rows without it) are the roots, PRIOR names the parent row's
// column, LEVEL is the depth from 1, the rows come depth first (siblings in
// the ORDER SIBLINGS BY order), WHERE filters after the hierarchy is built, a
// row that is its own ancestor is ORA-01436 (left out under NOCYCLE). sql
// itself when it has no CONNECT BY. Other forms throw RewriteRefusal
// (ORA-03001 naming what is not taken). The walk calls ORA_CONNECT_CHECK
// (oracle/sqlite/functions.cpp) to fail a loop and a hierarchy without end.
// For the server (Target::Postgres) the walk is WITH RECURSIVE and carries the
// path of sibling ranks (ORA_ORDER) that the query reads it sorted by, the row
// places (ctid) for loops, and ORA_CONNECT_CHECK of the compatibility schema.
QString rewriteConnectBy(const QString &sql, const SchemaLookup &schema, Target target = Target::Sqlite);

} // namespace oracle
