// PostgreSQL over libpq. See postgres_backend.h for the conventions.
#include "db/postgres_backend.h"
#include "oracle/postgres/errors.h"
#include "oracle/translator.h"
#include "db/row_queue.h"
#include "db/session.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <libpq-fe.h>
#include <optional>
#include <string>
#include <unordered_map>

namespace db {

namespace postgres {
std::vector<ConnectionInitializer> &initializers();
QStringList registeredSessionSettings();
}

using platform::EDatabaseError;

namespace {

// Type OIDs of the server's built-in types (pg_type.oid; fixed across versions).
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// Prepared statements kept per connection; the oldest go beyond this.
constexpr size_t kStatementCacheSize = 200;

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString utf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

QString quoteIdent(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The password values a server name carries, as written and as libpq decodes
// them: URI user info, a URI query key that decodes to "password" (pass%77ord
// is one), and key=value pairs. libpq's own parse adds what it made of them.
QStringList passwordsIn(const QString &serverName)
{
    QStringList out;
    const QString s = serverName.trimmed();
    auto add = [&](const QString &raw) {
        if (raw.isEmpty())
            return;
        out << raw;
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.toUtf8()));
        if (decoded != raw && !decoded.isEmpty())
            out << decoded;
    };
    static const QRegularExpression scheme(QStringLiteral("^postgres(?:ql)?://"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = scheme.match(s); m.hasMatch()) {
        const qsizetype query = s.indexOf(QLatin1Char('?'));
        const QString authority = s.mid(m.capturedEnd(), (query < 0 ? s.size() : query) - m.capturedEnd()).section(QLatin1Char('/'), 0, 0);
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0 && authority.left(at).contains(QLatin1Char(':')))
            add(authority.left(at).section(QLatin1Char(':'), 1));
        if (query >= 0)
            for (const QString &pair : s.mid(query + 1).split(QLatin1Char('&'))) {
                const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toUtf8()));
                if (key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
                    add(pair.section(QLatin1Char('='), 1));
            }
    } else {
        static const QRegularExpression keyValue(
            QStringLiteral("\\bpassword\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|[^\\s]*)"), QRegularExpression::CaseInsensitiveOption);
        for (auto it = keyValue.globalMatch(s); it.hasNext();) {
            QString v = it.next().captured(1);
            if (v.startsWith(QLatin1Char('\'')) && v.size() >= 2) {
                out << v;
                v = v.mid(1, v.size() - 2).replace(QLatin1String("\\'"), QLatin1String("'")).replace(QLatin1String("\\\\"), QLatin1String("\\"));
            }
            add(v);
        }
    }
    if (PQconninfoOption *opts = PQconninfoParse(s.toUtf8().constData(), nullptr)) {
        for (PQconninfoOption *o = opts; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
                out << QString::fromUtf8(o->val);
        PQconninfoFree(opts);
    }
    // The longest first: a password that holds another is masked whole.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    out.removeDuplicates();
    return out;
}

// Passwords out of a connection string or message: the given secrets, then
// URI user info, URI query and key=value forms.
QString maskPasswords(QString s, const QStringList &secrets)
{
    QStringList all = secrets;
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : all)
        if (!secret.isEmpty())
            s.replace(secret, QStringLiteral("***"));
    static const QRegularExpression uriUser(QStringLiteral("(://[^:/@\\s]*:)[^@/\\s]*@"));
    static const QRegularExpression keyValue(
        QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|[^\\s&]*)"), QRegularExpression::CaseInsensitiveOption);
    s.replace(uriUser, QStringLiteral("\\1***@"));
    s.replace(keyValue, QStringLiteral("\\1***"));
    return s;
}

QString connectionFault(const QString &serverText)
{
    // libpq's login failures carry no SQLSTATE; its wording is stable.
    static const QStringList login = {QStringLiteral("password authentication failed"),
                                      QStringLiteral("no password supplied"), QStringLiteral("does not exist"),
                                      QStringLiteral("authentication failed")};
    if (serverText.contains(QLatin1String("database \"")) && serverText.contains(QLatin1String("does not exist")))
        return QStringLiteral("ORA-12514: TNS:listener does not currently know of service requested in connect descriptor");
    for (const QString &w : login)
        if (serverText.contains(w))
            return QStringLiteral("ORA-01017: invalid username/password; logon denied");
    if (serverText.contains(QLatin1String("URI")) || serverText.contains(QLatin1String("connection info string"))
        || serverText.contains(QLatin1String("invalid connection option")) || serverText.contains(QLatin1String("invalid percent")))
        return QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified");
    return QStringLiteral("ORA-12541: TNS:no listener");
}

int oracleNumber(const QString &oracleText) { return oracleText.mid(4, 5).toInt(); }

// One path for every server error: Oracle's text where there is one, the
// server's own (secrets masked) in parentheses, then the statement.
[[noreturn]] void throwResultError(const PGresult *r, PGconn *conn, const QString &statement)
{
    const QString sqlstate = r ? utf8(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    QString primary = r ? utf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (primary.isEmpty())
        primary = utf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    QString oracle;
    if (r) {
        auto field = [&](int code) { return utf8(PQresultErrorField(r, code)); };
        oracle = oracle::postgres::errorText({sqlstate, primary, field(PG_DIAG_SCHEMA_NAME), field(PG_DIAG_TABLE_NAME),
                                              field(PG_DIAG_COLUMN_NAME), field(PG_DIAG_CONSTRAINT_NAME),
                                              field(PG_DIAG_STATEMENT_POSITION).toInt(), statement});
    } else {
        oracle = oracle::postgres::errorText({sqlstate, primary, {}, {}, {}, {}, 0});
    }
    if (oracle.isEmpty() && sqlstate.isEmpty() && PQstatus(conn) == CONNECTION_BAD)
        oracle = QStringLiteral("ORA-03113: end-of-file on communication channel");
    const QString own = oracle::scrubSecrets(primary, statement);
    const QString dbText = oracle.isEmpty() ? own : oracle;
    const QString head = oracle.isEmpty() ? own : oracle + QStringLiteral(" (") + own + QLatin1Char(')');
    const QString stmt = oracle::redactSecrets(statement.trimmed());
    throw EDatabaseError(stmt.isEmpty() ? head : head + QLatin1Char('\n') + stmt, dbText, stmt,
                         oracle.isEmpty() ? 0 : oracleNumber(oracle));
}

// Discards what is left of the current command's results (rows of a COPY
// included).
void drain(PGconn *conn)
{
    while (PGresult *r = PQgetResult(conn)) {
        const bool copy = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        char *line = nullptr;
        while (copy && PQgetCopyData(conn, &line, 0) > 0)
            PQfreemem(line);
    }
}

bool isTextType(Oid t) { return t == kText || t == kVarchar || t == kBpchar || t == kName || t == kChar || t == kUnknown; }

int numericScale(int typmod) { return typmod < 0 ? -1 : ((typmod - 4) & 0xffff); }

FieldType fieldType(Oid type, int typmod)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: case kBool:
        return FieldType::Integer;
    case kNumeric:
        return numericScale(typmod) == 0 ? FieldType::Integer : FieldType::Float;
    case kFloat4: case kFloat8:
        return FieldType::Float;
    case kDate: case kTimestamp: case kTimestampTz:
        return FieldType::DateTime;
    case kBytea:
        return FieldType::Blob;
    default:
        return isTextType(type) ? FieldType::String : FieldType::Unknown;
    }
}

double parseFloatSlow(const char *s, int len)
{
    const QByteArray t = QByteArray::fromRawData(s, len);
    if (t == "NaN")
        return std::nan("");
    if (t == "Infinity")
        return HUGE_VAL;
    if (t == "-Infinity")
        return -HUGE_VAL;
    return t.toDouble();
}

