#pragma once
// Oracle types of a SELECT's result columns, inferred from the statement's
// tokens: column types from the schema's declarations, function signatures and
// operators (date +/- number is a date, date - date a number), through inline
// views, WITH queries, scalar subqueries and set operations. Also the name
// Oracle gives an unaliased expression column (its text, upper-cased, blanks
// dropped), so a result never carries a name from our translation.
#include "oracle/tokenizer.h"
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace oracle {

enum class OraType { Unknown, Number, Text, Date };

// The database a translation is rendered for. Both share the tokenizer, the
// rewriters and the walk; they differ in how a construct is spelled.
enum class Target { Sqlite, Postgres };

// A table's columns in their declared order: upper-case name and type.
using TableColumns = std::vector<std::pair<QString, OraType>>;

// The columns of SCHEMA.TABLE (schema empty when the statement names none);
// nullptr when there is no such table or view. Names arrive upper-cased
// unless quoted in the statement.
using SchemaLookup = std::function<const TableColumns *(const QString &schema, const QString &table)>;

struct ResultColumn {
    OraType type = OraType::Unknown;
    // The name Oracle gives an unaliased expression; empty when the column
    // has an alias or is a plain column (the database names those alike).
    QString oracleName;
    int end = -1; // token index right after the item's text (',' or FROM)
};

struct Inferred {
    // The result columns of the statement's top-level SELECT (none when it
    // is no query).
    std::vector<ResultColumn> columns;
    // A comparison of a NUMBER column (or a number) with text that is no
    // number, in a query's WHERE or HAVING: Oracle converts the text and
    // fails (ORA-01722). The text, or empty.
    QString textComparedAsNumber;
    // A quoted name (as written, quotes included) that matches a column of
    // the query's tables only in another case: Oracle's quoted names are
    // case sensitive (ORA-00904). Empty when none.
    QString quotedNameInOtherCase;
    // Where the session's formats convert implicitly: the first token of a ||
    // operand and the '(' of a TO_CHAR without a mask, with the type converted
    // (Date or Number).
    std::map<int, OraType> implicitText;
    // Text literals (token indexes) compared with a DATE column in a WHERE or
    // HAVING: Oracle reads them as dates in the session's format.
    std::set<int> textComparedAsDate;
};

// Tokens [b, e) of sql; pair maps '(' to its ')' and CASE to its END.
Inferred inferQuery(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, int b, int e,
                    const SchemaLookup &schema);

// The result types of a view's columns from its stored CREATE VIEW text (in
// either dialect: the translated functions are known by their Oracle names).
std::vector<OraType> inferViewColumns(const QString &createView, const SchemaLookup &schema);

} // namespace oracle
