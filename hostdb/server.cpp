// Creating a host database on a PostgreSQL server. Everything is the server's
// own SQL (libpq on the engine connection's handle), not the Oracle dialect,
// and happens in one transaction: DDL is transactional there, so a failure
// or a killed run leaves the database as it was. The demo data comes from the
// generator the embedded database uses, through COPY.
#include "hostdb/demo_sink.h"
#include "hostdb/hostdb.h"
#include "hostdb/password.h"
#include "hostdb/schema_ddl.h"
#include "hostdb/server.h"

#include "db/connection.h"
#include "oracle/postgres/compat.h"
#include "db/postgres_backend.h"
#include "platform/exceptions.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <libpq-fe.h>
#include <memory>


namespace hostdb {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

QString serverMessage(PGconn *c, const PGresult *r)
{
    const char *m = r ? PQresultErrorMessage(r) : nullptr;
    return QString::fromUtf8(m && *m ? m : PQerrorMessage(c)).trimmed();
}

// The first line of a statement, to say which one failed.
QString firstLine(const QString &sql)
{
    const QString t = sql.trimmed();
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    return nl < 0 ? t : t.left(nl) + QStringLiteral(" ...");
}

Result exec(PGconn *c, const QString &sql)
{
    Result r(PQexec(c, sql.toUtf8().constData()), &PQclear);
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw platform::Exception(QStringLiteral("%1\n(%2)").arg(serverMessage(c, r.get()), firstLine(sql)));
    return r;
}

QStringList column(const PGresult *r, int col = 0)
{
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i)
        out << QString::fromUtf8(PQgetvalue(r, i, col));
    return out;
}

QString quoted(PGconn *c, const QString &name)
{
    const QByteArray u = name.toUtf8();
    char *q = PQescapeIdentifier(c, u.constData(), size_t(u.size()));
    if (!q)
        throw platform::Exception(serverMessage(c, nullptr));
    const QString s = QString::fromUtf8(q);
    PQfreemem(q);
    return s;
}

// The host schemas as the server names them, as a SQL list.
QString schemaList()
{
    QStringList names;
    for (const QString &s : schemaNames())
        names << QLatin1Char('\'') + s.toLower() + QLatin1Char('\'');
    return names.join(QStringLiteral(", "));
}

// COPY in text format, a buffer of rows handed over a megabyte at a time.
class CopySink : public detail::DataSink, private detail::RowWriter {
public:
    explicit CopySink(PGconn *c) : m_conn(c) { m_buf.reserve(kChunk + 4096); }

    detail::RowWriter &table(const QString &schema, const QString &table, const QStringList &columns, bool) override
    {
        end();
        // FREEZE: the table is new in this transaction, so its rows need no
        // visibility bookkeeping later.
        const QString sql = QStringLiteral("COPY %1.%2 (%3) FROM STDIN WITH (FREEZE)")
                                .arg(schema.toLower(), table.toLower(), columns.join(QStringLiteral(", ")).toLower());
        Result r(PQexec(m_conn, sql.toUtf8().constData()), &PQclear);
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN)
            throw platform::Exception(QStringLiteral("%1\n(%2)").arg(serverMessage(m_conn, r.get()), sql));
        m_what = sql;
        m_open = true;
        m_first = true;
        return *this;
    }

    void finish() override { end(); }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void sep()
    {
        if (!m_first)
            m_buf += '\t';
        m_first = false;
    }
    void null() override
    {
        sep();
        m_buf += "\\N";
    }
    void integer(qint64 v) override
    {
        sep();
        char b[24];
        const auto res = std::to_chars(b, b + sizeof b, v);
        m_buf.append(b, res.ptr - b);
    }
    void real(double v) override
    {
        sep();
        if (!std::isfinite(v)) {
            m_buf += std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
            return;
        }
        char b[40];
        const auto res = std::to_chars(b, b + sizeof b, v); // shortest exact: 12.345 stays 12.345
        m_buf.append(b, res.ptr - b);
    }
    void date(double days) override
    {
        sep();
        const qint64 secs = std::llround(days * 86400.0);
        const qint64 day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        const qint64 rest = secs - day * 86400;
        if (day != m_lastDay) {
            m_lastDay = day;
            m_lastDate = QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate).toLatin1();
        }
        char b[16];
        std::snprintf(b, sizeof b, " %02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
        m_buf += m_lastDate;
        m_buf += b;
    }
    void text(const QString &v) override
    {
        sep();
        const QByteArray u = v.toUtf8();
        for (char ch : u) {
            switch (ch) {
            case '\\': m_buf += "\\\\"; break;
            case '\t': m_buf += "\\t"; break;
            case '\n': m_buf += "\\n"; break;
            case '\r': m_buf += "\\r"; break;
            default: m_buf += ch;
            }
        }
    }
    void blob(const QByteArray &v) override
    {
        sep();
        m_buf += "\\\\x"; // bytea's hex form, its backslash doubled for COPY
        m_buf += v.toHex();
    }
    void endRow() override
    {
        m_buf += '\n';
        m_first = true;
        if (m_buf.size() >= kChunk)
            flush();
    }

    void flush()
    {
        if (!m_buf.isEmpty() && PQputCopyData(m_conn, m_buf.constData(), int(m_buf.size())) != 1)
            throw platform::Exception(QStringLiteral("%1\n(%2)").arg(serverMessage(m_conn, nullptr), m_what));
        m_buf.clear();
    }

    void end()
    {
        if (!m_open)
            return;
        m_open = false;
        flush();
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw platform::Exception(QStringLiteral("%1\n(%2)").arg(serverMessage(m_conn, nullptr), m_what));
        QString failure;
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.isEmpty())
                failure = serverMessage(m_conn, r);
            PQclear(r);
        }
        if (!failure.isEmpty())
            throw platform::Exception(QStringLiteral("%1\n(%2)").arg(failure, m_what));
    }

    PGconn *m_conn;
    QByteArray m_buf;
    QString m_what;
    bool m_open = false;
    bool m_first = true;
    qint64 m_lastDay = std::numeric_limits<qint64>::min();
    QByteArray m_lastDate;
};

