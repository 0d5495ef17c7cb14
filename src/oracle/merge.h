#pragma once
// MERGE INTO target USING source ON (condition) WHEN MATCHED THEN UPDATE ...
// WHEN NOT MATCHED THEN INSERT ..., written as statements each backend runs.
#include "oracle/outer_join.h"
#include "oracle/types.h"
#include <QString>

namespace oracle {

// sql itself when it is no MERGE. For the embedded database a block of
// statements run whole or not at all: a check that no target row matches two
// source rows (ORA-30926), the rows DELETE WHERE takes noted, the UPDATE ...
// FROM of the others, the INSERT ... SELECT of the unmatched source rows, the
// DELETE of the noted rows (the rows affected are the merged rows, as
// Oracle's). For the server its own MERGE, with DELETE WHERE as a first WHEN
// MATCHED ... THEN DELETE arm. Throws RewriteRefusal where Oracle refuses the
// statement.
QString rewriteMerge(const QString &sql, Target target);

} // namespace oracle
