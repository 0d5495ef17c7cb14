// The checks Oracle makes that the embedded database skips, and sequences, as
// SQLite functions: a scalar subquery's one row, the rounding and precision of
// a CAST to NUMBER, the lengths and keys of a written row, NEXTVAL/CURRVAL.
#include "oracle/sqlite/builtins.h"
#include "oracle/sqlite/checks.h"
#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <memory>

namespace oracle {

namespace {

void fail(sqlite3_context *ctx, const QString &text) { sqlite3_result_error(ctx, text.toUtf8().constData(), -1); }

// ORA_SINGLE(value): an aggregate of at most one row, the row's value (NULL
// for none); a second row is ORA-01427.
struct Single {
    sqlite3_value *value;
    bool seen;
};
void singleStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<Single *>(sqlite3_aggregate_context(ctx, sizeof(Single)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (s->seen)
        return sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    s->seen = true;
    s->value = sqlite3_value_dup(argv[0]);
}
void singleFinal(sqlite3_context *ctx)
{
    auto *s = static_cast<Single *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

// ORA_ONE_ROW(value, rows): value, where rows (the count of a grouped
// subquery's groups) is at most one.
void oneRow(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_int64(argv[1]) > 1)
        return sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    sqlite3_result_value(ctx, argv[0]);
}

// ORA_CAST_NUMBER(value, precision, scale): CAST(value AS NUMBER(p,s)),
// rounded half away from zero to the scale; past the precision ORA-01438. A
// NULL precision or scale is none.
void castNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool scaled = sqlite3_value_type(argv[2]) != SQLITE_NULL;
    if (!scaled && sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_value(ctx, argv[0]);
    double d = 0;
    if (!numberArg(ctx, argv[0], d))
        return;
    const int scale = scaled ? sqlite3_value_int(argv[2]) : 0;
    if (scaled)
        d = roundHalfAway(d, scale);
    if (sqlite3_value_type(argv[1]) != SQLITE_NULL
        && std::fabs(d) >= std::pow(10.0, sqlite3_value_int(argv[1]) - scale))
        return sqlite3_result_error(ctx, "ORA-01438: value larger than specified precision allowed for this column", -1);
    resultNumber(ctx, d);
}

// ORA_CHECK_ROW(mode, table, column, value, limit, notNull, ...): a row about
// to be written (mode 'I' insert, 'U' update), a column at a time: NULL in a
// key or NOT NULL column (ORA-01400; an update ORA-01407) and text longer
// than its column (ORA-12899; limit in bytes, or in characters when
// negative). table and column come quoted as Oracle names them.
void checkRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool update = sqlite3_value_text(argv[0]) && sqlite3_value_text(argv[0])[0] == 'U';
    auto name = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))) + QLatin1Char('.')
                                    + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i]))); };
    for (int i = 2; i + 3 < argc; i += 4) {
        sqlite3_value *v = argv[i + 1];
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) {
            if (sqlite3_value_int(argv[i + 3]))
                return fail(ctx, update ? QStringLiteral("ORA-01407: cannot update (%1) to NULL").arg(name(i))
                                        : QStringLiteral("ORA-01400: cannot insert NULL into (%1)").arg(name(i)));
            continue;
        }
        const qint64 limit = sqlite3_value_int64(argv[i + 2]);
        if (limit == 0 || type == SQLITE_BLOB)
            continue;
        int len = 0;
        const char *s = textOf(v, len);
        const qint64 actual = limit < 0 ? utf8Length(reinterpret_cast<const unsigned char *>(s), len) : len;
        if (actual > std::llabs(limit))
            return fail(ctx, QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                                 .arg(name(i))
                                 .arg(actual)
                                 .arg(std::llabs(limit)));
    }
    sqlite3_result_null(ctx);
}

// Sequences: a table per schema, made by the first CREATE SEQUENCE there, one
// row per sequence. NEXTVAL is one UPDATE of its row, atomic under the
// file's write lock whichever process or connection asks; CURRVAL is the
// connection's own, as Oracle's is the session's.
struct Sequences {
    QHash<QString, qint64> current; // SCHEMA.NAME -> the session's last NEXTVAL
};

QString quotedIdent(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString argText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// Runs sql (?1 bound to name, when it has a mark) to its end; the first
// column of its first row into out. SQLITE_ROW when there was a row,
// SQLITE_DONE when none, else the error code (its text into error).
int runOne(sqlite3 *db, const QString &sql, const QString &name, qint64 *out = nullptr, QString *error = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    bool row = false;
    if (rc == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        if (sqlite3_bind_parameter_count(stmt) > 0)
            sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!row && out)
                *out = sqlite3_column_int64(stmt, 0);
            row = true;
        }
    }
    if (rc != SQLITE_DONE && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc != SQLITE_DONE ? rc : row ? SQLITE_ROW : SQLITE_DONE;
}

