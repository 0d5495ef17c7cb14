#pragma once
// The Oracle-dialect translator behind translateOracle(), with what the
// backend needs beyond the text.
#include "db/value.h"
#include <QSet>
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

// Dotted upper-case names (SCHEMA.TABLE) of the session tables a connection
// holds privately: the translation names their copy in its temp schema.
using SessionTables = QSet<QString>;

// Throws EDatabaseError (ORA-00907, ORA-00036) for an unclosed parenthesis
// and for nesting deeper than the walk takes.
Translation translate(const QString &oracleSql, const SessionTables *sessionTables = nullptr);

// True when name (upper-cased, dotted) was registered as stored code.
bool isStoredName(const QString &dottedUpper);

// The statement with any role password replaced by "***", for error texts;
// found on the tokens, whatever comments or blanks stand between the words.
QString redactSecrets(const QString &sql);

// text (a database message about sql) with the role passwords of sql replaced.
QString scrubSecrets(const QString &text, const QString &sql);

} // namespace db::sqlite
