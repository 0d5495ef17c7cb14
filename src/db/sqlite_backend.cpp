// The embedded SQLite backend: a host database directory attached schema by
// schema to an in-memory main database, Oracle text translated before prepare.
#include "db/sqlite_backend.h"
#include "oracle/functions.h"
#include "oracle/sqlite/checks.h"
#include "oracle/sqlite/errors.h"
#include "oracle/translator.h"
#include <QSet>
#include "platform/exceptions.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sqlite3.h>

using platform::EDatabaseError;

namespace db::sqlite {

namespace {

std::mutex g_mutex;

// The longest text or blob a connection makes or takes: far above a company's
// logo (the host keeps small bitmaps of some tens of kilobytes) and far below
// what would exhaust a desktop's memory.
constexpr int kMaxValueBytes = 32 * 1024 * 1024;

// The embedded database's own functions the translator emits or the stored
// code's statements call; with the functions registered on the connection
// (the ORA_ ones and the stored code) these are all a statement may call.
const QSet<QString> &coreFunctions()
{
    static const QSet<QString> names = {
        QStringLiteral("abs"), QStringLiteral("coalesce"), QStringLiteral("ifnull"), QStringLiteral("nullif"),
        QStringLiteral("like"), QStringLiteral("instr"), QStringLiteral("length"), QStringLiteral("lower"),
        QStringLiteral("upper"), QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("trim"),
        QStringLiteral("substr"), QStringLiteral("replace"), QStringLiteral("round"), QStringLiteral("max"),
        QStringLiteral("min"), QStringLiteral("avg"), QStringLiteral("count"), QStringLiteral("sum"),
        QStringLiteral("row_number"), QStringLiteral("rank"), QStringLiteral("dense_rank"),
        QStringLiteral("percent_rank"), QStringLiteral("cume_dist"), QStringLiteral("ntile"), QStringLiteral("lag"),
        QStringLiteral("lead"), QStringLiteral("first_value"), QStringLiteral("last_value"),
        QStringLiteral("nth_value"), QStringLiteral("sign"), QStringLiteral("power"), QStringLiteral("sqrt"),
        QStringLiteral("exp"), QStringLiteral("ln"), QStringLiteral("log"), QStringLiteral("sin"),
        QStringLiteral("cos"), QStringLiteral("tan"), QStringLiteral("asin"), QStringLiteral("acos"),
        QStringLiteral("atan"), QStringLiteral("atan2"), QStringLiteral("sinh"), QStringLiteral("cosh"),
        QStringLiteral("tanh"), QStringLiteral("soundex"),
    };
    return names;
}
std::vector<ConnectionInitializer> &initializers()
{
    static std::vector<ConnectionInitializer> list;
    return list;
}
std::function<platform::TDateTime()> &clockFn()
{
    static std::function<platform::TDateTime()> fn;
    return fn;
}

// The one path for SQLite return codes: anything but OK/ROW/DONE throws the
// database's message with the statement (secrets masked) and the code. A fault
// Oracle has a code for carries Oracle's text, the database's own after it.
void check(int rc, sqlite3 *db, const QString &statement)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const QString ownText = oracle::scrubSecrets(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
                                         statement);
    const QString oracle = oracle::sqliteErrorText(ownText);
    const QString dbText = oracle.isEmpty() ? ownText : oracle;
    const QString head = oracle.isEmpty() ? ownText : oracle + QStringLiteral(" (") + ownText + QLatin1Char(')');
    const QString stmt = oracle::redactSecrets(statement.trimmed());
    const QString message = stmt.isEmpty() ? head : head + QLatin1Char('\n') + stmt;
    throw EDatabaseError(message, dbText, stmt, db ? sqlite3_extended_errcode(db) : rc);
}

FieldType typeFromDecl(const char *decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return FieldType::String;
    if (d.contains("BLOB") || d.contains("RAW") || d.contains("IMAGE") || d.contains("BINARY"))
        return FieldType::Blob;
    if (d.startsWith("NUMBER") || d.startsWith("NUMERIC") || d.startsWith("DECIMAL")) {
        // NUMBER(p) and NUMBER(p,0) hold integers; NUMBER and NUMBER(p,s) any number.
        const qsizetype open = d.indexOf('(');
        if (open > 0) {
            const QList<QByteArray> parts = d.mid(open + 1, d.indexOf(')') - open - 1).split(',');
            if (parts.size() == 1 || parts.at(1).trimmed() == "0")
                return FieldType::Integer;
        }
        return FieldType::Float;
    }
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return FieldType::Float;
    return FieldType::Unknown;
}

class SqliteCursor : public Cursor {
public:
    SqliteCursor(sqlite3_stmt *stmt, bool hasRow, QString statement, const std::vector<FieldType> &hints)
        : m_stmt(stmt), m_pending(hasRow), m_done(!hasRow), m_statement(std::move(statement))
    {
        const int n = sqlite3_column_count(stmt);
        m_types.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            m_types[size_t(i)] = typeFromDecl(sqlite3_column_decltype(stmt, i));
            if (m_types[size_t(i)] == FieldType::Unknown && size_t(i) < hints.size())
                m_types[size_t(i)] = hints[size_t(i)];
        }
        if (hasRow) {
            try {
                checkDates();
            } catch (...) {
                sqlite3_finalize(stmt); // never left behind: it would keep the connection open
                throw;
            }
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    int columnCount() const override { return int(m_types.size()); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    FieldType columnType(int i) const override { return m_types.at(size_t(i)); }

    bool next() override
    {
        if (m_pending) {
            m_pending = false;
            return true;
        }
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            checkDates();
            return true;
        }
        m_done = true;
        check(rc, sqlite3_db_handle(m_stmt), m_statement);
        return false;
    }

    Value value(int i) const override
    {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            if (m_types[size_t(i)] == FieldType::DateTime)
                return Value::fromDateTime(double(sqlite3_column_int64(m_stmt, i)));
            return Value::fromInteger(sqlite3_column_int64(m_stmt, i));
        case SQLITE_FLOAT:
            if (m_types[size_t(i)] == FieldType::DateTime)
                return Value::fromDateTime(sqlite3_column_double(m_stmt, i));
            return Value::fromFloat(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT: {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            return Value::fromString(QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto *b = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            return Value::fromBlob(QByteArray(b, sqlite3_column_bytes(m_stmt, i)));
        }
        default:
            return {};
        }
    }

    // A DATE outside Oracle's years (arithmetic past 9999) is Oracle's error,
    // never a date the caller reads.
    void checkDates() const
    {
        for (size_t i = 0; i < m_types.size(); ++i) {
            if (m_types[i] != FieldType::DateTime)
                continue;
            const int type = sqlite3_column_type(m_stmt, int(i));
            if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && !oracle::oracleDateInRange(sqlite3_column_double(m_stmt, int(i)))) {
                const QString text = QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
                const QString stmt = oracle::redactSecrets(m_statement.trimmed());
                throw EDatabaseError(text + QLatin1Char('\n') + stmt, text, stmt);
            }
        }
    }

private:
    sqlite3_stmt *m_stmt;
    bool m_pending;
    bool m_done;
    QString m_statement;
    std::vector<FieldType> m_types;
};

// USER as Oracle returns it: a user name is upper-cased unless it was given
// quoted ("Maria" stays Maria), as Oracle's identifiers are.
QString sessionUser(const QString &given)
{
    const QString name = given.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name.toUpper();
}

class SqliteConnection : public Connection {
public:
    SqliteConnection(sqlite3 *db, QString dir, QStringList params)
        : m_db(db), m_dir(std::move(dir)), m_params(std::move(params)),
          m_user(sessionUser(paramValue(m_params, QStringLiteral("USER NAME"))))
    {
    }
    ~SqliteConnection() override
    {
        sqlite3_finalize(m_nlsQuery);
        sqlite3_close_v2(m_db);
    }