const char kNoSequence[] = "ORA-02289: sequence does not exist";

// The schema holding sequence name (schema empty: the first attached schema
// that has it), or empty.
QString sequenceSchema(sqlite3 *db, const QString &schema, const QString &name)
{
    if (!schema.isEmpty())
        return schema;
    sqlite3_stmt *list = nullptr;
    QStringList schemas;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_database_list WHERE name NOT IN ('main', 'temp') ORDER BY seq", -1, &list,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW)
            schemas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const QString &s : schemas)
        if (runOne(db, QStringLiteral("SELECT 1 FROM %1.ORA_SEQUENCES WHERE NAME = ?1").arg(quotedIdent(s)), name) == SQLITE_ROW)
            return s;
    return {};
}

// ORA_CREATE_SEQUENCE(schema, name, start, increment, min, max, cycle)
void createSequence(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString schema = argText(argv[0]), name = argText(argv[1]);
    const qint64 start = sqlite3_value_int64(argv[2]), increment = sqlite3_value_int64(argv[3]);
    const qint64 min = sqlite3_value_int64(argv[4]), max = sqlite3_value_int64(argv[5]);
    if (increment == 0)
        return fail(ctx, QStringLiteral("ORA-04002: INCREMENT must be a non-zero integer"));
    if (min >= max)
        return fail(ctx, QStringLiteral("ORA-04004: MINVALUE must be less than MAXVALUE"));
    if (start < min)
        return fail(ctx, QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
    if (start > max)
        return fail(ctx, QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE"));
    const QString table = quotedIdent(schema) + QStringLiteral(".ORA_SEQUENCES");
    QString error;
    if (runOne(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NAME TEXT PRIMARY KEY NOT NULL, LAST_NUMBER INTEGER NOT NULL,"
                                  " INCREMENT_BY INTEGER NOT NULL, MIN_VALUE INTEGER NOT NULL, MAX_VALUE INTEGER NOT NULL,"
                                  " CYCLE_FLAG INTEGER NOT NULL, STARTED INTEGER NOT NULL)")
                       .arg(table),
               {}, nullptr, &error)
        != SQLITE_DONE)
        return fail(ctx, error.startsWith(QLatin1String("unknown database"))
                             ? QStringLiteral("ORA-01918: user '%1' does not exist").arg(schema)
                             : error);
    if (runOne(db, QStringLiteral("SELECT 1 FROM %1 WHERE NAME = ?1").arg(table), name) == SQLITE_ROW)
        return fail(ctx, QStringLiteral("ORA-00955: name is already used by an existing object"));
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (?1, %2, %3, %4, %5, %6, 0)")
                               .arg(table)
                               .arg(start)
                               .arg(increment)
                               .arg(min)
                               .arg(max)
                               .arg(sqlite3_value_int(argv[6]) ? 1 : 0);
    const int rc = runOne(db, insert, name, nullptr, &error);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(ctx, error);
    sqlite3_result_null(ctx);
}

// ORA_DROP_SEQUENCE(schema, name)
void dropSequence(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString name = argText(argv[1]);
    const QString schema = sequenceSchema(db, argText(argv[0]), name);
    qint64 gone = 0;
    if (schema.isEmpty()
        || runOne(db, QStringLiteral("DELETE FROM %1.ORA_SEQUENCES WHERE NAME = ?1 RETURNING 1").arg(quotedIdent(schema)), name,
                  &gone)
               != SQLITE_ROW)
        return sqlite3_result_error(ctx, kNoSequence, -1);
    static_cast<Sequences *>(sqlite3_user_data(ctx))->current.remove(schema + QLatin1Char('.') + name);
    sqlite3_result_null(ctx);
}

// ORA_NEXTVAL(schema, name): the next number, kept as the session's CURRVAL.
void nextVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const QString name = argText(argv[1]);
    const QString schema = sequenceSchema(db, argText(argv[0]), name);
    if (schema.isEmpty())
        return sqlite3_result_error(ctx, kNoSequence, -1);
    const QString table = quotedIdent(schema) + QStringLiteral(".ORA_SEQUENCES");
    // The first NEXTVAL gives START WITH; past the last value a cycling
    // sequence starts over, another one stays and fails. A rollback gives the
    // file's row back what the transaction took: the connection never hands
    // out a number it gave before, going on from its CURRVAL (B below).
    auto *state = static_cast<Sequences *>(sqlite3_user_data(ctx));
    const auto given = state->current.constFind(schema + QLatin1Char('.') + name);
    const QString last = given == state->current.constEnd() ? QStringLiteral("NULL") : QString::number(*given);
    const QString started = QStringLiteral("(STARTED = 1 OR (CYCLE_FLAG = 0 AND %1 IS NOT NULL))").arg(last);
    const QString base = QStringLiteral("(CASE WHEN CYCLE_FLAG = 0 AND INCREMENT_BY > 0 AND %1 > LAST_NUMBER THEN %1"
                                        " WHEN CYCLE_FLAG = 0 AND INCREMENT_BY < 0 AND %1 < LAST_NUMBER THEN %1"
                                        " ELSE LAST_NUMBER END)").arg(last);
    const QString next = QStringLiteral(
        "UPDATE %1 SET STARTED = 1, LAST_NUMBER = CASE WHEN NOT %2 THEN LAST_NUMBER"
        " WHEN INCREMENT_BY > 0 AND %3 > MAX_VALUE - INCREMENT_BY THEN MIN_VALUE"
        " WHEN INCREMENT_BY < 0 AND %3 < MIN_VALUE - INCREMENT_BY THEN MAX_VALUE"
        " ELSE %3 + INCREMENT_BY END"
        " WHERE NAME = ?1 AND (NOT %2 OR CYCLE_FLAG = 1 OR (INCREMENT_BY > 0 AND %3 <= MAX_VALUE - INCREMENT_BY)"
        " OR (INCREMENT_BY < 0 AND %3 >= MIN_VALUE - INCREMENT_BY)) RETURNING LAST_NUMBER").arg(table, started, base);
    qint64 value = 0;
    QString error;
    const int rc = runOne(db, next, name, &value, &error);
    if (rc == SQLITE_DONE) {
        qint64 increment = 1;
        if (runOne(db, QStringLiteral("SELECT INCREMENT_BY FROM %1 WHERE NAME = ?1").arg(table), name, &increment) != SQLITE_ROW)
            return sqlite3_result_error(ctx, kNoSequence, -1);
        return fail(ctx, QStringLiteral("ORA-08004: sequence %1.NEXTVAL %2 and cannot be instantiated")
                             .arg(name, increment > 0 ? QStringLiteral("exceeds MAXVALUE") : QStringLiteral("goes below MINVALUE")));
    }
    if (rc != SQLITE_ROW)
        return error.startsWith(QLatin1String("no such table")) ? sqlite3_result_error(ctx, kNoSequence, -1) : fail(ctx, error);
    state->current.insert(schema + QLatin1Char('.') + name, value);
    if (argText(argv[0]).isEmpty())
        state->current.insert(QLatin1Char('.') + name, value);
    sqlite3_result_int64(ctx, value);
}