// pgcrypto's schema, installed in orvex_crypto when the database has none.
QString cryptoSchema(PGconn *c)
{
    const char *find = "SELECT n.nspname FROM pg_catalog.pg_extension e"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'pgcrypto'";
    QStringList found = column(exec(c, QString::fromLatin1(find)).get());
    if (found.isEmpty()) {
        try {
            exec(c, QStringLiteral("CREATE SCHEMA IF NOT EXISTS orvex_crypto"));
            exec(c, QStringLiteral("CREATE EXTENSION pgcrypto WITH SCHEMA orvex_crypto"));
        } catch (const platform::Exception &e) {
            throw platform::Exception(QStringLiteral("the server's pgcrypto extension (PostgreSQL's contrib "
                                                     "modules) is needed for the role password: %1")
                                          .arg(e.message()));
        }
        found = QStringList{QStringLiteral("orvex_crypto")};
    }
    return quoted(c, found.first());
}

// The creation's statements out of the server's log where the login may
// change that (a superuser; others are refused, and the creation goes on):
// the stored hash travels as COPY data, which no statement log writes, and
// this keeps even an error's statement out.
void quietLog(PGconn *c)
{
    static const char *const settings[] = {
        "SET LOCAL log_statement = 'none'",
        "SET LOCAL log_min_error_statement = 'panic'",
        "SET LOCAL log_min_duration_statement = -1",
        "SET LOCAL log_parameter_max_length = 0",
        "SET LOCAL log_parameter_max_length_on_error = 0",
    };
    for (const char *set : settings) {
        PQclear(PQexec(c, "SAVEPOINT orvex_quiet"));
        Result r(PQexec(c, set), &PQclear);
        const bool done = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
        PQclear(PQexec(c, done ? "RELEASE SAVEPOINT orvex_quiet" : "ROLLBACK TO SAVEPOINT orvex_quiet; RELEASE SAVEPOINT orvex_quiet"));
    }
}

// The role's hash as COPY data: never in a statement's text or bound values,
// which a server set to log statements writes down.
void storeRoleHash(PGconn *c, const QString &stored)
{
    Result r(PQexec(c, "COPY orvex.senha_papel (papel, hash) FROM STDIN"), &PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN)
        throw platform::Exception(serverMessage(c, r.get()));
    // The stored forms hold no tab, backslash or line break.
    const QByteArray row = "ORVEX_USER\t" + stored.toLatin1() + '\n';
    if (PQputCopyData(c, row.constData(), int(row.size())) != 1 || PQputCopyEnd(c, nullptr) != 1)
        throw platform::Exception(serverMessage(c, nullptr));
    QString failure;
    while (PGresult *done = PQgetResult(c)) {
        if (PQresultStatus(done) != PGRES_COMMAND_OK && failure.isEmpty())
            failure = serverMessage(c, done);
        PQclear(done);
    }
    if (!failure.isEmpty())
        throw platform::Exception(failure);
}

} // namespace