    sqlite3 *handle() const { return m_db; }

    // Installs the authorizer: from now on a caller's statement calls only functions
    // registered on the connection (the ORA_ ones, the stored code) and the
    // few of the engine's own on coreFunctions(), and reads no pragma table
    // and no virtual table of a schema file.
    void restrict()
    {
        sqlite3_stmt *stmt = nullptr;
        const char *sql = "SELECT name FROM pragma_function_list WHERE builtin = 0";
        check(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), m_db, QString::fromLatin1(sql));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            m_functions.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toLower());
        sqlite3_finalize(stmt);
        m_functions.unite(coreFunctions());
        sqlite3_set_authorizer(m_db, &SqliteConnection::authorize, this);
    }

    // The virtual tables a schema file holds (a host database has none: one
    // is planted) are refused by the authorizer.
    void findVirtualTables(const QString &schema)
    {
        const QString sql = QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type = 'table' AND rootpage = 0")
                                .arg(QString(schema).replace(QLatin1Char('"'), QLatin1String("\"\"")));
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr), m_db, sql);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            m_virtualTables.insert(schema.toUpper() + QLatin1Char('.')
                                   + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))).toUpper());
        sqlite3_finalize(stmt);
    }

    static int authorize(void *self, int action, const char *a1, const char *a2, const char *dbName, const char *)
    {
        auto *c = static_cast<SqliteConnection *>(self);
        if (!c->m_checking)
            return SQLITE_OK;
        auto name = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
        switch (action) {
        case SQLITE_FUNCTION:
            return c->m_functions.contains(name(a2).toLower()) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_PRAGMA:
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_CREATE_VTABLE:
        case SQLITE_DROP_VTABLE:
        case SQLITE_ANALYZE:
            return SQLITE_DENY;
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE: {
            const QString table = name(a1).toUpper();
            if (table.startsWith(QLatin1String("PRAGMA_")) || table.startsWith(QLatin1String("JSON_"))
                || c->m_virtualTables.contains(name(dbName).toUpper() + QLatin1Char('.') + table))
                return SQLITE_DENY;
            return SQLITE_OK;
        }
        default:
            return SQLITE_OK;
        }
    }
    oracle::Translation translation(const QString &sql) { return oracle::translate(sql, &m_sessionTables, m_lookup); }

    // The declared columns of a table or view for the translator's type
    // inference, read once per connection (and again after a statement that
    // is no query). A session table names the connection's private copy.
    const oracle::TableColumns *columnsOf(const QString &schema, const QString &table)
    {
        const QString key = schema + QLatin1Char('.') + table;
        auto it = m_columns.find(key);
        if (it != m_columns.end())
            return it->second.get();
        std::unique_ptr<oracle::TableColumns> cols;
        const QString where = !schema.isEmpty() && m_sessionTables.contains(key.toUpper()) ? QStringLiteral("temp") : schema;
        sqlite3_stmt *stmt = nullptr;
        const char *sql = where.isEmpty() ? "SELECT name, type FROM pragma_table_info(?1)"
                                          : "SELECT name, type FROM pragma_table_info(?1, ?2)";
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8(), sch = where.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            if (!where.isEmpty())
                sqlite3_bind_text(stmt, 2, sch.constData(), int(sch.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                if (!cols)
                    cols = std::make_unique<oracle::TableColumns>();
                const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                const auto *decl = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
                oracle::OraType type = oracle::OraType::Unknown;
                switch (typeFromDecl(decl)) {
                case FieldType::DateTime:
                    type = oracle::OraType::Date;
                    break;
                case FieldType::Integer:
                case FieldType::Float:
                    type = oracle::OraType::Number;
                    break;
                case FieldType::String:
                    type = oracle::OraType::Text;
                    break;
                default:
                    break;
                }
                cols->emplace_back(QString::fromUtf8(name), type);
            }
        }
        sqlite3_finalize(stmt);
        // A view's computed columns have no declared type: its query tells.
        if (cols && std::any_of(cols->begin(), cols->end(), [](const auto &c) { return c.second == oracle::OraType::Unknown; })) {
            const QString viewSql = this->viewSql(where, table);
            if (!viewSql.isEmpty()) {
                m_columns.emplace(key, nullptr); // a view naming itself stays untyped
                const std::vector<oracle::OraType> types = inferViewColumns(viewSql, m_lookup);
                for (size_t c = 0; c < cols->size() && c < types.size(); ++c)
                    if ((*cols)[c].second == oracle::OraType::Unknown)
                        (*cols)[c].second = types[c];
                m_columns.erase(key);
            }
        }
        const oracle::TableColumns *out = cols.get();
        m_columns.emplace(key, std::move(cols));
        return out;
    }

    // The CREATE VIEW text of a view (schema empty: the main and temp
    // schemas), or empty when table is no view.
    QString viewSql(const QString &schema, const QString &table)
    {
        const QString sql = schema.isEmpty()
                                ? QStringLiteral("SELECT sql FROM sqlite_temp_master WHERE type = 'view' AND upper(name) = upper(?1)"
                                                 " UNION ALL SELECT sql FROM sqlite_master WHERE type = 'view' AND upper(name) = upper(?1)")
                                : QStringLiteral("SELECT sql FROM \"%1\".sqlite_master WHERE type = 'view' AND upper(name) = upper(?1)")
                                      .arg(QString(schema).replace(QLatin1Char('"'), QLatin1String("\"\"")));
        sqlite3_stmt *stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    std::unique_ptr<Cursor> execute(const QString &sqlText, const std::vector<Value> &params) override
    {
        const oracle::Translation tr = oracle::translate(sqlText, &m_sessionTables, m_lookup);
        // A statement that changes tables may change their columns.
        if (!tr.query)
            m_columns.clear();
        const QByteArray utf8 = tr.sql.toUtf8();
        const char *tail = utf8.constData();
        const char *end = tail + utf8.size();
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_db);
        if (!tr.block && tr.statementCount > 1)
            throw EDatabaseError(QStringLiteral("ORA-00911: invalid character\n") + oracle::redactSecrets(sqlText.trimmed()),
                                 QStringLiteral("ORA-00911: invalid character"), oracle::redactSecrets(sqlText.trimmed()));
        // A mark without a value would read as NULL.
        if (size_t(tr.highestParam) > params.size())
            throw EDatabaseError(QStringLiteral("ORA-01008: not all variables bound\n") + oracle::redactSecrets(sqlText.trimmed()),
                                 QStringLiteral("ORA-01008: not all variables bound"), oracle::redactSecrets(sqlText.trimmed()), 1008);
        // Rows written are checked as Oracle checks them (lengths, keys); a
        // table's columns may change under a CREATE, ALTER or DROP.
        if (tr.changesSchema)
            oracle::dropWriteGuards(m_db);
        for (const auto &[schema, table] : tr.writeTables)
            oracle::guardWrites(m_db, schema, table);
        const bool savepoint = tr.statementCount > 1;
        if (savepoint)
            exec("SAVEPOINT ORA_BLOCK", sqlText);
        try {
            std::unique_ptr<Cursor> last;
            while (tail < end) {
                sqlite3_stmt *stmt = nullptr;
                const char *next = nullptr;
                // The authorizer holds what callers run to Oracle's names; the
                // connection's own statements and those of trusted code on its
                // handle (stored code, tests) are not held.
                m_checking = true;
                const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &stmt, &next);
                m_checking = false;
                check(rc, m_db, sqlText);
                tail = next;
                if (!stmt)
                    continue; // blanks or a lone ';'
                last.reset();
                last = run(stmt, params, sqlText, tr.columnHints);
            }
            m_changes = sqlite3_total_changes64(m_db) - changesBefore;
            if (savepoint) {
                last.reset();
                exec("RELEASE ORA_BLOCK", sqlText);
            }
            if (!last)
                last = std::make_unique<EmptyCursor>();
            return last;
        } catch (...) {
            if (savepoint) {
                sqlite3_exec(m_db, "ROLLBACK TO ORA_BLOCK", nullptr, nullptr, nullptr);
                sqlite3_exec(m_db, "RELEASE ORA_BLOCK", nullptr, nullptr, nullptr);
            }
            throw;
        }
    }

    QString backendName() const override { return QStringLiteral("SQLite"); }

    // The registered session tables that the connection's initializers made in
    // its temp schema.
    void findSessionTables(const QSet<QString> &registered)
    {
        for (const QString &dotted : registered) {
            sqlite3_stmt *stmt = nullptr;
            const char *sql = "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND upper(name) = ?1";
            check(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), m_db, QString::fromLatin1(sql));
            const QByteArray table = dotted.section(QLatin1Char('.'), -1).toUtf8();
            sqlite3_bind_text(stmt, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                m_sessionTables.insert(dotted);
            sqlite3_finalize(stmt);
        }
    }
    qint64 rowsAffected() const override { return m_changes; }

    void exec(const char *sql, const QString &forError)
    {
        check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, forError.isEmpty() ? QString::fromUtf8(sql) : forError);
    }

    void attach(const QString &file, const QString &schema)
    {
        sqlite3_stmt *stmt = nullptr;
        QString name = schema;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(name);
        check(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr), m_db, sql);
        const QByteArray path = file.toUtf8();
        sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        check(rc, m_db, sql + QStringLiteral(" -- ") + file);
        // A file that is no database fails here, naming it, not at the first query.
        const QString probe = QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(name);
        const int probeRc = sqlite3_exec(m_db, probe.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (probeRc == SQLITE_NOTADB) {
            const QString dbText = QString::fromUtf8(sqlite3_errmsg(m_db));
            throw EDatabaseError(QStringLiteral("%1: %2; every SCHEMA.sqlite file of a host database directory is a "
                                               "schema, so move other files away")
                                     .arg(file, dbText),
                                 dbText, probe, sqlite3_extended_errcode(m_db));
        }
        check(probeRc, m_db, QStringLiteral("%1 -- %2").arg(probe, file));
        findVirtualTables(schema);
        // Reports scan a million labels through indexes: read pages through a
        // memory map instead of one system call per page, and keep more of them.
        const QByteArray pragmas = QStringLiteral("PRAGMA \"%1\".mmap_size = 1073741824; PRAGMA \"%1\".cache_size = -16384;")
                                       .arg(name)
                                       .toUtf8();
        exec(pragmas.constData(), {});
    }