// The server's decimal text to the nearest double, without a copy. A numeric
// beyond a double's range is an infinity (or a zero, below it).
double parseFloat(const char *s, int len)
{
    double d = 0;
    const auto [end, ec] = std::from_chars(s, s + len, d);
    const bool negative = len > 0 && s[0] == '-';
    if (end == s + len && len > 0 && (negative || (s[0] >= '0' && s[0] <= '9'))) {
        if (ec == std::errc())
            return d;
        if (ec == std::errc::result_out_of_range) {
            const bool tiny = s[negative ? 1 : 0] == '0';
            return negative ? (tiny ? -0.0 : -HUGE_VAL) : (tiny ? 0.0 : HUGE_VAL);
        }
    }
    return parseFloatSlow(s, len);
}

// Server date-time text (DateStyle ISO: "2024-02-29 13:45:30.25", "0044-03-15
// BC", years past 9999 with more digits) read straight into a TDateTime of the
// wall clock it names: a value without a zone passes no time zone (and no
// look-up of the local one per value). Fractions round to the millisecond.
std::optional<platform::TDateTime> parseIsoDateTime(const char *s, int len)
{
    const char *p = s, *end = s + len;
    const bool bc = len > 3 && std::memcmp(end - 3, " BC", 3) == 0;
    if (bc)
        end -= 3;
    auto digits = [&](int count, int &out) {
        out = 0;
        for (int i = 0; i < count; ++i, ++p) {
            if (p >= end || *p < '0' || *p > '9')
                return false;
            out = out * 10 + (*p - '0');
        }
        return true;
    };
    auto expect = [&](char c) { return p < end && *p++ == c; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const char *yearStart = p;
    while (p < end && *p >= '0' && *p <= '9' && p - yearStart < 7)
        year = year * 10 + (*p++ - '0');
    if (p - yearStart < 4 || !expect('-') || !digits(2, month) || !expect('-') || !digits(2, day))
        return std::nullopt;
    qint64 micros = 0;
    if (p < end) {
        if (!expect(' ') || !digits(2, hour) || !expect(':') || !digits(2, minute) || !expect(':') || !digits(2, second))
            return std::nullopt;
        if (p < end) {
            if (!expect('.'))
                return std::nullopt;
            int scale = 0;
            while (p < end && *p >= '0' && *p <= '9' && scale < 6) {
                micros = micros * 10 + (*p++ - '0');
                ++scale;
            }
            if (scale == 0 || p != end)
                return std::nullopt;
            for (; scale < 6; ++scale)
                micros *= 10;
        }
    }
    // Qt counts years as the server writes them: 1 BC is year -1.
    const QDate date(bc ? -year : year, month, day);
    if (!date.isValid() || hour > 24 || minute > 59 || second > 60)
        return std::nullopt;
    const qint64 ms = (qint64(hour) * 3600 + minute * 60 + second) * 1000 + (micros + 500) / 1000;
    return platform::fromQDate(date) + double(ms) / 86400000.0;
}

// Server date-time text (DateStyle ISO) to a TDateTime of the local wall clock.
// The server's infinities have no TDateTime: they read as null.
Value parseDateTime(Oid type, const char *s, int len)
{
    if (len >= 8 && std::memcmp(s + len - 8, "infinity", 8) == 0)
        return {};
    if (type != kTimestampTz)
        if (const auto t = parseIsoDateTime(s, len))
            return Value::fromDateTime(*t);
    const QString text = QString::fromLatin1(s, len);
    if (type == kDate)
        return Value::fromDateTime(platform::fromQDate(QDate::fromString(text, Qt::ISODate)));
    QString t = text;
    t.replace(10, 1, QLatin1Char('T'));
    if (type == kTimestampTz) {
        // "+03" or "-02:30" at the end: ISO wants hours and minutes.
        static const QRegularExpression zone(QStringLiteral("([+-]\\d\\d)$"));
        t.replace(zone, QStringLiteral("\\1:00"));
        return Value::fromDateTime(platform::fromQDateTime(QDateTime::fromString(t, Qt::ISODateWithMs).toLocalTime()));
    }
    return Value::fromDateTime(platform::fromQDateTime(QDateTime::fromString(t, Qt::ISODateWithMs)));
}

qint64 parseInteger(const char *s, int len, bool *ok)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(s, s + len, v);
    *ok = ec == std::errc() && end == s + len && len > 0;
    return v;
}

// A value the server wrote as text (not NULL).
Value textValue(const char *s, int len, Oid type, int typmod)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: {
        bool ok = false;
        const qint64 v = parseInteger(s, len, &ok);
        return Value::fromInteger(ok ? v : QByteArray::fromRawData(s, len).toLongLong());
    }
    case kBool:
        return Value::fromInteger(s[0] == 't' ? 1 : 0);
    case kNumeric: {
        if (numericScale(typmod) == 0) {
            bool ok = false;
            const qint64 v = parseInteger(s, len, &ok);
            if (ok)
                return Value::fromInteger(v);
        }
        return Value::fromFloat(parseFloat(s, len));
    }
    case kFloat4: case kFloat8:
        return Value::fromFloat(parseFloat(s, len));
    case kDate: case kTimestamp: case kTimestampTz:
        return parseDateTime(type, s, len);
    case kBytea: {
        size_t n = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
        const QByteArray b(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return Value::fromBlob(b);
    }
    default:
        return Value::fromString(QString::fromUtf8(s, len));
    }
}

// A field of COPY's text format without its backslash escapes (COPY TO
// writes these and no others: the control characters and the backslash).
void unescapeCopyField(const char *s, const char *end, std::string &out)
{
    out.clear();
    while (s < end) {
        if (*s != '\\' || s + 1 >= end) {
            out += *s++;
            continue;
        }
        const char c = s[1];
        s += 2;
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        default: out += c;
        }
    }
}

// A bound parameter: its type (0: let the server infer it, as for a literal),
// text (or bytes) and format.
struct Bound {
    Oid type = 0;
    std::optional<QByteArray> data;
    int format = 0;
};

// emptyIsNull: Oracle's statements, where an empty text is NULL.
Bound bind(const Value &v, bool emptyIsNull)
{
    Bound b;
    switch (v.type()) {
    case FieldType::Unknown:
        break;
    case FieldType::Integer:
        b.type = kInt8;
        b.data = QByteArray::number(v.asInteger());
        break;
    case FieldType::Float: {
        // The shortest decimal that reads back as the same double: 0.1 is 0.1.
        const double d = v.asFloat();
        b.type = kNumeric;
        if (std::isnan(d)) {
            b.data = QByteArray("NaN");
        } else if (std::isinf(d)) {
            b.data = QByteArray(d > 0 ? "Infinity" : "-Infinity");
        } else {
            char buf[64];
            const auto res = std::to_chars(buf, buf + sizeof buf, d);
            b.data = QByteArray(buf, int(res.ptr - buf));
        }
        break;
    }
    case FieldType::DateTime: {
        int y, mo, d, h, mi, s, ms;
        platform::DecodeDate(v.asDateTime(), y, mo, d);
        platform::DecodeTime(v.asDateTime(), h, mi, s, ms);
        b.type = kTimestamp;
        b.data = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms).toLatin1();
        break;
    }
    case FieldType::Blob:
        b.type = kBytea;
        b.data = v.asBlob();
        b.format = 1;
        break;
    case FieldType::String:
        // Oracle keeps no empty text: an empty one is NULL.
        if (emptyIsNull && v.asString().isEmpty())
            break;
        b.data = v.asString().toUtf8();
        break;
    }
    return b;
}

