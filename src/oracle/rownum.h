#pragma once
// ROWNUM conditions of grouped, sorted, DISTINCT or compound query blocks,
// given an inline view to cut before the statement is translated.
#include <QString>

namespace oracle {

// sql with each query block of the form
//   SELECT ... FROM item WHERE conditions AND ROWNUM <= n ... GROUP BY / ORDER BY / UNION ...
// (or DISTINCT, or an aggregate in its select list) written as
//   SELECT ... FROM (SELECT * FROM item WHERE conditions AND ROWNUM <= n) alias ...
// Oracle numbers the rows as they pass the WHERE, before grouping, DISTINCT,
// sorting and the set operation; the inner query is then a plain one, whose
// ROWNUM condition the translator makes a LIMIT. Blocks over more than one
// table are left alone (the translator refuses them); sql itself when it has
// none of these.
QString rewriteRownum(const QString &sql);

} // namespace oracle
