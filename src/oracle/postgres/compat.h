#pragma once
// What a PostgreSQL host database needs on the server for the Oracle dialect's
// rendering there: the schema orvex_ora with DUAL, ORA_USER(), the ORA_*
// functions of Oracle's meaning (TO_CHAR/TO_DATE/TO_NUMBER with masks and the
// session's NLS settings, the text of a bound value in ||, TRUNC/ROUND of
// dates, SUBSTR, INSTR, ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN, NEXT_DAY,
// LPAD/RPAD, LENGTH, the CONNECT BY step check) and Oracle's date arithmetic
// as operators: DATE - DATE in days, DATE +/- a number of days.
//
// The backend puts orvex_ora before pg_catalog in every connection's
// search_path when the schema exists, so these operators take precedence over
// the server's own for timestamps; it also makes the connection's
// pg_temp.nls_session_parameters (ALTER SESSION SET NLS_...).
#include <QString>

namespace oracle::postgres {

// The script that creates or updates the schema; it may run again on a
// database that has it (every object is created or replaced). Run it as one
// simple query (several statements) by a user allowed to create schemas.
const QString &compatibilityScript();

// The schema's name.
inline constexpr const char *kCompatSchema = "orvex_ora";

} // namespace oracle::postgres
