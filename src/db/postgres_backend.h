#pragma once
// The server backend: a PostgreSQL database over libpq, for plants where many
// desktops share one host database.
//
// - "SERVER NAME" is a postgresql:// (or postgres://) URI or a key=value
//   connection string; "USER NAME" and "PASSWORD" of the parameter list, when
//   given, take precedence over a user and password inside it. No password ever
//   reaches an error text.
// - Statements are in the Oracle dialect, as on the embedded backend: the
//   shared translator renders them for the server (see oracle/translator.h,
//   oracle/postgres/compat.h), once per statement text. A parameter list with
//   "SQL DIALECT=PostgreSQL" takes the server's own SQL instead (tools and
//   tests that manage the server). Unquoted result names read in upper case.
//   On connecting, the search_path gets the compatibility schema (orvex_ora)
//   before pg_catalog when the database has it, and the connection its
//   pg_temp.nls_session_parameters; registered session tables that the
//   initializers made in pg_temp stand for SCHEMA.TABLE.
// - ?N marks become $N (the same N wherever it occurs). Integers bind as int8,
//   floats as numeric (their shortest exact decimal), date-times as timestamp,
//   blobs as bytea; text and nulls bind untyped, so the server reads them as it
//   reads a literal in the same place (a digit string against an integer column).
// - Statements are prepared once per connection and statement text.
// - Rows arrive one at a time (single-row mode): a long result is never held in
//   memory. Running another statement while a cursor is still being read puts
//   that cursor's remaining rows aside first (a few MB in memory, the rest in
//   a temporary file without a name), so both can go on.
// - Transactions and savepoints are plain statements (BEGIN, COMMIT, SAVEPOINT ...).
// - Server errors become EDatabaseError with Oracle's code and text where the
//   meaning is the same, the server's text in parentheses after it.
// - A lost connection (the server process ended, the server restarted) fails
//   the statement or cursor that meets it with ORA-03113; the next statement
//   connects again (libpq's address, host lists included) and restores the
//   session: the set-up above, the registered session settings (as the
//   current company) and the rows of its own tables as they stood after
//   the last statement that could change them, then the last SET ROLE. After
//   a loss inside a transaction, whose work is gone, every statement fails
//   with ORA-03113 until a ROLLBACK. (Oracle-dialect connections only.)
#include "db/connection.h"
#include <functional>

struct pg_conn;

namespace db {

class PostgresConnection : public Connection {
public:
    // Connects; throws EDatabaseError (ORA-01017 for a refused login, ORA-12541
    // when no server answers, ORA-12154 for a malformed connection string).
    PostgresConnection(const QString &serverName, const QStringList &params);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection &) = delete;
    PostgresConnection &operator=(const PostgresConnection &) = delete;

    std::unique_ptr<Cursor> execute(const QString &sqlText, const std::vector<Value> &params) override;
    // A query's rows come as COPY's stream (no result object per row).
    std::unique_ptr<Cursor> executeReadThrough(const QString &sqlText, const std::vector<Value> &params) override;
    QString backendName() const override;
    qint64 rowsAffected() const override;
    pg_conn *nativeHandle() const;
    // See postgres::executeScript.
    void executeScript(const QString &script);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

namespace postgres {

// Code run on every server connection the engine opens, after it connects and
// before it is handed out (the host database's stored code sets up the
// session there). params is the connection's parameter list. A throw fails
// the connection.
using ConnectionInitializer = std::function<void(Connection &c, const QStringList &params)>;
void addConnectionInitializer(ConnectionInitializer init);

// A setting of the server session (a dotted name, set_config's) that belongs
// to the session's state: a reconnect restores it. Thread-safe.
void registerSessionSetting(const QString &name);

// The libpq handle behind a connection of this backend (nullptr for others),
// for statements that are the server's own (PL/pgSQL bodies, COPY).
pg_conn *nativeHandle(Connection *c);

// Runs a script of the server's own SQL (several statements, as one simple
// query: the compatibility script, PL/pgSQL bodies) on a connection of this
// backend. Throws EDatabaseError (also for a connection of another backend).
void executeScript(Connection *c, const QString &script);

// True when a "SERVER NAME" addresses a PostgreSQL server (a postgresql:// or
// postgres:// URI, or a key=value string with host= or dbname=) rather than an
// embedded host database directory.
bool isServerAddress(const QString &serverName);

// The server name with any password in it replaced by "***", for messages.
QString redactedServerName(const QString &serverName);

// ?N marks to $N outside strings, quoted names, comments and dollar-quoted
// bodies; used receives, for every N from 1 to the highest used, whether it occurs.
QString positionalParams(const QString &sql, std::vector<bool> *used = nullptr);

namespace detail {
// sql with each ?N mark (as positionalParams finds them) replaced by mark(N).
QString replaceMarks(const QString &sql, const std::function<QString(int)> &mark);
} // namespace detail

} // namespace postgres
} // namespace db
