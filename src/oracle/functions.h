#pragma once
// SQLite functions that give the Oracle built-ins their Oracle meaning, and
// the text rules they share. DATE values are REAL days since 1899-12-30 with
// the time of day as the fraction (platform::TDateTime); Oracle DATEs carry
// whole seconds.
#include <QString>
#include <string>

struct sqlite3;

namespace oracle {

// Registers ORA_CONCAT, ORA_DIVISOR, ORA_TRUNC, ORA_ROUND, ORA_TO_CHAR,
// ORA_TO_DATE, ORA_TO_NUMBER, ORA_SUBSTR, ORA_UPPER, ORA_LOWER, ORA_INITCAP,
// ORA_LENGTH, ORA_MOD, ORA_INSTR, ORA_LPAD, ORA_RPAD, ORA_ADD_MONTHS,
// ORA_LAST_DAY, ORA_CEIL, ORA_FLOOR on db. All are deterministic.
// Returns an SQLite result code.
int registerOracleFunctions(sqlite3 *db);
// The most bytes a VARCHAR2 value holds in SQL: longer results of || and
// LISTAGG fail (ORA-01489), LPAD and RPAD are cut to it.
inline constexpr int kMaxSqlText = 4000;
// Whether days (since 1899-12-30) is a date inside Oracle's years, -4713 to 9999.
bool oracleDateInRange(double days);

// A number as Oracle writes it in text: 7 -> "7", 2.5 -> "2.5", 0.5 -> ".5",
// -0.5 -> "-.5" (up to 15 significant digits).
void appendOracleNumber(std::string &out, double v);
QString oracleNumberText(double v);

// Oracle TO_CHAR of a number with a format model ("09", "999G990D00", "FM9.99" ...).
// D and G write the first and second of numericChars (the session's
// NLS_NUMERIC_CHARACTERS); '.' and ',' stand for themselves.
QString formatOracleNumber(double v, const QString &format, const QString &numericChars = QStringLiteral(".,"));
// Oracle TO_CHAR of a date (days) with a format model ("DD/MM/YYYY", "HH24:MI:SS" ...).
QString formatOracleDate(double days, const QString &format);

} // namespace oracle