// First word of a statement, upper case, past blanks, comments and parentheses.
QString firstWord(const QString &sql)
{
    static const QRegularExpression lead(QStringLiteral("^(?:\\s|\\(|--[^\\n]*\\n?|/\\*.*?\\*/)*([A-Za-z]+)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return lead.match(sql).captured(1).toUpper();
}

class PgCursor;

} // namespace

struct PostgresConnection::Impl {
    PGconn *conn = nullptr;
    qint64 rowsAffected = 0;
    bool oracle = true; // statements in the Oracle dialect, translated (else the server's own SQL)
    // The names Oracle gives the unaliased expression columns of the statement
    // being run (empty for the others); the server cuts long names short.
    const std::vector<QString> *resultNames = nullptr;
    oracle::SessionTables sessionTables;
    // Translations by statement text, and the declared columns of the tables
    // they name (for the types of computed columns); both forgotten after a
    // statement that may change a table's shape.
    std::unordered_map<QString, std::shared_ptr<const oracle::Translation>> translations;
    std::map<QString, std::unique_ptr<oracle::TableColumns>> columns;
    oracle::SchemaLookup lookup = [this](const QString &schema, const QString &table) { return columnsOf(schema, table); };
    PgCursor *active = nullptr; // the cursor whose rows are still arriving
    std::unordered_map<QString, QByteArray> statements; // key -> prepared statement name
    std::deque<QString> statementOrder;
    quint64 statementCounter = 0;

    PostgresConnection *self = nullptr;
    QStringList params; // the connection's parameter list, less its password (for the initializers)
    // A lost connection is made again on the next statement, with the session
    // as it was: the set-up, then what the snapshot of the session's own state
    // (custom settings, session tables) held after the last change, then the
    // last SET ROLE. Not after a loss inside a transaction: its work is gone,
    // so every statement fails as the loss did until the caller rolls back.
    bool inTransaction = false; // a transaction was open when the statement began
    bool lostInTransaction = false;
    bool needsSetUp = false;    // reconnected, the set-up not (yet) done
    QString snapshotQuery;      // reads the state below: one row, JSON texts
    QStringList snapshotTables; // pg_temp tables of the session
    QByteArray snapshotSettings; // {"name": "value", ...}
    std::vector<QByteArray> snapshotRows; // per table, a JSON array of its rows
    std::optional<std::pair<QString, std::vector<Value>>> roleStatement;

    void setUp();
    void noteTransaction();
    void ensureConnected(const QString &sqlText);
    void reconnect(const QString &sqlText);
    void takeSnapshot();
    void restoreSnapshot(const QStringList &tables, const std::vector<QByteArray> &rows, const QByteArray &settings);
    // readThrough: the caller reads a query's rows at once (executeReadThrough).
    std::unique_ptr<Cursor> execute(const QString &sqlText, const std::vector<Value> &params, bool readThrough);
    std::unique_ptr<Cursor> executeOracle(const QString &sqlText, const std::vector<Value> &params, bool readThrough);

    // The prepared statement's name; empty with the server's answer in failure.
    QByteArray prepared(const QString &key, const QString &text, const std::vector<Oid> &types, Result *failure);
    void forget(const QString &key);
    void detachActive();
    const oracle::TableColumns *columnsOf(const QString &schema, const QString &table);
    std::shared_ptr<const oracle::Translation> translation(const QString &sql);
    // bulk: a query's rows through COPY (for a caller that reads them all at once).
    std::unique_ptr<Cursor> run(const QString &text, const std::vector<Value> &params, const QString &sqlText,
                                bool bulk = false);
    std::unique_ptr<Cursor> copyRows(const PGresult *meta, const QString &query, bool cancellable, const QString &sqlText);
    std::unique_ptr<Cursor> changeRole(const oracle::Translation::RoleChange &rc, const std::vector<Value> &params,
                                       const QString &sqlText);
    void exec(const char *sql, const QString &forError);
    void noteCommand(const PGresult *r);
};

namespace {

class PgCursor final : public Cursor {
public:
    // copy: the rows come as COPY's text lines, in the columns meta describes.
    PgCursor(PostgresConnection::Impl *owner, const PGresult *meta, QString statement, bool cancelOnClose,
             bool copy = false)
        : m_owner(owner), m_statement(std::move(statement)), m_cancelOnClose(cancelOnClose), m_copy(copy)
    {
        const int n = meta ? PQnfields(meta) : 0;
        for (int i = 0; i < n; ++i) {
            m_names << QString::fromUtf8(PQfname(meta, i));
            // Oracle reports an unquoted name in upper case; the server folded it.
            if (owner->oracle && m_names.back() == m_names.back().toLower())
                m_names.back() = m_names.back().toUpper();
            if (owner->resultNames && size_t(n) == owner->resultNames->size() && !(*owner->resultNames)[size_t(i)].isEmpty())
                m_names.back() = (*owner->resultNames)[size_t(i)];
            m_types.push_back(PQftype(meta, i));
            m_mods.push_back(PQfmod(meta, i));
        }
        m_lastText.resize(m_types.size());
    }

    ~PgCursor() override
    {
        if (!streaming())
            return;
        m_owner->active = nullptr;
        // An early close: a query outside a transaction block is cancelled
        // (nothing of it is kept anyway); anything else runs to its end, since a
        // cancel would abort the caller's transaction or undo a write.
        if (m_cancelOnClose) {
            if (PGcancel *c = PQgetCancel(m_owner->conn)) {
                char err[256];
                PQcancel(c, err, sizeof err);
                PQfreeCancel(c);
            }
        }
        drain(m_owner->conn);
    }

    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int i) const override { return m_names.value(i); }
    FieldType columnType(int i) const override
    {
        return i >= 0 && size_t(i) < m_types.size() ? fieldType(m_types[size_t(i)], m_mods[size_t(i)]) : FieldType::Unknown;
    }

    bool next() override
    {
        if (m_pending) {
            m_row = rowOf(m_pending.get());
            m_pending.reset();
            return true;
        }
        if (m_buffer.pop(m_row))
            return true;
        m_row.clear();
        if (m_error)
            rethrow();
        if (!streaming())
            return false;
        if (receive(m_row))
            return true;
        if (m_error)
            rethrow();
        return false;
    }

    Value value(int i) const override { return i >= 0 && size_t(i) < m_row.size() ? m_row[size_t(i)] : Value(); }

    void setPending(Result first) { m_pending = std::move(first); }

    // The connection is wanted for another statement: the rest of the rows
    // (and any error after them) wait here, beyond a few MB in a temporary file.
    void detach()
    {
        std::vector<Value> row;
        while (streaming())
            if (receive(row))
                m_buffer.push(std::move(row));
    }

    void orphan() { m_owner = nullptr; }

private:
    bool streaming() const { return m_owner && m_owner->active == this; }

    // The next row from the server; false at the end of them (or at an error,
    // then kept for the caller).
    bool receive(std::vector<Value> &row)
    {
        PGconn *conn = m_owner->conn;
        if (!m_copy) {
            Result r(PQgetResult(conn));
            if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
                row = rowOf(r.get());
                return true;
            }
            finish(std::move(r));
            return false;
        }
        char *line = nullptr;
        const int n = PQgetCopyData(conn, &line, 0);
        if (n > 0) {
            const bool ok = copyRow(line, n, row);
            PQfreemem(line);
            if (ok)
                return true;
            // Never from the server's own COPY of the columns described.
            while (PQgetCopyData(conn, &line, 0) > 0)
                PQfreemem(line);
            finish(Result(PQgetResult(conn)));
            m_error = std::make_exception_ptr(EDatabaseError(
                QStringLiteral("The server's rows do not match the statement's columns\n") + oracle::redactSecrets(m_statement.trimmed())));
            return false;
        }
        if (line)
            PQfreemem(line);
        finish(Result(PQgetResult(conn)));
        return false;
    }

    // One line of COPY's text format: fields between tabs, \N for NULL.
    bool copyRow(const char *line, int n, std::vector<Value> &row)
    {
        const char *p = line, *end = line + n;
        if (end > p && end[-1] == '\n')
            --end;
        row.clear();
        row.reserve(m_types.size());
        for (size_t col = 0; col < m_types.size(); ++col) {
            if (col > 0) {
                if (p >= end || *p != '\t')
                    return false;
                ++p;
            }
            const char *start = p;
            bool escaped = false;
            while (p < end && *p != '\t') {
                if (*p == '\\') {
                    escaped = true;
                    ++p;
                }
                if (p < end)
                    ++p;
            }
            if (p - start == 2 && start[0] == '\\' && start[1] == 'N') {
                row.emplace_back();
            } else if (!escaped) {
                row.push_back(field(col, start, int(p - start)));
            } else {
                unescapeCopyField(start, p, m_scratch);
                row.push_back(field(col, m_scratch.data(), int(m_scratch.size())));
            }
        }
        return p == end;
    }

    std::vector<Value> rowOf(const PGresult *r)
    {
        std::vector<Value> row;
        row.reserve(m_types.size());
        for (size_t i = 0; i < m_types.size(); ++i)
            row.push_back(PQgetisnull(r, 0, int(i)) ? Value() : field(i, PQgetvalue(r, 0, int(i)), PQgetlength(r, 0, int(i))));
        return row;
    }

    // A column's value from the server's text. A text the same as the
    // column's in the row before (a report's line and product names, its
    // heading columns) shares that row's string: no copy, no decoding.
    Value field(size_t col, const char *s, int len)
    {
        if (!isTextType(m_types[col]))
            return textValue(s, len, m_types[col], m_mods[col]);
        LastText &last = m_lastText[col];
        if (!last.set || last.raw.size() != size_t(len) || std::memcmp(last.raw.data(), s, size_t(len)) != 0) {
            last.raw.assign(s, size_t(len));
            last.value = textValue(s, len, m_types[col], m_mods[col]);
            last.set = true;
        }
        return last.value;
    }

    // The end of the rows: a completion (rows affected) or an error, then
    // nothing more from this command.
    void finish(Result r)
    {
        PGconn *conn = m_owner->conn;
        m_owner->active = nullptr;
        if (r && (PQresultStatus(r.get()) == PGRES_TUPLES_OK || (m_copy && PQresultStatus(r.get()) == PGRES_COMMAND_OK))) {
            m_owner->noteCommand(r.get());
        } else {
            try {
                throwResultError(r.get(), conn, m_statement);
            } catch (const EDatabaseError &) {
                m_error = std::current_exception();
            }
        }
        drain(conn);
        m_owner->noteTransaction();
    }

    [[noreturn]] void rethrow()
    {
        std::exception_ptr e = std::exchange(m_error, nullptr);
        std::rethrow_exception(e);
    }

    PostgresConnection::Impl *m_owner;
    QString m_statement;
    bool m_cancelOnClose;
    bool m_copy;
    std::string m_scratch;
    struct LastText {
        std::string raw;
        Value value;
        bool set = false;
    };
    std::vector<LastText> m_lastText; // per column
    QStringList m_names;
    std::vector<Oid> m_types;
    std::vector<int> m_mods;
    Result m_pending;
    RowQueue m_buffer;
    std::vector<Value> m_row;
    std::exception_ptr m_error;
};

} // namespace