namespace detail {

QString serverStatement(const QString &embedded)
{
    static const struct {
        QRegularExpression from;
        QString to;
    } rules[] = {
        {QRegularExpression(QStringLiteral("\\bINTEGER PRIMARY KEY\\b")),
         QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {QRegularExpression(QStringLiteral("\\bNUMBER\\b")), QStringLiteral("numeric")},
        {QRegularExpression(QStringLiteral("\\bVARCHAR2\\(")), QStringLiteral("varchar(")},
        {QRegularExpression(QStringLiteral("\\bDATE\\b")), QStringLiteral("timestamp(0)")},
        {QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("bytea")},
    };
    if (!embedded.trimmed().startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
        return embedded; // indexes and rows are the same text
    // A column referring to a bigint key must be a bigint too.
    static const QStringList bigintKeys = [] {
        static const QRegularExpression key(QStringLiteral("^CREATE TABLE (\\w+) \\( (\\w+) INTEGER PRIMARY KEY"));
        QStringList keys;
        for (const auto &s : ddl::schemas())
            for (const QString &t : s.tables)
                if (const auto m = key.match(t); m.hasMatch())
                    keys << m.captured(1) + QLatin1Char('.') + m.captured(2);
        return keys;
    }();
    static const QRegularExpression reference(
        QStringLiteral("\\bNUMBER\\(\\d+\\)((?:\\s+NOT NULL)?\\s+REFERENCES\\s+(\\w+)\\s*\\((\\w+)\\))"));
    QString s = embedded;
    for (qsizetype from = 0;;) {
        const auto m = reference.match(s, from);
        if (!m.hasMatch())
            break;
        from = m.capturedEnd(0);
        if (!bigintKeys.contains(m.captured(2) + QLatin1Char('.') + m.captured(3), Qt::CaseInsensitive))
            continue;
        const QString column = QStringLiteral("bigint") + m.captured(1);
        s.replace(m.capturedStart(0), m.capturedLength(0), column);
        from = m.capturedStart(0) + column.size();
    }
    for (const auto &r : rules)
        s.replace(r.from, r.to);
    return s;
}

} // namespace detail

GenerateStats createOnServer(const QStringList &params, const Options &opts)
{
    detail::checkOptions(opts);
    if (!db::isServerAddress(db::paramValue(params, QStringLiteral("SERVER NAME"))))
        throw platform::Exception(QStringLiteral("no server address"));
    GenerateStats st;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<db::Connection> conn = db::connect(QStringLiteral("ORACLE"), params);
    PGconn *c = db::postgres::nativeHandle(conn.get());
    if (!c)
        throw platform::Exception(QStringLiteral("no server connection"));

    const QStringList present = column(
        exec(c, QStringLiteral("SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname IN (%1) ORDER BY 1")
                    .arg(schemaList()))
            .get());
    if (!present.isEmpty())
        throw HostDatabaseExists(QStringLiteral("the database holds a host database already (schemas %1)")
                                     .arg(present.join(QStringLiteral(", "))));

    exec(c, QStringLiteral("BEGIN"));
    try {
        quietLog(c);
        exec(c, QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        const QString crypto = cryptoSchema(c);
        exec(c, oracle::postgres::compatibilityScript());
        for (const auto &s : ddl::schemas()) {
            exec(c, QStringLiteral("CREATE SCHEMA ") + s.name.toLower());
            exec(c, QStringLiteral("SET LOCAL search_path TO %1, pg_catalog").arg(s.name.toLower()));
            for (const QString &t : s.tables)
                exec(c, detail::serverStatement(t));
            for (const QString &r : s.rows)
                exec(c, detail::serverStatement(r));
        }
        exec(c, QStringLiteral("SET LOCAL search_path TO pg_catalog"));
        exec(c, detail::serverStoredCode(crypto));

        if (!opts.rolePassword.isEmpty())
            storeRoleHash(c, password::storedForm(opts.rolePassword, password::Scheme::Bcrypt));

        {
            CopySink sink(c);
            detail::generateRows(sink, opts, st);
        }
        st.loadSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();

        for (const auto &s : ddl::schemas()) {
            exec(c, QStringLiteral("SET LOCAL search_path TO %1, pg_catalog").arg(s.name.toLower()));
            for (const QString &i : s.indexes)
                exec(c, i);
        }
        exec(c, QStringLiteral("SET LOCAL search_path TO pg_catalog"));
        // Keys given by the rows: the next row without one follows the highest,
        // as SQLite numbers its rowids.
        exec(c, QStringLiteral(
            "DO $$DECLARE r record; BEGIN"
            " FOR r IN SELECT table_schema AS s, table_name AS t, column_name AS k FROM information_schema.columns"
            " WHERE is_identity = 'YES' AND table_schema IN (%1) LOOP"
            " EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), coalesce(max(%I), 0) + 1, false) FROM %I.%I',"
            " quote_ident(r.s) || '.' || quote_ident(r.t), r.k, r.k, r.s, r.t);"
            " END LOOP; END$$").arg(schemaList()));
        const QStringList tables = column(
            exec(c, QStringLiteral("SELECT quote_ident(schemaname) || '.' || quote_ident(tablename) FROM pg_catalog.pg_tables"
                                   " WHERE schemaname IN (%1) ORDER BY 1").arg(schemaList()))
                .get());
        exec(c, QStringLiteral("ANALYZE ") + tables.join(QStringLiteral(", ")));
        exec(c, QStringLiteral("COMMIT"));
        st.indexSeconds = timer.nsecsElapsed() / 1e9;
    } catch (...) {
        // A COPY under way ends with the connection; the transaction goes with it.
        if (PQtransactionStatus(c) != PQTRANS_ACTIVE)
            PQclear(PQexec(c, "ROLLBACK"));
        throw;
    }
    return st;
}

} // namespace hostdb
