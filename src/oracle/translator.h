#pragma once
// The Oracle-dialect translator behind translateOracle(), with what the
// backend needs beyond the text.
#include "oracle/types.h"
#include "db/value.h"
#include <QSet>
#include <QStringList>
#include <QString>
#include <optional>
#include <vector>

namespace oracle {

// Parameter slots the translation uses for the statement's clock and user:
// SYSDATE and USER are bound once per execution, so they are constant within a
// statement (as Oracle's are) and the planner can use indexes against them.
constexpr int kSysdateSlot = 30001;
constexpr int kUserSlot = 30002;
// The session's formats (NLS_SESSION_PARAMETERS) a statement reads, bound by
// the embedded backend once per execution as Oracle reads them once per
// statement: an expression over them, binds and literals alone is then a
// constant the engine evaluates once, not on every row.
constexpr int kNlsNumericCharactersSlot = 30003;
constexpr int kNlsDateFormatSlot = 30004;
// kParamDateSlot + N tells whether parameter N (up to kMaxParamDateSlots) is
// bound as a date, where the statement writes it as text (a || operand):
// dates are bound as day numbers, which only the bound type tells apart.
constexpr int kParamDateSlot = 31000;
constexpr int kMaxParamDateSlots = 1000;

struct Translation {
    QString sql;             // the statements, separated by ";\n"
    QStringList statements;  // the same one by one (a block's in order)
    int statementCount = 0;  // more than one only for an anonymous block
    bool block = false;      // from BEGIN ... END
    // Oracle's types of the result columns of a single query, inferred over
    // the statement (Unknown where it cannot tell); the database's declared
    // type of a plain column comes first.
    std::vector<db::FieldType> columnHints;
    // For each result column of a single query, the name Oracle gives it when
    // it is an unaliased expression (empty for the others).
    std::vector<QString> resultNames;
    bool query = false; // a SELECT or WITH: it changes no table
    int highestParam = 0; // the highest N of the ?N marks the statement writes
    // The tables an INSERT or UPDATE writes (schema, table; names as the
    // database holds them, the schema empty when the statement names none),
    // and whether the statement is a CREATE, ALTER or DROP.
    std::vector<std::pair<QString, QString>> writeTables;
    bool changesSchema = false;
    // SET ROLE on the server: the backend passes role and password as bound
    // values, never in a statement's text (a server may log its statements).
    // The password is the literal written, or bound parameter passwordParam
    // (?N, 0: none); hasPassword is false for a SET ROLE without one.
    struct RoleChange {
        QString role;
        QString password;
        int passwordParam = 0;
        bool hasPassword = false;
    };
    std::optional<RoleChange> roleChange;
};

// Dotted upper-case names (SCHEMA.TABLE) of the session tables a connection
// holds privately: the translation names their copy in its temp schema.
using SessionTables = QSet<QString>;

// Throws EDatabaseError (ORA-00907, ORA-00036) for an unclosed parenthesis
// and for nesting deeper than the walk takes.
// schema gives the declared columns of the statement's tables for the types
// of computed columns (none: only literals, functions and operators type them).
// Throws ORA-01722 for a NUMBER compared with text that is no number.
//
// For Target::Postgres the text is PostgreSQL's: unquoted names stay unquoted
// (the server folds them to lower case, as its tables are made), a quoted name
// in upper case is lowered, session tables are pg_temp's, and the functions
// and operators it needs beyond the server's own live in the compatibility
// schema (see postgres_compat.h). ?N marks are left for the backend.
Translation translate(const QString &oracleSql, const SessionTables *sessionTables = nullptr,
                      const SchemaLookup &schema = {}, Target target = Target::Sqlite);

// Dotted names of stored code (procedures and functions such as
// ORVEX.PKG_ORVEX.GET_EMPRESA) that the translator turns into calls, with "()"
// added where the statement calls it without parentheses (on the embedded
// backend a function of the same name with the dots replaced by "__").
// Case-insensitive. Thread-safe.
void registerStoredName(const QString &dottedName);

// True when name (upper-cased, dotted) was registered as stored code.
bool isStoredName(const QString &dottedUpper);

// The statement with any role password replaced by "***", for error texts;
// found on the tokens, whatever comments or blanks stand between the words.
QString redactSecrets(const QString &sql);

// text (a database message about sql) with the role passwords of sql replaced.
QString scrubSecrets(const QString &text, const QString &sql);

} // namespace oracle