void PostgresConnection::Impl::detachActive()
{
    if (active)
        active->detach();
}

void PostgresConnection::Impl::noteCommand(const PGresult *r)
{
    const char *tuples = PQcmdTuples(const_cast<PGresult *>(r));
    if (tuples && *tuples) {
        const QByteArray status(PQcmdStatus(const_cast<PGresult *>(r)));
        // SELECT reports its row count too; only writes count as affected.
        if (!status.startsWith("SELECT") && !status.startsWith("FETCH") && !status.startsWith("MOVE") && !status.startsWith("COPY"))
            rowsAffected = QByteArray(tuples).toLongLong();
    }
}

QByteArray PostgresConnection::Impl::prepared(const QString &key, const QString &text, const std::vector<Oid> &types,
                                              Result *failure)
{
    if (auto it = statements.find(key); it != statements.end())
        return it->second;
    const QByteArray name = "orvex_" + QByteArray::number(++statementCounter);
    Result r(PQprepare(conn, name.constData(), text.toUtf8().constData(), int(types.size()), types.data()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        *failure = std::move(r);
        return {};
    }
    // Statements beyond the cache go, oldest first; not while a failed
    // transaction refuses every command but ROLLBACK (they go later).
    while (statementOrder.size() >= kStatementCacheSize && PQtransactionStatus(conn) != PQTRANS_INERROR) {
        const QString old = statementOrder.front();
        Result d(PQexec(conn, ("DEALLOCATE " + statements[old]).constData()));
        forget(old);
    }
    statements.emplace(key, name);
    statementOrder.push_back(key);
    return name;
}

void PostgresConnection::Impl::forget(const QString &key)
{
    statements.erase(key);
    for (auto it = statementOrder.begin(); it != statementOrder.end(); ++it)
        if (*it == key) {
            statementOrder.erase(it);
            break;
        }
}

PostgresConnection::PostgresConnection(const QString &serverName, const QStringList &params) : d(std::make_unique<Impl>())
{
    const QString user = paramValue(params, QStringLiteral("USER NAME"));
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    // A password inside the server name itself is a secret too, whatever
    // spelling of its key libpq accepts.
    QStringList secrets = passwordsIn(serverName);
    if (!password.isEmpty())
        secrets << password;

    // The server name expands in place of dbname; what follows it overrides it.
    std::vector<QByteArray> keys = {"dbname", "client_encoding", "fallback_application_name"};
    std::vector<QByteArray> values = {serverName.toUtf8(), "UTF8", "orvex"};
    if (!user.isEmpty()) {
        keys.emplace_back("user");
        values.push_back(user.toUtf8());
    }
    if (!password.isEmpty()) {
        keys.emplace_back("password");
        values.push_back(password.toUtf8());
    }
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    d->conn = PQconnectdbParams(k.data(), v.data(), 1);
    for (QByteArray &value : values)
        value.fill('\0');
    if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) {
        const QString own = maskPasswords(d->conn ? utf8(PQerrorMessage(d->conn)).trimmed() : QStringLiteral("out of memory"), secrets);
        PQfinish(d->conn);
        d->conn = nullptr;
        const QString oracle = connectionFault(own);
        throw EDatabaseError(QStringLiteral("%1 (%2)\n%3").arg(oracle, own, maskPasswords(postgres::redactedServerName(serverName), secrets)),
                             oracle, {}, oracleNumber(oracle));
    }
    d->self = this;
    d->oracle = paramValue(params, QStringLiteral("SQL DIALECT")).trimmed().compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) != 0;
    for (const QString &line : params)
        if (paramValue({line}, QStringLiteral("PASSWORD")).isNull())
            d->params << line;
    try {
        d->setUp();
        d->takeSnapshot();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        PQfinish(d->conn);
        d->conn = nullptr;
        throw;
    }
}

