#pragma once
// The checks Oracle makes on a query's text before it runs that the databases
// behind the dialect skip or make otherwise: a grouped select list's columns
// (ORA-00937, ORA-00979) and the types of a set operation's columns
// (ORA-01790). Run once per statement, on its tokens.
#include "oracle/types.h"
#include <QString>
#include <functional>
#include <vector>

namespace oracle {

// Oracle's error text for the query at tokens [b, e) of sql (pair maps '(' to
// its ')' and CASE to its END), or empty; detail receives what was refused.
// isKeyword tells the dialect's reserved words (upper case).
QString queryCheckError(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, int b, int e,
                        const SchemaLookup &schema, const std::function<bool(const QString &)> &isKeyword,
                        QString *detail = nullptr);

} // namespace oracle
