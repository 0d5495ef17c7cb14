// The Oracle built-ins registered as SQLite functions.
#include "oracle/sqlite/builtins.h"
#include "oracle/sqlite/checks.h"
#include "oracle/decimal.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace oracle {

// Registers every built-in on the connection in a fixed order: the fixed-arity table, the regular
// expression families, decimal arithmetic, the MERGE marks, the checks, then LISTAGG. It returns
// the first code other than SQLITE_OK and registers nothing after that failure; whatever came
// earlier stays registered on the connection.
int registerOracleFunctions(sqlite3 *db)
{
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    // One registration: the SQL name, its argument count (-1 for any count) and the callback. A
    // name listed with several counts gets one registration per count, and the engine picks the
    // right one by the call's count.
    struct Def {
        const char *name;
        int argc;
        Fn fn;
    };
    // A count not listed here, such as ORA_SUBSTR with four arguments, finds no function, so the
    // engine reports a wrong number of arguments.
    static const Def defs[] = {
        {"ORA_CONCAT", -1, oraConcat},   {"ORA_DIVISOR", 1, oraDivisor},  {"ORA_TRUNC", 1, oraTrunc},
        {"ORA_TRUNC", 2, oraTrunc},      {"ORA_ROUND", 1, oraRound},      {"ORA_ROUND", 2, oraRound},
        {"ORA_TO_CHAR", 1, oraToChar},   {"ORA_TO_CHAR", 2, oraToChar},   {"ORA_TO_CHAR", 3, oraToChar},
        {"ORA_TO_DATE", 1, oraToDate},   {"ORA_TO_DATE", 2, oraToDate},   {"ORA_TO_DATE", 3, oraToDate},
        {"ORA_TO_NUMBER", 1, oraToNumber}, {"ORA_TO_NUMBER", 2, oraToNumber}, {"ORA_TO_NUMBER", 3, oraToNumber},
        {"ORA_SUBSTR", 2, oraSubstr},    {"ORA_SUBSTR", 3, oraSubstr},    {"ORA_UPPER", 1, oraUpper},
        {"ORA_LOWER", 1, oraLower},      {"ORA_INITCAP", 1, oraInitcap},  {"ORA_LENGTH", 1, oraLength},
        {"ORA_MOD", 2, oraMod},          {"ORA_INSTR", 2, oraInstr},      {"ORA_INSTR", 3, oraInstr},
        {"ORA_INSTR", 4, oraInstr},      {"ORA_LPAD", 2, oraLpad},        {"ORA_LPAD", 3, oraLpad},
        {"ORA_RPAD", 2, oraRpad},        {"ORA_RPAD", 3, oraRpad},        {"ORA_ADD_MONTHS", 2, oraAddMonths},
        {"ORA_LAST_DAY", 1, oraLastDay}, {"ORA_CEIL", 1, oraCeil},        {"ORA_FLOOR", 1, oraFloor},
        {"ORA_NUMBER_TEXT", 2, oraNumberText}, {"ORA_PARAM_TEXT", 4, oraParamText}, {"ORA_TO_DATE_NLS", 2, oraToDateNls},
        {"ORA_TO_NUMBER_NLS", 2, oraToNumberNls}, {"ORA_GREATEST", -1, oraGreatest}, {"ORA_LEAST", -1, oraLeast},
        {"ORA_MONTHS_BETWEEN", 2, oraMonthsBetween}, {"ORA_NEXT_DAY", 2, oraNextDay}, {"ORA_EXTRACT", 2, oraExtract},
        {"ORA_CONNECT_CHECK", 2, oraConnectCheck}, {"ORA_REPLACE", 2, oraReplace},  {"ORA_REPLACE", 3, oraReplace},  {"ORA_TRANSLATE", 3, oraTranslate},
        {"ORA_DECODE", -1, oraDecode},
        {"ORA_TRIM", 3, oraTrim},        {"ORA_TRIM", 4, oraTrim},        {"ORA_ASCII", 1, oraAscii},
        {"ORA_CHR", 1, oraChr},          {"ORA_DB_NAME", 0, oraDbName},   {"ORA_ADD_YM", 2, oraAddYm},
        {"ORA_MERGE_STABLE", 1, oraMergeStable},
        {"ORA_REGEXP_LIKE", 2, oraRegexpLike},     {"ORA_REGEXP_LIKE", 3, oraRegexpLike},
        {"ORA_REGEXP_COUNT", 2, oraRegexpCount},   {"ORA_REGEXP_COUNT", 3, oraRegexpCount},
        {"ORA_REGEXP_COUNT", 4, oraRegexpCount},
    };
    for (const Def &d : defs) {
        // SQLITE_DETERMINISTIC lets the engine treat a call with constant arguments as constant
        // within a statement. SQLITE_INNOCUOUS marks the function as usable where the connection
        // restricts functions in schema code. There is no user data and no destructor.
        const int rc = sqlite3_create_function_v2(db, d.name, d.argc,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  d.fn, nullptr, nullptr, nullptr);
        // Stops at the first refused registration and passes on its code.
        if (rc != SQLITE_OK)
            return rc;
    }
    // The regular expression functions with each count of trailing arguments
    // Oracle takes (more is ORA-00909).
    const struct {
        const char *name;
        // The highest argument count; the loop below registers every count from 2 up to this one.
        // For example, ORA_REGEXP_INSTR with 7 gives six registrations, for 2 through 7 arguments.
        int most;
        Fn fn;
    } regexps[] = {{"ORA_REGEXP_SUBSTR", 6, oraRegexpSubstr}, {"ORA_REGEXP_INSTR", 7, oraRegexpInstr},
                   {"ORA_REGEXP_REPLACE", 6, oraRegexpReplace}};
    for (const auto &r : regexps)
        for (int n = 2; n <= r.most; ++n) {
            const int rc = sqlite3_create_function_v2(db, r.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                      nullptr, r.fn, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
    // The decimal arithmetic functions come next, and their failure code is passed on unchanged.
    if (const int rc = registerDecimalArithmetic(db); rc != SQLITE_OK)
        return rc;
    // A MERGE's note of rows changes between its statements: no constant.
    if (const int rc = sqlite3_create_function_v2(db, "ORA_MERGE_MARK", 1, SQLITE_UTF8, nullptr, nullptr, oraMergeMarkStep,
                                                  oraMergeMarkFinal, nullptr);
        rc != SQLITE_OK)
        return rc;
    // Like ORA_MERGE_MARK, this is registered without SQLITE_DETERMINISTIC. The engine therefore
    // calls it again for each row instead of reusing an earlier result.
    if (const int rc = sqlite3_create_function_v2(db, "ORA_MERGE_MARKED", 1, SQLITE_UTF8, nullptr, oraMergeMarked, nullptr,
                                                  nullptr, nullptr);
        rc != SQLITE_OK)
        return rc;
    // Registers the write-check functions declared in checks.h before the last registration,
    // ORA_LISTAGG.
    if (const int rc = registerCheckFunctions(db); rc != SQLITE_OK)
        return rc;
    // The value, the separator, then a key and its direction per sort key.
    return sqlite3_create_function_v2(db, "ORA_LISTAGG", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                      listAggStep, listAggFinal, nullptr);
}

} // namespace oracle