private:
    class EmptyCursor : public Cursor {
    public:
        int columnCount() const override { return 0; }
        QString columnName(int) const override { return {}; }
        FieldType columnType(int) const override { return FieldType::Unknown; }
        bool next() override { return false; }
        Value value(int) const override { return {}; }
    };

    // A value the engine cannot take (longer than kMaxValueBytes) fails the
    // statement: left unbound it would be stored as NULL.
    void bindValue(sqlite3_stmt *stmt, int i, const Value &v, const QString &sqlText)
    {
        int rc = SQLITE_OK;
        switch (v.type()) {
        case FieldType::String: {
            const QByteArray b = v.asString().toUtf8();
            if (b.isEmpty())
                rc = sqlite3_bind_null(stmt, i); // Oracle keeps no empty text
            else
                rc = sqlite3_bind_text(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case FieldType::Integer:
            rc = sqlite3_bind_int64(stmt, i, v.asInteger());
            break;
        case FieldType::Float: {
            const double d = v.asFloat();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
                rc = sqlite3_bind_int64(stmt, i, qint64(d));
            else
                rc = sqlite3_bind_double(stmt, i, d);
            break;
        }
        case FieldType::DateTime:
            rc = sqlite3_bind_double(stmt, i, v.asDateTime());
            break;
        case FieldType::Blob: {
            const QByteArray b = v.asBlob();
            rc = sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            rc = sqlite3_bind_null(stmt, i);
        }
        check(rc, m_db, sqlText);
    }

    // The session's value of an NLS parameter into slot (NULL without one,
    // as the table's own lookup gives); the lookup is prepared once.
    void bindSessionParameter(sqlite3_stmt *stmt, int slot, const char *parameter)
    {
        if (!m_nlsQuery)
            sqlite3_prepare_v3(m_db, "SELECT VALUE FROM temp.NLS_SESSION_PARAMETERS WHERE PARAMETER = ?1", -1,
                               SQLITE_PREPARE_PERSISTENT, &m_nlsQuery, nullptr);
        if (m_nlsQuery) {
            sqlite3_bind_text(m_nlsQuery, 1, parameter, -1, SQLITE_STATIC);
            const bool found = sqlite3_step(m_nlsQuery) == SQLITE_ROW;
            if (found)
                sqlite3_bind_value(stmt, slot, sqlite3_column_value(m_nlsQuery, 0));
            sqlite3_reset(m_nlsQuery);
            if (found)
                return;
        }
        sqlite3_bind_null(stmt, slot);
    }

    std::unique_ptr<Cursor> run(sqlite3_stmt *stmt, const std::vector<Value> &params, const QString &sqlText,
                                const std::vector<FieldType> &hints)
    {
        const int count = sqlite3_bind_parameter_count(stmt);
        const int n = std::min(count, int(params.size()));
        // A value that cannot be bound or a clock that cannot be read must not
        // leave the statement behind: an unfinalized statement keeps the
        // connection from ever closing.
        try {
            for (int i = 1; i <= n; ++i)
                bindValue(stmt, i, params[size_t(i - 1)], sqlText);
            if (count >= oracle::kSysdateSlot && sqlite3_bind_parameter_name(stmt, oracle::kSysdateSlot))
                sqlite3_bind_double(stmt, oracle::kSysdateSlot, serverClock());
            for (int i = 1; count > oracle::kParamDateSlot && i <= std::min(n, oracle::kMaxParamDateSlots); ++i)
                if (sqlite3_bind_parameter_name(stmt, oracle::kParamDateSlot + i))
                    sqlite3_bind_int(stmt, oracle::kParamDateSlot + i, params[size_t(i - 1)].type() == FieldType::DateTime);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        for (const auto &[slot, parameter] : {std::pair{oracle::kNlsNumericCharactersSlot, "NLS_NUMERIC_CHARACTERS"},
                                              std::pair{oracle::kNlsDateFormatSlot, "NLS_DATE_FORMAT"}})
            if (count >= slot && sqlite3_bind_parameter_name(stmt, slot))
                bindSessionParameter(stmt, slot, parameter);
        if (count >= oracle::kUserSlot && sqlite3_bind_parameter_name(stmt, oracle::kUserSlot)) {
            const QByteArray u = m_user.toUtf8();
            if (u.isEmpty())
                sqlite3_bind_null(stmt, oracle::kUserSlot);
            else
                sqlite3_bind_text(stmt, oracle::kUserSlot, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            // The statement's own message, then free it.
            try {
                check(rc, m_db, sqlText);
            } catch (...) {
                sqlite3_finalize(stmt);
                throw;
            }
        }
        return std::make_unique<SqliteCursor>(stmt, rc == SQLITE_ROW, sqlText, hints);
    }

    static double serverClock()
    {
        std::function<platform::TDateTime()> fn;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            fn = clockFn();
        }
        const double now = fn ? fn() : platform::Now();
        // Oracle's DATE carries whole seconds.
        return std::round(now * 86400.0) / 86400.0;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_nlsQuery = nullptr; // the session's NLS value of a parameter
    QString m_dir;
    QStringList m_params;
    QString m_user;
    oracle::SessionTables m_sessionTables;
    std::map<QString, std::unique_ptr<oracle::TableColumns>> m_columns; // nullptr: no such table
    oracle::SchemaLookup m_lookup = [this](const QString &schema, const QString &table) { return columnsOf(schema, table); };
    qint64 m_changes = 0;
    bool m_checking = false;         // a caller's statement is being prepared
    QSet<QString> m_functions;       // lower case: what the authorizer lets a statement call
    QSet<QString> m_virtualTables;   // SCHEMA.TABLE, upper case
};

} // namespace

void addConnectionInitializer(ConnectionInitializer init)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    initializers().push_back(std::move(init));
}

void setServerClock(std::function<platform::TDateTime()> clock)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    clockFn() = std::move(clock);
}

std::unique_ptr<Connection> open(const QString &dir, const QStringList &params)
{
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir())
        throw EDatabaseError(QStringLiteral("The host database directory '%1' does not exist").arg(dir));
    // Schema files are named as schemas are, in upper case (ORVEX_FIS.sqlite);
    // anything else in the directory (a copy, an editor's file) is no schema.
    static const QRegularExpression schemaName(QStringLiteral("^[A-Z][A-Z0-9_$#]{0,127}\\.sqlite$"));
    QFileInfoList files;
    for (const QFileInfo &f : QDir(dir).entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name))
        if (schemaName.match(f.fileName()).hasMatch())
            files << f;
    if (files.isEmpty())
        throw EDatabaseError(QStringLiteral("The host database directory '%1' holds no .sqlite file").arg(dir));

    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        throw EDatabaseError(text, text, {}, rc);
    }
    auto conn = std::make_unique<SqliteConnection>(raw, info.absoluteFilePath(), params);
    sqlite3_extended_result_codes(raw, 1);
    // A host and the module may write the same files: wait instead of failing at once.
    sqlite3_busy_timeout(raw, 10000);
    // "x" is an identifier, never a string, as in Oracle.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // What a host database never needs stays off: an FTS3 tokenizer given by
    // address, writes to the schema tables and other means of corrupting a
    // file (the creation, which writes the schema, has its own connections).
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // No single value longer than this, whatever makes it.
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    if (sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, -1) < files.size())
        throw EDatabaseError(QStringLiteral("The host database directory '%1' holds more schemas than can be attached").arg(dir));
    for (const QFileInfo &f : files)
        conn->attach(f.absoluteFilePath(), f.completeBaseName().toUpper());
    conn->exec("PRAGMA case_sensitive_like = ON", {}); // Oracle's LIKE is case-sensitive
    conn->exec("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY", {});
    // The session's NLS settings (ALTER SESSION changes them): implicit
    // conversions between dates, numbers and text read them. Oracle's
    // defaults for an AMERICAN session.
    conn->exec("CREATE TEMP TABLE IF NOT EXISTS NLS_SESSION_PARAMETERS (PARAMETER VARCHAR2(30) PRIMARY KEY,"
               " VALUE VARCHAR2(64));"
               "INSERT OR IGNORE INTO temp.NLS_SESSION_PARAMETERS VALUES ('NLS_LANGUAGE', 'AMERICAN'),"
               " ('NLS_TERRITORY', 'AMERICA'), ('NLS_DATE_FORMAT', 'DD-MON-RR'), ('NLS_NUMERIC_CHARACTERS', '.,')",
               {});
    check(oracle::registerOracleFunctions(raw), raw, QStringLiteral("registering Oracle functions"));

    std::vector<ConnectionInitializer> inits;
    QSet<QString> sessionTables;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        inits = initializers();
    }
    sessionTables = registeredSessionTables();
    for (const ConnectionInitializer &init : inits)
        init(raw, info.absoluteFilePath(), params);
    conn->findSessionTables(sessionTables);
    conn->restrict();
    return conn;
}

QString translateOracle(const QString &sql)
{
    return oracle::translate(sql).sql;
}

oracle::Translation translateOn(Connection *c, const QString &sql)
{
    auto *s = dynamic_cast<SqliteConnection *>(c);
    return s ? s->translation(sql) : oracle::translate(sql);
}

sqlite3 *nativeHandle(Connection *c)
{
    auto *s = dynamic_cast<SqliteConnection *>(c);
    return s ? s->handle() : nullptr;
}

} // namespace db::sqlite
