#pragma once
// The (+) outer join of a WHERE clause, rewritten to LEFT JOINs in the FROM
// clause of its query block before the statement is translated.
#include "oracle/types.h"
#include <QString>

namespace oracle {

// What cannot be rewritten with Oracle's meaning: Oracle's error text and,
// for the message only, what was refused.
struct RewriteRefusal {
    QString oracleText;
    QString detail;
};

// sql with every query block whose WHERE holds (+) conditions written with
// LEFT JOIN ... ON instead; sql itself when it has none. A (+) outside a
// WHERE is left for the translator to refuse. Throws RewriteRefusal where
// Oracle refuses the statement (ORA-01416, ORA-01417, ORA-01468, ORA-01719,
// ORA-01799, ORA-25156) and where the rewrite cannot keep its meaning
// (ORA-03001). schema attributes unqualified columns to their tables.
QString rewriteOuterJoins(const QString &sql, const SchemaLookup &schema);

} // namespace oracle
