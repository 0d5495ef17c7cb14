// Number built-ins: division, TRUNC and ROUND (of numbers and dates), MOD,
// CEIL, FLOOR.
#include "oracle/sqlite/builtins.h"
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

// Hands its argument back unchanged for the division to use, or raises ORA-01476 when it is zero;
// a NULL stays NULL, so the quotient is NULL too. Integers and floats are tested through their
// double value, so both 0 and 0.0 fail.
void oraDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (sqlite3_value_double(v) == 0.0) {
            sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
            return;
        }
        sqlite3_result_value(ctx, v);
        return;
    // Any other type (text, blob) is read through numberArg and returned as a double; when
    // numberArg fails, the function returns without setting a result of its own.
    default: {
        double d = 0;
        if (!numberArg(ctx, v, d))
            return;
        if (d == 0.0) {
            sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
            return;
        }
        sqlite3_result_double(ctx, d);
    }
    }
}

void truncOrRound(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A text second argument is either a whole number of places written as text or a date unit;
    // only when it does not parse as an integer is the first argument treated as a date and passed
    // to dateToUnit.
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        double d = 0;
        if (!numberArg(ctx, argv[0], d))
            return;
        const QString unit = qtext(argv[1]);
        bool isNum = false;
        const int places = unit.trimmed().toInt(&isNum);
        if (!isNum) {
            resultNumber(ctx, dateToUnit(d, unit, round));
            return;
        }
        resultNumber(ctx, round ? roundHalfAway(d, places) : truncPlaces(d, places));
        return;
    }
    // An integer has no fraction, so with zero or more places it comes back as it is; negative
    // places, as in ROUND(1234, -2), go on to the numeric path.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_int(argv[1]) >= 0)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double d = 0;
    if (!numberArg(ctx, argv[0], d))
        return;
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    resultNumber(ctx, round ? roundHalfAway(d, places) : truncPlaces(d, places));
}

void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOrRound(ctx, argc, argv, false); }

void oraRound(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOrRound(ctx, argc, argv, true); }

void oraMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(argv, 0, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    // A zero divisor gives the dividend back. Otherwise the remainder takes the dividend's sign:
    // MOD(-7, 3) is -7 - 3 * trunc(-2.33) = -7 + 6 = -1.
    resultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

// CEIL and FLOOR share this path: NULL stays NULL, and anything else is first read as a number.
void oraCeilFloor(sqlite3_context *ctx, sqlite3_value *v, bool ceil)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0;
    if (!numberArg(ctx, v, a))
        return;
    resultNumber(ctx, ceil ? std::ceil(a) : std::floor(a));
}

void oraCeil(sqlite3_context *ctx, int, sqlite3_value **argv) { oraCeilFloor(ctx, argv[0], true); }

void oraFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { oraCeilFloor(ctx, argv[0], false); }

} // namespace oracle
