#pragma once
// The Oracle-dialect translator behind translateOracle(), with what the
// backend needs beyond the text.
#include "db/value.h"
#include <QString>
#include <vector>

namespace db::sqlite {

// Parameter slots the translation uses for the statement's clock and user:
// SYSDATE and USER are bound once per execution, so they are constant within a
// statement (as Oracle's are) and the planner can use indexes against them.
constexpr int kSysdateSlot = 30001;
constexpr int kUserSlot = 30002;

struct Translation {
    QString sql;             // SQLite statements, separated by ";\n"
    int statementCount = 0;  // more than one only for an anonymous block
    bool block = false;      // from BEGIN ... END
    // Types of the result columns of a single SELECT that SQLite cannot type
    // (SYSDATE, TO_DATE(...), TRUNC(SYSDATE) as a whole column); Unknown elsewhere.
    std::vector<FieldType> columnHints;
};

Translation translate(const QString &oracleSql);

// True when name (upper-cased, dotted) was registered as stored code.
bool isStoredName(const QString &dottedUpper);

// The statement with any role password replaced by "***", for error texts.
QString redactSecrets(const QString &sql);

} // namespace db::sqlite