// The session's set-up, on connecting and again on reconnecting.
void PostgresConnection::Impl::setUp()
{
    // The server's notices (NOTICE, WARNING) are no errors and no business of
    // the host's standard error.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    // Date-times as the reader expects them, whatever the server's defaults.
    // No JIT: a report's statement over a few hundred thousand rows,
    // estimated far above the thresholds, spent longer compiling (seconds,
    // with inlining and optimisation) than it saved.
    Result r(PQexec(conn, "SET DateStyle = ISO, YMD; SET IntervalStyle = iso_8601; SET jit = off"));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throwResultError(r.get(), conn, QStringLiteral("SET DateStyle = ISO, YMD"));
    if (oracle) {
        // The compatibility schema's functions and operators come before the
        // server's own (its date arithmetic is Oracle's), and the session's
        // NLS settings live in a table of the connection's own.
        exec("DO $$ BEGIN IF to_regnamespace('orvex_ora') IS NOT NULL THEN"
                " PERFORM set_config('search_path', 'orvex_ora, pg_catalog, ' || current_setting('search_path'), false);"
                " END IF; END $$",
                {});
        // A server that takes no writes (a standby) refuses the table: the
        // connection still opens for what needs no session formats.
        Result nls(PQexec(conn,
                          "CREATE TEMP TABLE IF NOT EXISTS nls_session_parameters (parameter varchar(30) PRIMARY KEY,"
                          " value varchar(64));"
                          "INSERT INTO pg_temp.nls_session_parameters VALUES ('NLS_LANGUAGE', 'AMERICAN'),"
                          " ('NLS_TERRITORY', 'AMERICA'), ('NLS_DATE_FORMAT', 'DD-MON-RR'),"
                          " ('NLS_NUMERIC_CHARACTERS', '.,') ON CONFLICT DO NOTHING"));
        // The database's own set-up of a session, as a logon trigger would
        // run it: orvex_ora.on_logon() makes the session's tables and names
        // them (SCHEMA.TABLE) for the translation. Whoever connects gets it,
        // the module's own connection as much as a host's.
        Result hook(PQexec(conn, "SELECT to_regprocedure('orvex_ora.on_logon()') IS NOT NULL"));
        if (hook && PQresultStatus(hook.get()) == PGRES_TUPLES_OK && PQntuples(hook.get()) == 1
            && PQgetvalue(hook.get(), 0, 0)[0] == 't') {
            Result made(PQexec(conn, "SELECT * FROM orvex_ora.on_logon()"));
            // A standby makes no tables: its sessions have none (they read).
            const bool readOnly = made && QByteArray(PQresultErrorField(made.get(), PG_DIAG_SQLSTATE)) == "25006";
            if (!readOnly && (!made || PQresultStatus(made.get()) != PGRES_TUPLES_OK))
                throwResultError(made.get(), conn, QStringLiteral("SELECT * FROM orvex_ora.on_logon()"));
            for (int i = 0; i < PQntuples(made.get()); ++i)
                sessionTables.insert(QString::fromUtf8(PQgetvalue(made.get(), i, 0)).trimmed().toUpper());
        }
    }
    for (const postgres::ConnectionInitializer &init : postgres::initializers())
        init(*self, params);
    // The registered session tables the initializers made for this connection
    // (those the logon function named are known already): one round trip.
    if (oracle) {
        QStringList unknown;
        for (const QString &dotted : registeredSessionTables())
            if (!sessionTables.contains(dotted))
                unknown << dotted;
        if (!unknown.isEmpty()) {
            QStringList names;
            for (const QString &dotted : unknown)
                names << QLatin1Char('"') + QStringLiteral("pg_temp.") + dotted.section(QLatin1Char('.'), -1).toLower()
                             + QLatin1Char('"');
            const QByteArray array = '{' + names.join(QLatin1Char(',')).toUtf8() + '}';
            const char *values[] = {array.constData()};
            Result t(PQexecParams(conn, "SELECT to_regclass(n) IS NOT NULL FROM unnest($1::text[]) WITH ORDINALITY AS u(n, i) ORDER BY i",
                                  1, nullptr, values, nullptr, nullptr, 0));
            if (t && PQresultStatus(t.get()) == PGRES_TUPLES_OK && PQntuples(t.get()) == unknown.size())
                for (int i = 0; i < unknown.size(); ++i)
                    if (PQgetvalue(t.get(), i, 0)[0] == 't')
                        sessionTables.insert(unknown.at(i));
        }
    }
    // What the initializers ran was translated before the session tables were known.
    translations.clear();
    columns.clear();
    // What a reconnect brings back: the registered session settings (as
    // orvex.empresa) and the rows of the session's own tables.
    snapshotTables.clear();
    snapshotQuery.clear();
    if (oracle) {
        QStringList names{QStringLiteral("nls_session_parameters")};
        for (const QString &dotted : std::as_const(sessionTables))
            names << dotted.section(QLatin1Char('.'), -1).toLower();
        const QByteArray array = '{' + names.join(QLatin1Char(',')).toUtf8() + '}';
        const char *values[] = {array.constData()};
        Result t(PQexecParams(conn, "SELECT n FROM unnest($1::text[]) AS u(n) WHERE to_regclass('pg_temp.' || quote_ident(n)) IS NOT NULL",
                              1, nullptr, values, nullptr, nullptr, 0));
        if (t && PQresultStatus(t.get()) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(t.get()); ++i)
                snapshotTables << utf8(PQgetvalue(t.get(), i, 0));
        QStringList settings;
        for (QString name : postgres::registeredSessionSettings())
            settings << QLatin1Char('\'') + name.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        snapshotQuery = QStringLiteral("SELECT (SELECT coalesce(json_object_agg(n, pg_catalog.current_setting(n, true)), '{}')"
                                       " FROM unnest(ARRAY[%1]::text[]) AS u(n) WHERE pg_catalog.current_setting(n, true) IS NOT NULL)::text")
                            .arg(settings.join(QLatin1Char(',')));
        for (const QString &table : std::as_const(snapshotTables))
            snapshotQuery += QStringLiteral(", (SELECT coalesce(json_agg(t), '[]') FROM pg_temp.%1 t)::text").arg(quoteIdent(table));
    }
}

void PostgresConnection::Impl::noteTransaction()
{
    switch (PQtransactionStatus(conn)) {
    case PQTRANS_IDLE:
        inTransaction = false;
        break;
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        inTransaction = true;
        break;
    default: // a command under way, or no connection: as it was
        break;
    }
}

void PostgresConnection::Impl::takeSnapshot()
{
    if (snapshotQuery.isEmpty() || active || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return;
    Result r(PQexec(conn, snapshotQuery.toUtf8().constData()));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1
        || PQnfields(r.get()) != 1 + snapshotTables.size())
        return; // the last one stands
    snapshotSettings = PQgetvalue(r.get(), 0, 0);
    snapshotRows.clear();
    for (int i = 1; i < PQnfields(r.get()); ++i)
        snapshotRows.emplace_back(PQgetvalue(r.get(), 0, i));
}

// Puts back the state of the snapshot (taken on the lost session) into the
// new session; a table the new session lacks (a standby makes none) is passed over.
void PostgresConnection::Impl::restoreSnapshot(const QStringList &tables, const std::vector<QByteArray> &rows,
                                               const QByteArray &settings)
{
    auto run = [this](const char *sql, const QByteArray &json) {
        const char *values[] = {json.constData()};
        Result r(PQexecParams(conn, sql, json.isNull() ? 0 : 1, nullptr, values, nullptr, nullptr, 0));
        if (!r || (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK))
            throwResultError(r.get(), conn, QString::fromUtf8(sql));
    };
    if (!settings.isEmpty())
        run("SELECT pg_catalog.set_config(key, value, false) FROM pg_catalog.json_each_text($1::json)", settings);
    for (qsizetype i = 0; i < tables.size() && size_t(i) < rows.size(); ++i) {
        if (!snapshotTables.contains(tables.at(i)))
            continue;
        const QByteArray name = quoteIdent(tables.at(i)).toUtf8();
        run("DELETE FROM pg_temp." + name, {});
        run("INSERT INTO pg_temp." + name + " SELECT * FROM pg_catalog.json_populate_recordset(NULL::pg_temp." + name
                + ", $1::json)",
            rows[size_t(i)]);
    }
}

