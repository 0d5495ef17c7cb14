// The server side of the Oracle dialect on PostgreSQL (see compat.h).
//
// Function bodies name the server's own operators as OPERATOR(pg_catalog.x)
// where the schema overrides them, so they never call themselves; SQL bodies
// stay inlinable (no SET clauses) because reports call them once per row.
#include "oracle/postgres/compat.h"

namespace oracle::postgres {

namespace {

// SQL that sets up the orvex_ora schema on the server, kept as one raw string so that its quotes,
// dollar quotes and backslashes (such as '\mEXCEPTION\s+WHEN\M') reach the server unescaped. Each
// statement can run again on a database that already has the schema. Functions use CREATE OR
// REPLACE. Operators are created only after pg_operator shows they are missing, since CREATE
// OPERATOR has no OR REPLACE form. The parallel-safety DO block at the end labels only the
// functions that exist when it runs, so any new function must go above it. Otherwise the function
// keeps the server's default, PARALLEL UNSAFE.
const char kScript[] = R"SQL(
CREATE SCHEMA IF NOT EXISTS orvex_ora;
GRANT USAGE ON SCHEMA orvex_ora TO PUBLIC;

CREATE OR REPLACE VIEW orvex_ora.dual AS SELECT CAST('X' AS varchar(1)) AS dummy;
GRANT SELECT ON orvex_ora.dual TO PUBLIC;

-- USER: the session user as Oracle shows it (a name the server folded to lower
-- case is an unquoted one, upper case for Oracle).
CREATE OR REPLACE FUNCTION orvex_ora.ora_user() RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT CASE WHEN session_user::text = lower(session_user::text) THEN upper(session_user::text)
              ELSE session_user::text END
$f$;

-- The session's NLS setting, Oracle's default when the connection has no table of them.
CREATE OR REPLACE FUNCTION orvex_ora.ora_nls(p text) RETURNS text LANGUAGE plpgsql STABLE AS $f$
DECLARE v text;
BEGIN
  IF to_regclass('pg_temp.nls_session_parameters') IS NOT NULL THEN
    SELECT value INTO v FROM pg_temp.nls_session_parameters WHERE parameter = p;
  END IF;
  RETURN coalesce(v, CASE p WHEN 'NLS_DATE_FORMAT' THEN 'DD-MON-RR' WHEN 'NLS_NUMERIC_CHARACTERS' THEN '.,'
                            WHEN 'NLS_LANGUAGE' THEN 'AMERICAN' WHEN 'NLS_TERRITORY' THEN 'AMERICA' END);
END
$f$;

-- Oracle's limits. ora_raise fails with Oracle's text, typed as the value it
-- stands for so a CASE arm can call it. NUMBER holds magnitudes below 1E+126
-- (numeric overflow beyond); DATE the years -4713 to 9999; a VARCHAR2 in SQL
-- 4000 bytes.
CREATE OR REPLACE FUNCTION orvex_ora.ora_raise(msg text, typed anyelement) RETURNS anyelement
  LANGUAGE plpgsql IMMUTABLE AS $f$ BEGIN RAISE EXCEPTION '%', msg; END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_num(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN n IS NULL OR abs(n) < 1e126 THEN n ELSE orvex_ora.ora_raise('ORA-01426: numeric overflow', n) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_num(n double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN n IS NULL OR abs(n) < 1e126 THEN n ELSE orvex_ora.ora_raise('ORA-01426: numeric overflow', n) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_num(n integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $f$ SELECT n $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_num(n bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS $f$ SELECT n $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_date(a timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN a IS NULL OR (a >= timestamp '4713-01-01 00:00:00 BC' AND a < timestamp '10000-01-01 00:00:00') THEN a
              ELSE orvex_ora.ora_raise('ORA-01841: (full) year must be between -4713 and +9999, and not be 0', a) END $f$;
-- A number where a date is due: the embedded database's day number (days
-- since 1899-12-30).
CREATE OR REPLACE FUNCTION orvex_ora.ora_date(n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN n IS NULL THEN NULL
              WHEN n >= -2414982 AND n < 2958466
              THEN timestamp '1899-12-30 00:00:00' OPERATOR(pg_catalog.+) make_interval(secs => CAST(round(n OPERATOR(pg_catalog.*) 86400) AS double precision))
              ELSE orvex_ora.ora_raise('ORA-01841: (full) year must be between -4713 and +9999, and not be 0', CAST(NULL AS timestamp)) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_cap_bytes(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT left(t, (SELECT max(k) FROM generate_series(0, 4000) k WHERE octet_length(left(t, k)) <= 4000)) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_cap(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN octet_length(t) <= 4000 THEN t ELSE orvex_ora.ora_cap_bytes(t) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_listagg_check(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN octet_length(t) <= 4000 THEN t
              ELSE orvex_ora.ora_raise('ORA-01489: result of string concatenation is too long', t) END $f$;
-- DECODE of a computed subject: the place (from 1) of the first search value
-- the subject matches (NULL matching NULL), or 0; the subject is evaluated once.
CREATE OR REPLACE FUNCTION orvex_ora.ora_decode(x anycompatible, VARIADIC s anycompatiblearray) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $f$
  SELECT coalesce((SELECT min(i) FROM generate_subscripts(s, 1) i WHERE s[i] IS NOT DISTINCT FROM x), 0) $f$;

-- Date arithmetic in days, as Oracle's DATE has it.
CREATE OR REPLACE FUNCTION orvex_ora.ora_days_between(a timestamp, b timestamp) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT EXTRACT(EPOCH FROM (a OPERATOR(pg_catalog.-) b)) OPERATOR(pg_catalog./) 86400
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_add_days(a timestamp, n numeric) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT orvex_ora.ora_date(a OPERATOR(pg_catalog.+) make_interval(secs => CAST(round(n OPERATOR(pg_catalog.*) 86400) AS double precision)))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_add_days(n numeric, a timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT orvex_ora.ora_add_days(a, n) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_sub_days(a timestamp, n numeric) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT AS $f$ SELECT orvex_ora.ora_add_days(a, OPERATOR(pg_catalog.-) n) $f$;

DO $d$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace s ON s.oid = o.oprnamespace
                 WHERE s.nspname = 'orvex_ora' AND o.oprname = '-' AND o.oprleft = 'timestamp'::regtype
                   AND o.oprright = 'timestamp'::regtype) THEN
    CREATE OPERATOR orvex_ora.- (LEFTARG = timestamp, RIGHTARG = timestamp, FUNCTION = orvex_ora.ora_days_between);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace s ON s.oid = o.oprnamespace
                 WHERE s.nspname = 'orvex_ora' AND o.oprname = '-' AND o.oprleft = 'timestamp'::regtype
                   AND o.oprright = 'numeric'::regtype) THEN
    CREATE OPERATOR orvex_ora.- (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = orvex_ora.ora_sub_days);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace s ON s.oid = o.oprnamespace
                 WHERE s.nspname = 'orvex_ora' AND o.oprname = '+' AND o.oprleft = 'timestamp'::regtype
                   AND o.oprright = 'numeric'::regtype) THEN
    CREATE OPERATOR orvex_ora.+ (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = orvex_ora.ora_add_days);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_operator o JOIN pg_namespace s ON s.oid = o.oprnamespace
                 WHERE s.nspname = 'orvex_ora' AND o.oprname = '+' AND o.oprleft = 'numeric'::regtype
                   AND o.oprright = 'timestamp'::regtype) THEN
    CREATE OPERATOR orvex_ora.+ (LEFTARG = numeric, RIGHTARG = timestamp, FUNCTION = orvex_ora.ora_add_days);
  END IF;
END
$d$;

-- A CONNECT BY step: 1, or the error of a row that is its own ancestor or of
-- a hierarchy deeper than any real one.
CREATE OR REPLACE FUNCTION orvex_ora.ora_connect_check(is_loop integer, lvl integer) RETURNS integer
  LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF is_loop <> 0 THEN
    RAISE EXCEPTION 'ORA-01436: CONNECT BY loop in user data';
  END IF;
  IF lvl >= 1000000 THEN
    RAISE EXCEPTION 'ORA-30009: Not enough memory for CONNECT BY operation';
  END IF;
  RETURN 1;
END
$f$;

-- A number as Oracle writes it without a mask: no trailing zeros, no zero
-- before the decimal character (.5, -.5), the session's decimal character.
-- Past 64 characters Oracle writes a number in scientific notation: 1E+126,
-- 1.5E-70 (15 significant digits, as the embedded backend's).
CREATE OR REPLACE FUNCTION orvex_ora.ora_scientific(n numeric) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT CAST(trim_scale(round(n OPERATOR(pg_catalog./) power(10::numeric, e), 14)) AS text)
         || 'E' || CASE WHEN e < 0 THEN '-' ELSE '+' END || CASE WHEN abs(e) < 10 THEN '0' ELSE '' END || CAST(abs(e) AS text)
  FROM (SELECT CAST(floor(log(abs(n))) AS integer) AS e) x
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_number_text(n numeric, nls text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $f$
  SELECT replace(CASE WHEN length(CAST(trim_scale(n) AS text)) > 64 THEN orvex_ora.ora_scientific(n)
                      ELSE regexp_replace(CAST(trim_scale(n) AS text), '^(-?)0\.', '\1.') END,
                 '.', coalesce(substr(nls, 1, 1), '.'))
$f$;

-- Oracle's masks on the server's to_char and to_timestamp: RR years, and D and
-- G as the session's NLS_NUMERIC_CHARACTERS (whatever the server's locale).
CREATE OR REPLACE FUNCTION orvex_ora.ora_date_mask(m text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT replace(replace(m, 'RRRR', 'YYYY'), 'RR', 'YY')
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(a timestamp, m text) RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT NULLIF(to_char(a, orvex_ora.ora_date_mask(m)), '')
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(n numeric, m text) RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT NULLIF(CASE WHEN upper(m) ~ '[DG]'
                     THEN translate(to_char(n, replace(replace(upper(m), 'D', '.'), 'G', ',')), '.,',
                                    orvex_ora.ora_nls('NLS_NUMERIC_CHARACTERS'))
                     ELSE to_char(n, m) END, '')
$f$;
-- Values already of the type a conversion makes pass as they are.
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(s text, m text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT s $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(a timestamp) RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_to_char(a, orvex_ora.ora_nls('NLS_DATE_FORMAT'))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(n numeric) RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_number_text(n, orvex_ora.ora_nls('NLS_NUMERIC_CHARACTERS'))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_char(s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT s $f$;

-- A bound value in ||, by its bound type: a number or a date as the session
-- writes it, text as it is.
CREATE OR REPLACE FUNCTION orvex_ora.ora_text(n numeric, nls_numeric text, nls_date text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $f$ SELECT orvex_ora.ora_number_text(n, nls_numeric) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_text(a timestamp, nls_numeric text, nls_date text) RETURNS text
  LANGUAGE sql STABLE AS $f$ SELECT orvex_ora.ora_to_char(a, nls_date) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_text(s text, nls_numeric text, nls_date text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $f$ SELECT s $f$;

CREATE OR REPLACE FUNCTION orvex_ora.ora_to_date(s text, m text) RETURNS timestamp LANGUAGE sql STABLE AS $f$
  SELECT CAST(to_timestamp(s, orvex_ora.ora_date_mask(m)) AS timestamp(0))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_date(a timestamp, m text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$ SELECT a $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_date_nls(s text, m text) RETURNS timestamp LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_to_date(s, m)
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_date_nls(a timestamp, m text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$ SELECT a $f$;

-- Text to a number with the session's decimal character (no group separators
-- without a mask, as Oracle's); anything else is ORA-01722 (the server's 22P02).
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number_nls(s text, nls text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT orvex_ora.ora_num(CAST(trim(translate(s, substr(nls, 1, 1) || '.', '.x')) AS numeric))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number_nls(n numeric, nls text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT n $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number(s text, m text) RETURNS numeric LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_num(to_number(s, m))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number(n numeric, m text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT n $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number(s text) RETURNS numeric LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_to_number_nls(s, orvex_ora.ora_nls('NLS_NUMERIC_CHARACTERS'))
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_to_number(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT n $f$;

-- TRUNC and ROUND of numbers and of dates (to the day, or to a unit).
CREATE OR REPLACE FUNCTION orvex_ora.ora_trunc(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT trunc(n) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_trunc(n numeric, d integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT trunc(n, d) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_trunc(a timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$ SELECT date_trunc('day', a) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_trunc(a timestamp, unit text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN u IN ('YYYY', 'YEAR', 'YY', 'Y', 'RR', 'RRRR', 'SYYYY') THEN date_trunc('year', a)
              WHEN u = 'Q' THEN date_trunc('quarter', a)
              WHEN u IN ('MM', 'MON', 'MONTH', 'RM') THEN date_trunc('month', a)
              WHEN u = 'IW' THEN date_trunc('week', a)
              WHEN u IN ('D', 'DY', 'DAY')
                THEN date_trunc('day', a) OPERATOR(pg_catalog.-) make_interval(days => CAST(EXTRACT(DOW FROM a) AS integer))
              WHEN u IN ('HH', 'HH24', 'HH12') THEN date_trunc('hour', a)
              WHEN u = 'MI' THEN date_trunc('minute', a)
              ELSE date_trunc('day', a) END
  FROM (SELECT upper(trim(unit)) AS u) unit_name
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_round(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT round(n) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_round(n numeric, d integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT round(n, d) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_round(a timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT date_trunc('day', a OPERATOR(pg_catalog.+) interval '12 hours')
$f$;
-- To the nearest unit: a year from July, a month from the 16th (a quarter is
-- its start, as the embedded host database has it).
CREATE OR REPLACE FUNCTION orvex_ora.ora_round(a timestamp, unit text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN u IN ('YYYY', 'YEAR', 'YY', 'Y', 'RR', 'RRRR', 'SYYYY')
                THEN date_trunc('year', a OPERATOR(pg_catalog.+) interval '6 months')
              WHEN u IN ('MM', 'MON', 'MONTH', 'RM')
                THEN date_trunc('month', a) OPERATOR(pg_catalog.+)
                     CASE WHEN EXTRACT(DAY FROM a) >= 16 THEN interval '1 month' ELSE interval '0' END
              WHEN u = 'Q' THEN date_trunc('quarter', a)
              WHEN u IN ('HH', 'HH24', 'HH12') THEN date_trunc('hour', a OPERATOR(pg_catalog.+) interval '30 minutes')
              WHEN u = 'MI' THEN date_trunc('minute', a OPERATOR(pg_catalog.+) interval '30 seconds')
              ELSE date_trunc('day', a OPERATOR(pg_catalog.+) interval '12 hours') END
  FROM (SELECT upper(trim(unit)) AS u) unit_name
$f$;

-- SUBSTR and INSTR with Oracle's positions (0 is 1, a negative one counts
-- from the end); an empty result is NULL.
CREATE OR REPLACE FUNCTION orvex_ora.ora_substr(s text, p numeric, l numeric DEFAULT NULL) RETURNS text
  LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN s IS NULL OR p IS NULL THEN NULL
              WHEN l IS NOT NULL AND trunc(l) < 1 THEN NULL
              WHEN trunc(p) < 0 AND OPERATOR(pg_catalog.-) trunc(p) > length(s) THEN NULL
              ELSE NULLIF(substr(s, CAST(CASE WHEN trunc(p) = 0 THEN 1
                                              WHEN trunc(p) < 0 THEN length(s) OPERATOR(pg_catalog.+) trunc(p) OPERATOR(pg_catalog.+) 1
                                              ELSE trunc(p) END AS integer),
                                 CAST(coalesce(trunc(l), length(s)) AS integer)), '') END
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_substr(n numeric, p numeric, l numeric DEFAULT NULL) RETURNS text
  LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_substr(orvex_ora.ora_to_char(n), p, l)
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_instr(s text, t text, p numeric DEFAULT 1, occ numeric DEFAULT 1) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  pos integer := CAST(trunc(p) AS integer);
  n integer := CAST(trunc(occ) AS integer);
  i integer;
  found integer := 0;
BEGIN
  IF s IS NULL OR t IS NULL OR p IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
  IF pos = 0 OR n < 1 THEN RETURN 0; END IF;
  IF pos > 0 THEN
    i := pos;
    WHILE i <= length(s) - length(t) + 1 LOOP
      IF substr(s, i, length(t)) = t THEN
        found := found + 1;
        IF found = n THEN RETURN i; END IF;
      END IF;
      i := i + 1;
    END LOOP;
  ELSE
    i := least(length(s) + pos + 1, length(s) - length(t) + 1);
    WHILE i >= 1 LOOP
      IF substr(s, i, length(t)) = t THEN
        found := found + 1;
        IF found = n THEN RETURN i; END IF;
      END IF;
      i := i - 1;
    END LOOP;
  END IF;
  RETURN 0;
END
$f$;

-- LPAD/RPAD of texts and numbers; NULL for a NULL argument or an empty result.
CREATE OR REPLACE FUNCTION orvex_ora.ora_lpad(s text, l numeric, f text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT NULLIF(orvex_ora.ora_cap(lpad(s, CAST(least(trunc(l), 4000) AS integer), f)), '') $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_lpad(n numeric, l numeric, f text DEFAULT ' ') RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_lpad(orvex_ora.ora_to_char(n), l, f) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_rpad(s text, l numeric, f text DEFAULT ' ') RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT NULLIF(orvex_ora.ora_cap(rpad(s, CAST(least(trunc(l), 4000) AS integer), f)), '') $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_rpad(n numeric, l numeric, f text DEFAULT ' ') RETURNS text LANGUAGE sql STABLE AS $f$
  SELECT orvex_ora.ora_rpad(orvex_ora.ora_to_char(n), l, f) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_length(s text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT length(s) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_length(n numeric) RETURNS numeric LANGUAGE sql STABLE AS $f$
  SELECT length(orvex_ora.ora_to_char(n)) $f$;

-- Months: ADD_MONTHS keeps the last day of a month the last day; LAST_DAY
-- keeps the time; MONTHS_BETWEEN is whole for the same day of the month or two
-- last days, else the days count as 31sts of a month.
CREATE OR REPLACE FUNCTION orvex_ora.ora_last_day(a timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT date_trunc('month', a) OPERATOR(pg_catalog.+) interval '1 month' OPERATOR(pg_catalog.-) interval '1 day'
         OPERATOR(pg_catalog.+) CAST(a AS time)
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_last_day(n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT orvex_ora.ora_last_day(orvex_ora.ora_date(n)) $f$;
-- Past 12 * 15000 months no date stays inside Oracle's years.
CREATE OR REPLACE FUNCTION orvex_ora.ora_add_months(a timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT orvex_ora.ora_date(CASE WHEN abs(n) >= 180000
              THEN orvex_ora.ora_raise('ORA-01841: (full) year must be between -4713 and +9999, and not be 0', a)
              WHEN date_trunc('day', a) = date_trunc('day', orvex_ora.ora_last_day(a))
              THEN orvex_ora.ora_last_day(date_trunc('month', a) OPERATOR(pg_catalog.+) make_interval(months => CAST(trunc(n) AS integer)))
                   OPERATOR(pg_catalog.-) date_trunc('day', a) OPERATOR(pg_catalog.+) a
              ELSE a OPERATOR(pg_catalog.+) make_interval(months => CAST(trunc(n) AS integer)) END)
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_next_day(a timestamp, d text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  want text := upper(trim(d));
  target integer;
BEGIN
  IF a IS NULL OR d IS NULL THEN RETURN NULL; END IF;
  SELECT n - 1 INTO target
    FROM unnest(ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY']) WITH ORDINALITY AS w(name, n)
   WHERE length(want) >= 3 AND starts_with(name, want);
  IF target IS NULL THEN
    RAISE EXCEPTION 'ORA-01846: not a valid day of the week';
  END IF;
  RETURN a + make_interval(days => (target - CAST(EXTRACT(DOW FROM a) AS integer) + 6) % 7 + 1);
END
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_months_between(a timestamp, b timestamp) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  months numeric;
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  months := (EXTRACT(YEAR FROM a) - EXTRACT(YEAR FROM b)) * 12 + (EXTRACT(MONTH FROM a) - EXTRACT(MONTH FROM b));
  IF EXTRACT(DAY FROM a) = EXTRACT(DAY FROM b)
     OR (date_trunc('day', a) = date_trunc('day', orvex_ora.ora_last_day(a))
         AND date_trunc('day', b) = date_trunc('day', orvex_ora.ora_last_day(b))) THEN
    RETURN months;
  END IF;
  RETURN months + ((EXTRACT(DAY FROM a) - EXTRACT(DAY FROM b))
                   + (EXTRACT(EPOCH FROM CAST(a AS time)) - EXTRACT(EPOCH FROM CAST(b AS time))) / 86400) / 31;
END
$f$;
-- Regular expressions over the server's own (PostgreSQL 15's regexp_*), with
-- Oracle's match parameter as its flags: ^ and $ at the text's ends, or at
-- each line with 'm' ('w'); a bracket list matches a newline as Oracle's
-- does, and . stops at one unless 'n' (the pattern's . is [^newline] then);
-- 'x' ignores blanks only ('#' starts no comment).
-- Oracle's arguments out of range are ORA-01428.
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_flags(m text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  caseless boolean := false; lines boolean := false; blanks boolean := false;
  c text;
BEGIN
  FOR k IN 1 .. coalesce(length(m), 0) LOOP
    c := substr(m, k, 1);
    CASE c
      WHEN 'i' THEN caseless := true;
      WHEN 'c' THEN caseless := false;
      WHEN 'n' THEN NULL; -- see ora_regexp_pattern
      WHEN 'm' THEN lines := true;
      WHEN 'x' THEN blanks := true;
      ELSE RAISE EXCEPTION 'ORA-01760: illegal argument for function';
    END CASE;
  END LOOP;
  RETURN CASE WHEN caseless THEN 'i' ELSE 'c' END || CASE WHEN lines THEN 'w' ELSE '' END
         || CASE WHEN blanks THEN 'x' ELSE '' END;
END
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_pattern(p text, m text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE
  out text := '';
  c text;
  i integer := 1;
  n integer := length(p);
  inclass boolean := false;
  j integer;
  dot boolean := position('n' IN coalesce(m, '')) > 0;
  blanks boolean := position('x' IN coalesce(m, '')) > 0;
BEGIN
  IF p IS NULL OR (dot AND NOT blanks) THEN
    RETURN p;
  END IF;
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF c = '\' THEN
      out := out || substr(p, i, 2);
      i := i + 2;
      CONTINUE;
    END IF;
    IF inclass THEN
      IF c = '[' AND substr(p, i + 1, 1) IN (':', '=', '.') THEN
        j := position(substr(p, i + 1, 1) || ']' IN substr(p, i + 2));
        IF j > 0 THEN
          out := out || substr(p, i, j + 3);
          i := i + j + 3;
          CONTINUE;
        END IF;
      ELSIF c = ']' THEN
        inclass := false;
      END IF;
      out := out || c;
    ELSIF c = '[' THEN
      inclass := true;
      out := out || c;
      i := i + 1;
      IF substr(p, i, 1) = '^' THEN out := out || '^'; i := i + 1; END IF;
      IF substr(p, i, 1) = ']' THEN out := out || ']'; i := i + 1; END IF;
      CONTINUE;
    ELSIF c = '.' AND NOT dot THEN
      out := out || '[^' || chr(10) || ']';
    ELSIF c = '#' AND blanks THEN
      out := out || '\#'; -- 'x' ignores blanks only, no comments
    ELSE
      out := out || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN out;
END
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_arg(n numeric, lo integer, hi integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN n IS NULL THEN NULL
              WHEN trunc(n) < lo OR trunc(n) > hi
              THEN orvex_ora.ora_raise('ORA-01428: argument ''' || CAST(trunc(n) AS text) || ''' is out of range', 0)
              ELSE CAST(trunc(n) AS integer) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_like(s text, p text, m text DEFAULT NULL) RETURNS boolean
  LANGUAGE sql IMMUTABLE AS $f$ SELECT regexp_like(s, orvex_ora.ora_regexp_pattern(p, m), orvex_ora.ora_regexp_flags(m)) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_count(s text, p text, pos numeric DEFAULT 1, m text DEFAULT NULL)
  RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT regexp_count(s, orvex_ora.ora_regexp_pattern(p, m), orvex_ora.ora_regexp_arg(pos, 1, 2147483647), orvex_ora.ora_regexp_flags(m)) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_substr(s text, p text, pos numeric DEFAULT 1, occ numeric DEFAULT 1,
                                                       m text DEFAULT NULL, sub numeric DEFAULT 0)
  RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT NULLIF(regexp_substr(s, orvex_ora.ora_regexp_pattern(p, m), orvex_ora.ora_regexp_arg(pos, 1, 2147483647), orvex_ora.ora_regexp_arg(occ, 1, 2147483647),
                              orvex_ora.ora_regexp_flags(m), orvex_ora.ora_regexp_arg(sub, 0, 9)), '') $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_instr(s text, p text, pos numeric DEFAULT 1, occ numeric DEFAULT 1,
                                                      ret numeric DEFAULT 0, m text DEFAULT NULL, sub numeric DEFAULT 0)
  RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT regexp_instr(s, orvex_ora.ora_regexp_pattern(p, m), orvex_ora.ora_regexp_arg(pos, 1, 2147483647), orvex_ora.ora_regexp_arg(occ, 1, 2147483647),
                      least(orvex_ora.ora_regexp_arg(ret, 0, 2147483647), 1), orvex_ora.ora_regexp_flags(m),
                      orvex_ora.ora_regexp_arg(sub, 0, 9)) $f$;
-- Every match by default (occurrence 0); no pattern leaves the text as it is,
-- no replacement removes the matches.
CREATE OR REPLACE FUNCTION orvex_ora.ora_regexp_replace(s text, p text, r text DEFAULT NULL, pos numeric DEFAULT 1,
                                                        occ numeric DEFAULT 0, m text DEFAULT NULL)
  RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN p IS NULL THEN s
              ELSE NULLIF(regexp_replace(s, orvex_ora.ora_regexp_pattern(p, m), coalesce(r, ''), orvex_ora.ora_regexp_arg(pos, 1, 2147483647),
                                         orvex_ora.ora_regexp_arg(occ, 0, 2147483647), orvex_ora.ora_regexp_flags(m)), '') END $f$;

-- TRIM of one character (ORA-30001 for more); ASCII and CHR in the database
-- character set, AL32UTF8: a character's code is its UTF-8 bytes as one number.
CREATE OR REPLACE FUNCTION orvex_ora.ora_trim(mode text, c text, s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN c IS NULL OR s IS NULL THEN NULL
              WHEN length(c) <> 1 THEN orvex_ora.ora_raise('ORA-30001: trim set should have only one character', s)
              WHEN mode = 'L' THEN NULLIF(ltrim(s, c), '')
              WHEN mode = 'T' THEN NULLIF(rtrim(s, c), '')
              ELSE NULLIF(btrim(s, c), '') END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_ascii(s text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN s IS NULL OR s = '' THEN NULL
              ELSE CAST(CAST(CAST('x' || lpad(encode(convert_to(left(s, 1), 'UTF8'), 'hex'), 16, '0') AS bit(64)) AS bigint) AS numeric)
         END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_chr(n numeric) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE h text;
BEGIN
  IF n IS NULL THEN RETURN NULL; END IF;
  IF n < 0 OR n >= 4294967296 THEN
    RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', n;
  END IF;
  h := to_hex(CAST(trunc(n) AS bigint));
  IF length(h) % 2 = 1 THEN h := '0' || h; END IF;
  RETURN convert_from(decode(h, 'hex'), 'UTF8');
EXCEPTION WHEN character_not_in_repertoire OR untranslatable_character THEN
  RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', n;
END
$f$;

-- DATE + INTERVAL of months: the same day n months on, which must exist there.
CREATE OR REPLACE FUNCTION orvex_ora.ora_add_ym(a timestamp, n integer) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN a IS NULL OR n IS NULL THEN NULL
              WHEN EXTRACT(DAY FROM a) > EXTRACT(DAY FROM orvex_ora.ora_last_day(date_trunc('month', a) OPERATOR(pg_catalog.+) make_interval(months => n)))
              THEN orvex_ora.ora_raise('ORA-01839: date not valid for month specified', a)
              ELSE orvex_ora.ora_date(a OPERATOR(pg_catalog.+) make_interval(months => n)) END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_add_ym(n numeric, m integer) RETURNS timestamp LANGUAGE sql IMMUTABLE AS $f$
  SELECT orvex_ora.ora_add_ym(orvex_ora.ora_date(n), m) $f$;

-- CAST(x AS NUMBER(p,s)): rounded half away from zero to the scale, and no
-- more integer digits than p - s (ORA-01438). NULL p or s: none.
CREATE OR REPLACE FUNCTION orvex_ora.ora_cast_number(n numeric, p integer, sc integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE AS $f$
  SELECT CASE WHEN n IS NULL THEN NULL
              WHEN p IS NOT NULL AND abs(round(n, coalesce(sc, 0))) >= power(10::numeric, p - coalesce(sc, 0))
                THEN orvex_ora.ora_raise('ORA-01438: value larger than specified precision allowed for this column', n)
              WHEN sc IS NULL THEN n ELSE round(n, sc) END
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_cast_number(n double precision, p integer, sc integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE AS $f$ SELECT orvex_ora.ora_cast_number(CAST(n AS numeric), p, sc) $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_cast_number(t text, p integer, sc integer) RETURNS numeric
  LANGUAGE sql STABLE AS $f$ SELECT orvex_ora.ora_cast_number(orvex_ora.ora_to_number(t), p, sc) $f$;

-- seq.NEXTVAL and seq.CURRVAL: the server's sequences, with Oracle's error for
-- a name that is none.
CREATE OR REPLACE FUNCTION orvex_ora.ora_sequence(seq text) RETURNS regclass LANGUAGE plpgsql STABLE AS $f$
DECLARE r regclass := to_regclass(seq);
BEGIN
  IF r IS NULL OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class WHERE oid = r AND relkind = 'S') THEN
    RAISE EXCEPTION 'ORA-02289: sequence does not exist';
  END IF;
  RETURN r;
END $f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_nextval(seq text) RETURNS numeric LANGUAGE sql VOLATILE AS $f$
  SELECT CAST(nextval(orvex_ora.ora_sequence(seq)) AS numeric)
$f$;
CREATE OR REPLACE FUNCTION orvex_ora.ora_currval(seq text) RETURNS numeric LANGUAGE sql VOLATILE AS $f$
  SELECT CAST(currval(orvex_ora.ora_sequence(seq)) AS numeric)
$f$;

-- What a parallel worker may run. Unlabelled, every function counts as unsafe
-- and no statement that calls one (every translated report) runs in parallel.
-- IMMUTABLE ones read only their arguments: safe. STABLE ones may read the
-- session's NLS table, a temporary table only the leader sees: restricted to
-- it. VOLATILE ones change state (sequences), and a PL/pgSQL body with an
-- exception handler opens a subtransaction, which no process may during a
-- parallel operation: both stay unsafe.
DO $$
DECLARE f record;
BEGIN
  FOR f IN SELECT p.oid::regprocedure AS sig, p.provolatile, p.proparallel,
                  p.prolang = (SELECT oid FROM pg_catalog.pg_language WHERE lanname = 'plpgsql')
                    AND p.prosrc ~* '\mEXCEPTION\s+WHEN\M' AS handler
             FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
            WHERE n.nspname = 'orvex_ora' AND p.prokind = 'f' LOOP
    DECLARE want "char" := CASE WHEN f.provolatile = 'v' OR f.handler THEN 'u'
                                WHEN f.provolatile = 's' THEN 'r' ELSE 's' END;
    BEGIN
      IF want <> f.proparallel THEN
        EXECUTE format('ALTER FUNCTION %s PARALLEL %s', f.sig,
                       CASE want WHEN 's' THEN 'SAFE' WHEN 'r' THEN 'RESTRICTED' ELSE 'UNSAFE' END);
      END IF;
    END;
  END LOOP;
END $$;
)SQL";

} // namespace

// Hands out the compatibility script as text. The returned reference points to a function-local
// static, so it stays valid for the rest of the program and every caller shares the same QString.
const QString &compatibilityScript()
{
    // The UTF-8 conversion of kScript runs once, on the first call, and C++ makes that
    // initialisation safe when several threads call at the same time. A later edit to kScript only
    // takes effect in a new process, because this copy is never rebuilt.
    static const QString script = QString::fromUtf8(kScript);
    return script;
}

} // namespace oracle::postgres
