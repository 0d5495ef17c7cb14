#pragma once
// ROLLUP, CUBE and GROUPING SETS for a database that groups one way only.
#include "oracle/outer_join.h"
#include <QString>

namespace oracle {

// sql with every query block whose GROUP BY holds ROLLUP(...), CUBE(...) or
// GROUPING SETS (...) written as the UNION ALL of one grouped query per
// grouping set, read through an inline view: in each, the grouping columns
// that set leaves out are NULL and GROUPING(column) is 1 for them, 0 for the
// others (a NULL of the data keeps GROUPING 0); the empty set () is the grand
// total, one row even over no rows. The block's ORDER BY sorts the union (by
// select item, position, alias, grouping column or GROUPING(...)). sql itself
// when it has none. Throws RewriteRefusal (ORA-03001) for a block it cannot
// write so: a compound one, a select list with *, an ORDER BY key of other
// expressions, more than 256 grouping sets (CUBE of more than 8).
QString rewriteGroupingSets(const QString &sql);

} // namespace oracle