namespace {

bool isPlainRollback(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*ROLLBACK(?:\\s+WORK)?\\s*;?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

[[noreturn]] void throwLost(const QString &why, const QString &statement)
{
    const QString oracle = QStringLiteral("ORA-03113: end-of-file on communication channel");
    const QString stmt = oracle::redactSecrets(statement.trimmed());
    const QString head = oracle + QStringLiteral(" (") + why + QLatin1Char(')');
    throw EDatabaseError(stmt.isEmpty() ? head : head + QLatin1Char('\n') + stmt, oracle, stmt, 3113);
}

} // namespace

void PostgresConnection::Impl::ensureConnected(const QString &sqlText)
{
    if (!oracle)
        return;
    // A server that ended the session since the last statement has said so
    // and closed the socket: read that without waiting, before sending
    // anything (the second read meets the end after the farewell message).
    if (!active && !needsSetUp && PQtransactionStatus(conn) == PQTRANS_IDLE)
        for (int i = 0; i < 2 && PQstatus(conn) == CONNECTION_OK; ++i)
            PQconsumeInput(conn);
    if (PQstatus(conn) == CONNECTION_OK && !needsSetUp)
        return;
    if (PQstatus(conn) == CONNECTION_BAD && inTransaction) {
        lostInTransaction = true;
        inTransaction = false;
    }
    if (lostInTransaction) {
        if (!isPlainRollback(sqlText))
            throwLost(QStringLiteral("the connection to the server was lost inside a transaction; roll it back"), sqlText);
        lostInTransaction = false;
    }
    reconnect(sqlText);
}

void PostgresConnection::Impl::reconnect(const QString &sqlText)
{
    // Nothing of the old session's prepared statements and look-ups stands.
    statements.clear();
    statementOrder.clear();
    translations.clear();
    columns.clear();
    sessionTables.clear();
    needsSetUp = true;
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK)
        throwLost(maskPasswords(utf8(PQerrorMessage(conn)).trimmed(), {}), sqlText);
    const QStringList tables = snapshotTables;
    const std::vector<QByteArray> rows = snapshotRows;
    const QByteArray settings = snapshotSettings;
    setUp();
    restoreSnapshot(tables, rows, settings);
    needsSetUp = false;
    if (roleStatement) {
        const auto [text, params] = *roleStatement;
        try {
            self->execute(text, params);
        } catch (...) {
            needsSetUp = true;
            throw;
        }
    }
    takeSnapshot();
}

PostgresConnection::~PostgresConnection()
{
    if (d->active) {
        d->active->orphan();
        d->active = nullptr;
    }
    PQfinish(d->conn);
}

QString PostgresConnection::backendName() const { return QStringLiteral("PostgreSQL"); }

qint64 PostgresConnection::rowsAffected() const { return d->rowsAffected; }

pg_conn *PostgresConnection::nativeHandle() const { return d->conn; }

void PostgresConnection::executeScript(const QString &script)
{
    d->detachActive();
    d->exec(script.toUtf8().constData(), script.left(200));
    // The script may have changed tables and functions.
    d->columns.clear();
    d->translations.clear();
}

std::unique_ptr<Cursor> PostgresConnection::execute(const QString &sqlText, const std::vector<Value> &params)
{
    return d->execute(sqlText, params, false);
}

std::unique_ptr<Cursor> PostgresConnection::executeReadThrough(const QString &sqlText, const std::vector<Value> &params)
{
    return d->execute(sqlText, params, true);
}

std::unique_ptr<Cursor> PostgresConnection::Impl::execute(const QString &sqlText, const std::vector<Value> &params,
                                                          bool readThrough)
{
    detachActive();
    ensureConnected(sqlText);
    noteTransaction();
    if (!oracle)
        return run(sqlText, params, sqlText, readThrough);
    static const QRegularExpression setRole(QStringLiteral("^\\s*SET\\s+ROLE\\b"), QRegularExpression::CaseInsensitiveOption);
    const bool role = setRole.match(sqlText).hasMatch();
    try {
        std::unique_ptr<Cursor> c = executeOracle(sqlText, params, readThrough);
        noteTransaction();
        if (role)
            roleStatement.emplace(sqlText, params);
        // A statement that may have changed the session's state: a snapshot for a reconnect.
        const QString word = firstWord(sqlText);
        if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
            takeSnapshot();
        return c;
    } catch (...) {
        // A refused SET ROLE leaves the session without roles.
        if (role)
            roleStatement.reset();
        throw;
    }
}

std::unique_ptr<Cursor> PostgresConnection::Impl::executeOracle(const QString &sqlText, const std::vector<Value> &params,
                                                                bool readThrough)
{
    // The Oracle dialect rendered for the server, once per statement text.
    const std::shared_ptr<const oracle::Translation> tr = translation(sqlText);
    if (!tr->block && tr->statementCount > 1)
        throw EDatabaseError(QStringLiteral("ORA-00911: invalid character\n") + oracle::redactSecrets(sqlText.trimmed()),
                             QStringLiteral("ORA-00911: invalid character"), oracle::redactSecrets(sqlText.trimmed()), 911);
    const QString word = firstWord(sqlText);
    if (word == QLatin1String("CREATE") || word == QLatin1String("DROP") || word == QLatin1String("ALTER")) {
        // A table may change its columns: what was read of them goes.
        columns.clear();
        translations.clear();
    }
    if (!tr->block && tr->roleChange)
        return changeRole(*tr->roleChange, params, sqlText);
    if (!tr->block) {
        resultNames = &tr->resultNames;
        try {
            std::unique_ptr<Cursor> c = run(tr->statements.value(0), params, sqlText, readThrough);
            resultNames = nullptr;
            return c;
        } catch (...) {
            resultNames = nullptr;
            throw;
        }
    }
    // An anonymous block runs whole or not at all.
    const bool inTransaction = PQtransactionStatus(conn) != PQTRANS_IDLE;
    exec(inTransaction ? "SAVEPOINT ora_block" : "BEGIN", sqlText);
    try {
        qint64 changed = 0;
        for (const QString &stmt : tr->statements) {
            rowsAffected = 0;
            std::unique_ptr<Cursor> c = run(stmt, params, sqlText);
            while (c->next()) {
            }
            changed += rowsAffected;
        }
        exec(inTransaction ? "RELEASE SAVEPOINT ora_block" : "COMMIT", sqlText);
        rowsAffected = changed;
    } catch (...) {
        Result r(PQexec(conn, inTransaction ? "ROLLBACK TO SAVEPOINT ora_block; RELEASE SAVEPOINT ora_block" : "ROLLBACK"));
        throw;
    }
    return std::make_unique<PgCursor>(this, nullptr, sqlText, false);
}

void PostgresConnection::Impl::exec(const char *sql, const QString &forError)
{
    Result r(PQexec(conn, sql));
    if (!r || (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK))
        throwResultError(r.get(), conn, forError.isEmpty() ? QString::fromUtf8(sql) : forError);
}

