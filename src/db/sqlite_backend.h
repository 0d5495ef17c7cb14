#pragma once
// The embedded backend: a host database directory of SQLite files, one per
// schema (SCHEMA.sqlite attached under the schema's name), speaking the Oracle
// dialect through a translator.
//
// Conventions for stored code (the host database stand-in follows them):
// - A dotted stored-code name becomes one SQLite function: the dots replaced by
//   "__", upper case. ORVEX.PKG_ORVEX.GET_EMPRESA -> ORVEX__PKG_ORVEX__GET_EMPRESA,
//   ORVEX.PERMISSAO_EMPRESA(x) -> ORVEX__PERMISSAO_EMPRESA(x). A procedure is a
//   function too: "BEGIN ORVEX.SET_NLS_PARAMETERS; END;" runs
//   SELECT ORVEX__SET_NLS_PARAMETERS(). Names used without parentheses outside
//   a block (GET_EMPRESA in a SELECT) must be registered with registerStoredName.
//   Two-part names followed by "(" and calls in a block map without registration.
// - SET ROLE name IDENTIFIED BY password runs SELECT ORA_SET_ROLE('NAME', 'password'):
//   the stored code registers ORA_SET_ROLE(role, password) and raises an error
//   (sqlite3_result_error, e.g. "ORA-01979: missing or invalid password for role")
//   when the password is wrong. A password keeps its case, quoted ("pw") or
//   not, as Oracle's do; a bound one (?N) is passed as bound. Error texts
//   carry the statement with the password masked.
// - Errors raised by stored code with sqlite3_result_error reach the caller as
//   EDatabaseError whose message starts with that text.
// - Per-connection state (session company, role, NLS settings): allocate it in a
//   ConnectionInitializer, pass it as pUserData to sqlite3_create_function_v2 of
//   every function that needs it and free it in the xDestroy of one of them;
//   SQLite calls xDestroy when the connection closes. Functions that read or
//   change session state must not be flagged SQLITE_DETERMINISTIC.
// - Built in on every connection: the view DUAL (DUMMY = 'X'), case-sensitive
//   LIKE, the ORA_* functions of oracle/functions.h, SYSDATE (setServerClock)
//   and USER (the connection's "USER NAME", upper-cased unless given quoted),
//   the session's NLS settings in temp.NLS_SESSION_PARAMETERS (ALTER SESSION).
// - DATE columns hold REAL days since 1899-12-30 (TDateTime) and are declared
//   DATE, so they read back as DateTime fields. NUMBER(p)/INTEGER columns read
//   back as Integer fields, NUMBER/NUMBER(p,s) as Float, VARCHAR2 as String.
#include "db/connection.h"
#include "db/session.h"
#include <QSet>
#include <functional>

struct sqlite3;
namespace oracle {
struct Translation;
}

namespace db::sqlite {

// Code run on every SQLite connection the engine opens, before it is handed
// out (the host database's stored code registers its functions here).
// hostDir is the host database directory; params the connection's parameter list.
using ConnectionInitializer = std::function<void(sqlite3 *db, const QString &hostDir, const QStringList &params)>;
void addConnectionInitializer(ConnectionInitializer init);

// The database server's clock (SYSDATE). Tests set a fixed or failing clock;
// an empty function restores the real local clock.
void setServerClock(std::function<platform::TDateTime()> clock);

// Opens the host database in directory dir: every SCHEMA.sqlite file whose
// name is an upper-case identifier is attached as SCHEMA; other files are
// ignored. Throws EDatabaseError when the directory does not exist, holds no
// schema file, or holds one that is no database (the error names the file).
std::unique_ptr<Connection> open(const QString &dir, const QStringList &params = {});

// The raw SQLite handle behind a connection of this backend (nullptr for others).
sqlite3 *nativeHandle(Connection *c);

// Oracle-dialect text (with ?N parameter marks) to SQLite text.
QString translateOracle(const QString &sql);

// What a connection of this backend makes of sql before running it: the
// SQLite text and the inferred column types, with its session tables and its
// schema's declarations (for benchmarks and tests). Throws as execute does.
oracle::Translation translateOn(Connection *c, const QString &sql);

} // namespace db::sqlite