// ORA_CURRVAL(schema, name): the session's last NEXTVAL of the sequence.
void currVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<Sequences *>(sqlite3_user_data(ctx));
    const QString schema = argText(argv[0]), name = argText(argv[1]);
    const auto it = state->current.constFind(schema + QLatin1Char('.') + name);
    if (it != state->current.constEnd())
        return sqlite3_result_int64(ctx, *it);
    if (sequenceSchema(sqlite3_context_db_handle(ctx), schema, name).isEmpty())
        return sqlite3_result_error(ctx, kNoSequence, -1);
    fail(ctx, QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session").arg(name));
}

} // namespace

int registerCheckFunctions(sqlite3 *db)
{
    int rc = sqlite3_create_function_v2(db, "ORA_SINGLE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, singleStep,
                                        singleFinal, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "ORA_ONE_ROW", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, oneRow, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "ORA_CAST_NUMBER", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, castNumber,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "ORA_CHECK_ROW", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, checkRow, nullptr,
                                        nullptr, nullptr);
    // The sequence functions change or read the session's state: never
    // deterministic, so each row calls them. One state per connection.
    auto *state = new Sequences;
    rc = rc != SQLITE_OK ? rc
                         : sqlite3_create_function_v2(db, "ORA_NEXTVAL", 2, SQLITE_UTF8, state, nextVal, nullptr, nullptr,
                                                      [](void *p) { delete static_cast<Sequences *>(p); });
    if (rc != SQLITE_OK)
        return rc;
    struct Def {
        const char *name;
        int argc;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    for (const Def &d : {Def{"ORA_CURRVAL", 2, currVal}, Def{"ORA_CREATE_SEQUENCE", 7, createSequence},
                         Def{"ORA_DROP_SEQUENCE", 2, dropSequence}})
        if ((rc = sqlite3_create_function_v2(db, d.name, d.argc, SQLITE_UTF8, state, d.fn, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return rc;
    return SQLITE_OK;
}

namespace {

// A declared type's length limit: bytes (positive) or characters (negative);
// 0 when it has none. Oracle counts a VARCHAR2(n) in bytes unless declared
// (n CHAR); NVARCHAR2 and NCHAR count characters.
qint64 lengthLimit(const QString &declared)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(N?)(VARCHAR2|VARCHAR|CHARACTER|CHAR)\\s*\\(\\s*(\\d+)\\s*(BYTE|CHAR)?\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declared);
    if (!m.hasMatch())
        return 0;
    const qint64 n = m.captured(3).toLongLong();
    const bool chars = !m.captured(1).isEmpty() || m.captured(4).compare(QLatin1String("CHAR"), Qt::CaseInsensitive) == 0;
    return chars ? -n : n;
}

QString quotedText(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

void guardWrites(sqlite3 *db, const QString &schema, const QString &table)
{
    const QString key = (schema.isEmpty() ? QString() : schema.toUpper() + QLatin1Char('.')) + table.toUpper();
    const QString insertName = QStringLiteral("ORA_CHECK_I_") + key, updateName = QStringLiteral("ORA_CHECK_U_") + key;
    sqlite3_stmt *stmt = nullptr;
    bool present = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master WHERE type = 'trigger' AND name = ?1", -1, &stmt, nullptr)
        == SQLITE_OK) {
        const QByteArray n = insertName.toUtf8();
        sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        present = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    if (present)
        return;
    // The columns: name, declared type, NOT NULL, part of the key.
    struct Column {
        QString name;
        qint64 limit;
        bool notNull;
    };
    std::vector<Column> columns;
    const QByteArray t = table.toUtf8(), sch = schema.toUtf8();
    const char *sql = schema.isEmpty() ? "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)"
                                       : "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2)";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        if (!schema.isEmpty())
            sqlite3_bind_text(stmt, 2, sch.constData(), int(sch.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Column c;
            c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            c.limit = lengthLimit(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
            c.notNull = sqlite3_column_int(stmt, 2) || sqlite3_column_int(stmt, 3);
            if (c.limit || c.notNull)
                columns.push_back(c);
        }
    }
    sqlite3_finalize(stmt);
    if (columns.empty())
        return;
    // Oracle's name of the table in its messages; the database's spelling of
    // the schema when the statement names none.
    QString oracleSchema = schema;
    if (oracleSchema.isEmpty() || oracleSchema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0) {
        oracleSchema.clear();
    }
    const QString target = (schema.isEmpty() ? QString() : quotedIdent(schema) + QLatin1Char('.')) + quotedIdent(table);
    const QString shown = (oracleSchema.isEmpty() ? QString() : quotedIdent(oracleSchema.toUpper()) + QLatin1Char('.'))
                          + quotedIdent(table.toUpper());
    // One call per row and up to 30 columns (SQLite caps a call's arguments).
    auto body = [&](bool update) {
        QString out;
        for (size_t from = 0; from < columns.size(); from += 30) {
            QStringList args{update ? QStringLiteral("'U'") : QStringLiteral("'I'"), quotedText(shown)};
            for (size_t c = from; c < std::min(columns.size(), from + 30); ++c) {
                const QString col = quotedIdent(columns[c].name);
                args << quotedText(quotedIdent(columns[c].name.toUpper())) << QStringLiteral("NEW.") + col;
                // An update checks the columns it changes: rows older than
                // the checks keep what they hold.
                if (update) {
                    const QString changed = QStringLiteral("(NEW.%1 IS NOT OLD.%1)").arg(col);
                    args << QStringLiteral("%1 * %2").arg(changed).arg(columns[c].limit)
                         << QStringLiteral("%1 * %2").arg(changed).arg(columns[c].notNull ? 1 : 0);
                } else {
                    args << QString::number(columns[c].limit) << QString::number(columns[c].notNull ? 1 : 0);
                }
            }
            out += QStringLiteral(" SELECT ORA_CHECK_ROW(%1);").arg(args.join(QStringLiteral(", ")));
        }
        return out;
    };
    const QString create = QStringLiteral("DROP TRIGGER IF EXISTS temp.%1; DROP TRIGGER IF EXISTS temp.%2;"
                                          " CREATE TEMP TRIGGER %1 BEFORE INSERT ON %3 BEGIN%4 END;"
                                          " CREATE TEMP TRIGGER %2 BEFORE UPDATE ON %3 BEGIN%5 END;")
                               .arg(quotedIdent(insertName), quotedIdent(updateName), target, body(false), body(true));
    sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void dropWriteGuards(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    QStringList names;
    if (sqlite3_prepare_v2(db, "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE 'ORA\\_CHECK\\_%' ESCAPE '\\'",
                           -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const QString &n : names)
        sqlite3_exec(db, QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(quotedIdent(n)).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
}

} // namespace oracle