// SET ROLE through the protocol's function call: a server logs such a call
// by the function's name, never its arguments, whereas log_statement=all
// writes a statement's bound values too. The password never enters a
// statement's text.
std::unique_ptr<Cursor> PostgresConnection::Impl::changeRole(const oracle::Translation::RoleChange &rc,
                                                             const std::vector<Value> &params, const QString &sqlText)
{
    std::optional<QByteArray> password;
    if (rc.passwordParam > 0) {
        if (size_t(rc.passwordParam) > params.size())
            throw EDatabaseError(QStringLiteral("ORA-01008: not all variables bound\n") + oracle::redactSecrets(sqlText.trimmed()),
                                 QStringLiteral("ORA-01008: not all variables bound"), oracle::redactSecrets(sqlText.trimmed()), 1008);
        if (!params[size_t(rc.passwordParam - 1)].isNull())
            password = params[size_t(rc.passwordParam - 1)].asString().toUtf8();
    } else if (rc.hasPassword) {
        password = rc.password.toUtf8();
    }
    // Its result must be void: the call's answer lands in a buffer of ours.
    Result found(PQexec(conn, "SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.oid = "
                              "pg_catalog.to_regprocedure('orvex_ora.ora_set_role(text,text)')"
                              " AND p.prorettype = 'pg_catalog.void'::pg_catalog.regtype AND NOT p.proretset"));
    if (!found || PQresultStatus(found.get()) != PGRES_TUPLES_OK)
        throwResultError(found.get(), conn, sqlText);
    const Oid fn = PQntuples(found.get()) == 1 ? Oid(QByteArray(PQgetvalue(found.get(), 0, 0)).toUInt()) : 0;
    if (fn == 0) {
        // Another ORA_SET_ROLE (or none): a statement, the password still a bound value.
        const std::vector<Value> bound{Value::fromString(rc.role),
                                       password ? Value::fromString(QString::fromUtf8(*password)) : Value()};
        return run(QStringLiteral("SELECT ORA_SET_ROLE(?1, ?2)"), bound, sqlText);
    }
    const QByteArray role = rc.role.toUtf8();
    PQArgBlock args[2] = {};
    args[0].len = int(role.size());
    args[0].u.ptr = reinterpret_cast<int *>(const_cast<char *>(role.constData()));
    args[1].len = password ? int(password->size()) : -1;
    args[1].u.ptr = password ? reinterpret_cast<int *>(password->data()) : nullptr;
    char out[8];
    int outLength = 0;
    Result r(PQfn(conn, int(fn), reinterpret_cast<int *>(out), &outLength, 0, args, 2));
    if (password)
        password->fill('\0');
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throwResultError(r.get(), conn, sqlText);
    rowsAffected = 0;
    return std::make_unique<PgCursor>(this, nullptr, sqlText, false);
}

std::shared_ptr<const oracle::Translation> PostgresConnection::Impl::translation(const QString &sql)
{
    if (auto it = translations.find(sql); it != translations.end())
        return it->second;
    auto tr = std::make_shared<const oracle::Translation>(
        oracle::translate(sql, &sessionTables, lookup, oracle::Target::Postgres));
    // Generated statements could grow it without end. A failed transaction
    // answered no look-up of the tables: that translation is not kept.
    if (PQtransactionStatus(conn) == PQTRANS_INERROR)
        return tr;
    if (translations.size() >= 4 * kStatementCacheSize)
        translations.clear();
    translations.emplace(sql, tr);
    return tr;
}

namespace {

// A name as the server keeps it from an Oracle name: unquoted (upper case)
// ones in lower case.
QString serverName(const QString &oracleName)
{
    return oracleName == oracleName.toUpper() ? oracleName.toLower() : oracleName;
}

} // namespace

const oracle::TableColumns *PostgresConnection::Impl::columnsOf(const QString &schema, const QString &table)
{
    const QString key = schema + QLatin1Char('.') + table;
    if (auto it = columns.find(key); it != columns.end())
        return it->second.get();
    const bool session = !schema.isEmpty() && sessionTables.contains(key.toUpper());
    QString name = quoteIdent(serverName(table));
    if (session)
        name.prepend(QStringLiteral("pg_temp."));
    else if (!schema.isEmpty())
        name.prepend(quoteIdent(serverName(schema)) + QLatin1Char('.'));
    const QByteArray n = name.toUtf8();
    const char *values[] = {n.constData()};
    Result r(PQexecParams(conn,
                          "SELECT a.attname, a.atttypid FROM pg_attribute a WHERE a.attrelid = to_regclass($1)"
                          " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                          1, nullptr, values, nullptr, nullptr, 0));
    // A failed look-up (a transaction that refuses commands) is no answer to keep.
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return nullptr;
    std::unique_ptr<oracle::TableColumns> cols;
    if (PQntuples(r.get()) > 0) {
        cols = std::make_unique<oracle::TableColumns>();
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString col = utf8(PQgetvalue(r.get(), i, 0));
            oracle::OraType type = oracle::OraType::Unknown;
            switch (fieldType(Oid(QByteArray(PQgetvalue(r.get(), i, 1)).toUInt()), -1)) {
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
            cols->emplace_back(col == col.toLower() ? col.toUpper() : col, type);
        }
    }
    const oracle::TableColumns *out = cols.get();
    columns.emplace(key, std::move(cols));
    return out;
}

namespace {

// The server's text of a bound value where a mark stood, typed as the bound
// value is; empty where none can stand (a blob, or text the connection
// cannot quote).
QString literalOf(PGconn *conn, const Bound &b, bool textForUntyped)
{
    if (b.format != 0)
        return {};
    const char *type = b.type == kInt8 ? "int8" : b.type == kNumeric ? "numeric" : b.type == kTimestamp ? "timestamp"
                     : b.type == kText || (b.type == 0 && textForUntyped) ? "text" : nullptr;
    if (b.type != 0 && !type)
        return {};
    QString value = QStringLiteral("NULL");
    if (b.data) {
        char *quoted = PQescapeLiteral(conn, b.data->constData(), size_t(b.data->size()));
        if (!quoted)
            return {};
        value = QString::fromUtf8(quoted);
        PQfreemem(quoted);
    }
    return type ? QStringLiteral("CAST(%1 AS pg_catalog.%2)").arg(value, QLatin1String(type)) : value;
}

} // namespace

// The statement with the bound values standing in its text as quoted
// literals, for COPY, which takes no parameters: typed as they are bound,
// untyped ones inferred from where they stand, as a parameter's type is.
// Empty when one cannot stand there.
QString withLiterals(PGconn *conn, const QString &text, const std::vector<Bound> &bound, bool textForUntyped)
{
    bool ok = true;
    QString query = postgres::detail::replaceMarks(text, [&](int n) {
        const QString literal = n >= 1 && size_t(n) <= bound.size() ? literalOf(conn, bound[size_t(n - 1)], textForUntyped)
                                                                    : QString();
        ok = ok && !literal.isEmpty();
        return literal;
    });
    while (!query.isEmpty() && (query.back().isSpace() || query.back() == QLatin1Char(';')))
        query.chop(1);
    return ok ? query : QString();
}

// COPY (query) TO STDOUT: the rows as lines of one stream, none a result of
// its own, and the server may run the query in parallel as it would the
// statement. meta, the prepared statement's description (made again at every
// run, which checks it against the tables as they now are), gives the
// columns' names and types.
std::unique_ptr<Cursor> PostgresConnection::Impl::copyRows(const PGresult *meta, const QString &query, bool cancellable,
                                                           const QString &sqlText)
{
    // On a line of its own: a comment at the end of the statement ends with it.
    const QByteArray copy = "COPY (" + query.toUtf8() + "\n) TO STDOUT";
    if (!PQsendQuery(conn, copy.constData())) {
        drain(conn);
        throwResultError(nullptr, conn, sqlText);
    }
    Result first(PQgetResult(conn));
    if (first && PQresultStatus(first.get()) == PGRES_COPY_OUT) {
        auto cursor = std::make_unique<PgCursor>(this, meta, sqlText, cancellable, true);
        active = cursor.get();
        return cursor;
    }
    drain(conn);
    throwResultError(first.get(), conn, sqlText);
}

std::unique_ptr<Cursor> PostgresConnection::Impl::run(const QString &sqlTextIn, const std::vector<Value> &params,
                                                      const QString &sqlText, bool bulk)
{
    Impl *const d = this;
    std::vector<bool> used;
    const QString text = postgres::positionalParams(sqlTextIn, &used);
    const int maxIndex = int(used.size());
    if (size_t(maxIndex) > params.size())
        throw EDatabaseError(QStringLiteral("ORA-01008: not all variables bound\n") + oracle::redactSecrets(sqlText.trimmed()),
                             QStringLiteral("ORA-01008: not all variables bound"), oracle::redactSecrets(sqlText.trimmed()), 1008);

    std::vector<Bound> bound;
    for (int i = 0; i < maxIndex; ++i) {
        bound.push_back(bind(params[size_t(i)], d->oracle));
        // A number skipped in the text still needs a type the server accepts.
        if (!used[size_t(i)] && bound.back().type == 0)
            bound.back().type = kText;
    }
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const Bound &b : bound) {
        values.push_back(b.data ? b.data->constData() : nullptr);
        lengths.push_back(b.data ? int(b.data->size()) : 0);
        formats.push_back(b.format);
    }

    const QString word = firstWord(sqlTextIn);
    const bool cancellable = PQtransactionStatus(d->conn) == PQTRANS_IDLE && word == QLatin1String("SELECT");
    bulk = bulk && (word == QLatin1String("SELECT") || word == QLatin1String("WITH"));
    bool textForUntyped = false, reprepared = false;
    // A table changed under a prepared statement whose result shape it fixed
    // (the server's answer r, to running or describing it): prepare it again, once.
    const auto prepareAgain = [&](const PGresult *r, const QByteArray &name, const QString &key) {
        const QByteArray sqlstate(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
        if (sqlstate != "0A000" || reprepared || PQtransactionStatus(d->conn) != PQTRANS_IDLE)
            return false;
        reprepared = true;
        Result dealloc(PQexec(d->conn, ("DEALLOCATE " + name).constData()));
        d->forget(key);
        return true;
    };
    for (;;) {
        std::vector<Oid> types;
        QString key = text;
        key += QChar(0);
        for (const Bound &b : bound) {
            types.push_back(b.type == 0 && textForUntyped ? Oid(kText) : b.type);
            key += QString::number(types.back()) + QLatin1Char(',');
        }
        Result failure;
        const QByteArray name = d->prepared(key, text, types, &failure);
        if (name.isEmpty()) {
            // Text and nulls left to the server's inference: where it finds no
            // type (?1 IS NULL) or two (one mark in two places), they are text.
            const QByteArray sqlstate(PQresultErrorField(failure.get(), PG_DIAG_SQLSTATE));
            if (!textForUntyped && (sqlstate == "42P18" || sqlstate == "42P08")) {
                textForUntyped = true;
                continue;
            }
            throwResultError(failure.get(), d->conn, sqlText);
        }
        if (const QString query = bulk ? withLiterals(d->conn, sqlTextIn, bound, textForUntyped) : QString(); !query.isEmpty()) {
            Result meta(PQdescribePrepared(d->conn, name.constData()));
            if (meta && PQresultStatus(meta.get()) == PGRES_COMMAND_OK && PQnfields(meta.get()) > 0)
                return copyRows(meta.get(), query, cancellable, sqlText);
            if (prepareAgain(meta.get(), name, key))
                continue;
            if (!meta || PQresultStatus(meta.get()) != PGRES_COMMAND_OK)
                throwResultError(meta.get(), d->conn, sqlText);
        }
        if (!PQsendQueryPrepared(d->conn, name.constData(), maxIndex, values.data(), lengths.data(), formats.data(), 0)) {
            drain(d->conn);
            throwResultError(nullptr, d->conn, sqlText);
        }
        PQsetSingleRowMode(d->conn);
        Result first(PQgetResult(d->conn));
        const ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE) {
            auto cursor = std::make_unique<PgCursor>(d, first.get(), sqlText, cancellable);
            cursor->setPending(std::move(first));
            d->active = cursor.get();
            return cursor;
        }
        drain(d->conn);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
            if (status != PGRES_EMPTY_QUERY)
                d->noteCommand(first.get());
            return std::make_unique<PgCursor>(d, status == PGRES_TUPLES_OK ? first.get() : nullptr, sqlText, false);
        }
        if (prepareAgain(first.get(), name, key))
            continue;
        throwResultError(first.get(), d->conn, sqlText);
    }
}

