/*
 * Declares the helpers and SQLite callbacks behind the Oracle built-ins. textOf, the arg readers
 * and the result setters convert between SQLite values and Oracle's rules, and the callbacks use
 * them: an arg reader returning false means the caller returns at once, as castNumber does after
 * numberArg. Callbacks with SQLite's (ctx, argc, argv) shape can be registered directly; those
 * with an extra flag or a single value cannot.
 */
#pragma once
// What the built-ins share as SQLite functions: reading arguments as Oracle
// converts them, setting results within Oracle's limits, and the functions
// themselves for the registration table.
#include "oracle/dates.h"
#include "oracle/numbers.h"
#include <sqlite3.h>
#include <QString>
#include <string>

namespace oracle {

// inline constexpr gives every translation unit that includes this header the same single message
// constant, with no definition needed in a source file.
inline constexpr const char *kTooLong = "ORA-01489: result of string concatenation is too long";

// Each thread has its own buffer, so textOf calls on different threads do not overwrite each
// other's text. The pointer from textOf still goes stale at the next call on the same thread.
extern thread_local std::string t_buf;

// Text of a value as Oracle converts it to a string (numbers as Oracle writes
// them); points into the value or into t_buf until the next call.
const char *textOf(sqlite3_value *v, int &len);
void resultNumber(sqlite3_context *ctx, double v);
// Whether any of argv[from, to) is NULL (Oracle's functions then give NULL).
bool anyNull(sqlite3_value **argv, int from, int to);
bool numberOverflow(sqlite3_context *ctx, double v);
// On false the caller returns without setting a result. castNumber relies on this after numberArg
// fails.
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out);
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, double &out);
void resultDate(sqlite3_context *ctx, double days);
int utf8Fit(const char *s, int len, int max);
// len is a byte count, as textOf reports it.
void resultText(sqlite3_context *ctx, const char *s, int len);
void resultQString(sqlite3_context *ctx, const QString &s);
QString qtext(sqlite3_value *v);
// utf8Offset and utf8Length work in characters over UTF-8 bytes. checkRow uses utf8Length when a
// column's limit is negative, meaning a limit counted in characters.
int utf8Offset(const unsigned char *s, int len, qint64 idx);
qint64 utf8Length(const unsigned char *s, int len);

// numbers
void oraDivisor(sqlite3_context *ctx, int, sqlite3_value **argv);
// The trailing bool does not fit SQLite's callback shape, so truncOrRound cannot go in the
// registration table. The same holds for oraCeilFloor, changeCase, padText and greatestOrLeast.
void truncOrRound(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round);
void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRound(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraMod(sqlite3_context *ctx, int, sqlite3_value **argv);
// Takes a single value rather than argc/argv, so it cannot be registered as a callback either.
void oraCeilFloor(sqlite3_context *ctx, sqlite3_value *v, bool ceil);
void oraCeil(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraFloor(sqlite3_context *ctx, int, sqlite3_value **argv);

// dates
void oraAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraLastDay(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraNextDay(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraExtract(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraAddYm(sqlite3_context *ctx, int, sqlite3_value **argv);

// text
void oraConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void changeCase(sqlite3_context *ctx, sqlite3_value *v, bool up);
void oraUpper(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraLower(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraInitcap(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraLength(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void padText(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left);
void oraLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraTranslate(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraAscii(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraChr(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraDbName(sqlite3_context *ctx, int, sqlite3_value **argv);

// MERGE
void oraMergeStable(sqlite3_context *ctx, int, sqlite3_value **argv);
// oraMergeMarkStep and oraMergeMarkFinal have the shapes of a SQLite aggregate's step and final
// callbacks.
void oraMergeMarkStep(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraMergeMarkFinal(sqlite3_context *ctx);
void oraMergeMarked(sqlite3_context *ctx, int, sqlite3_value **argv);

// regular expressions
void oraRegexpLike(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRegexpCount(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRegexpSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRegexpInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraRegexpReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv);

// conversions
void oraToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraNumberText(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraParamText(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraToDateNls(sqlite3_context *ctx, int, sqlite3_value **argv);
void oraToNumberNls(sqlite3_context *ctx, int, sqlite3_value **argv);

// comparison
void greatestOrLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest);
void oraGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void oraLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv);
QVariant sortKey(sqlite3_value *v);
// listAggStep and listAggFinal form a step/final pair with the same aggregate callback shapes.
void listAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void listAggFinal(sqlite3_context *ctx);
bool sameForDecode(sqlite3_value *a, sqlite3_value *b);
void oraDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv);
// Argument counts of 0 or a fixed number are left unnamed here. Registration fixes how many
// arguments argv holds.
void oraConnectCheck(sqlite3_context *ctx, int, sqlite3_value **argv);

} // namespace oracle