namespace postgres {

std::vector<ConnectionInitializer> &initializers()
{
    static std::vector<ConnectionInitializer> list;
    return list;
}

void addConnectionInitializer(ConnectionInitializer init) { initializers().push_back(std::move(init)); }

namespace {
std::mutex g_settingsMutex;
QStringList &sessionSettings()
{
    static QStringList names;
    return names;
}
} // namespace

void registerSessionSetting(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    if (!sessionSettings().contains(name.trimmed()))
        sessionSettings() << name.trimmed();
}

QStringList registeredSessionSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return sessionSettings();
}

pg_conn *nativeHandle(Connection *c)
{
    auto *pg = dynamic_cast<PostgresConnection *>(c);
    return pg ? pg->nativeHandle() : nullptr;
}

void executeScript(Connection *c, const QString &script)
{
    auto *pg = dynamic_cast<PostgresConnection *>(c);
    if (!pg)
        throw EDatabaseError(QStringLiteral("A server script needs a connection to a PostgreSQL server"));
    pg->executeScript(script);
}

bool isServerAddress(const QString &serverName)
{
    const QString s = serverName.trimmed();
    return s.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || s.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) || s.contains(QLatin1String("host="))
           || s.contains(QLatin1String("dbname="));
}

QString redactedServerName(const QString &serverName)
{
    // A URI's query pairs by their decoded keys: libpq reads pass%77ord as password.
    static const QRegularExpression scheme(QStringLiteral("^\\s*postgres(?:ql)?://"), QRegularExpression::CaseInsensitiveOption);
    QString s = serverName;
    const qsizetype query = s.indexOf(QLatin1Char('?'));
    if (scheme.match(s).hasMatch() && query >= 0) {
        QStringList pairs = s.mid(query + 1).split(QLatin1Char('&'));
        for (QString &pair : pairs) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            if (pair.contains(QLatin1Char('='))
                && QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8())).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
                pair = key + QStringLiteral("=***");
        }
        s = s.left(query + 1) + pairs.join(QLatin1Char('&'));
    }
    return maskPasswords(s, {});
}

namespace detail {

QString replaceMarks(const QString &sql, const std::function<QString(int)> &mark)
{
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = i + 1; // end of the piece copied as it is
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stays inside.
            while (end < n) {
                if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('$') && (i == 0 || !isIdent(sql[i - 1]))) {
            // $tag$ ... $tag$ (a tag never starts with a digit: $1 is a parameter).
            qsizetype t = i + 1;
            while (t < n && isIdent(sql[t]) && !(t == i + 1 && sql[t].isDigit()))
                ++t;
            if (t < n && sql[t] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, t - i + 1);
                const qsizetype close = sql.indexOf(tag, t + 1);
                end = close < 0 ? n : close + tag.size();
            }
        } else if (c == QLatin1Char('?') && i + 1 < n && sql[i + 1].isDigit()) {
            qsizetype d = i + 1;
            while (d < n && sql[d].isDigit())
                ++d;
            out += mark(sql.mid(i + 1, d - i - 1).toInt());
            i = d;
            continue;
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace detail

QString positionalParams(const QString &sql, std::vector<bool> *used)
{
    std::vector<bool> seen;
    QString out = detail::replaceMarks(sql, [&seen](int index) {
        if (index > 0) { // a ?0 becomes a $0, which the server refuses
            if (size_t(index) > seen.size())
                seen.resize(size_t(index));
            seen[size_t(index - 1)] = true;
        }
        return QLatin1Char('$') + QString::number(index);
    });
    if (used)
        *used = std::move(seen);
    return out;
}

} // namespace postgres
} // namespace db
