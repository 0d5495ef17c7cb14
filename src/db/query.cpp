// Query: SQL lines, parameters bound by name, and a row cache that grid models
// read at random; unidirectional queries keep only the current row.
#include "db/query.h"
#include "db/sql_params.h"
#include "platform/exceptions.h"

using platform::EDatabaseError;

namespace db {

// ---- Field -----------------------------------------------------------------

Value Field::value() const { return m_query ? m_query->currentValue(m_index) : Value(); }
// Each accessor goes through value(), which asks the query for this column of its current row at
// every call, so a field follows navigation and cached edits; a field with no query gives a
// default Value.
bool Field::isNull() const { return value().isNull(); }
QString Field::asString() const { return value().asString(); }
qint64 Field::asInteger() const { return value().asInteger(); }
double Field::asFloat() const { return value().asFloat(); }
platform::TDateTime Field::asDateTime() const { return value().asDateTime(); }
QVariant Field::asVariant() const { return value().toVariant(); }
QString Field::displayText() const { return value().asString(); }

// ---- Query -----------------------------------------------------------------

Query::Query(const QString &databaseName) : m_databaseName(databaseName) {}

Query::~Query()
{
    // Closing unregisters the query from the database it opened on, so that database keeps no
    // pointer to a destroyed query.
    close();
}

void Query::setDatabaseName(const QString &name)
{
    // Closing first unregisters from the database named before and drops any open cursor before
    // the name changes.
    close();
    m_databaseName = name;
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    rebuildParams();
}

QString Query::sqlText() const
{
    // Every line gets a trailing newline: {"a", "b"} gives "a\nb\n", and an empty list gives an
    // empty string.
    QString s;
    for (const QString &l : m_sql) {
        s += l;
        s += QLatin1Char('\n');
    }
    return s;
}

void Query::setSqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives {"a", "b", ""}; dropping the empty last line makes sqlText() give
    // the same text back.
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    setSql(lines);
}

void Query::addSql(const QString &line)
{
    // Going through setSql means adding a line also closes the query and renumbers the parameters.
    QStringList l = m_sql;
    l.append(line);
    setSql(l);
}

void Query::clearSql()
{
    setSql({});
}

void Query::rebuildParams()
{
    const ParsedSql parsed = parseSqlParams(sqlText());
    std::vector<std::unique_ptr<Param>> fresh;
    fresh.reserve(parsed.names.size());
    for (const QString &name : parsed.names) {
        auto p = std::make_unique<Param>();
        p->m_name = name;
        // m_params still holds the old list here, so a name kept under any case (":ID" after
        // ":id") takes over its value and bound flag; names gone from the text vanish with the old
        // list at the swap below.
        if (Param *old = findParam(name)) {
            p->m_value = old->m_value;
            p->m_bound = old->m_bound;
        }
        fresh.push_back(std::move(p));
    }
    m_params = std::move(fresh);
    m_prepared = parsed.text;
}

Param *Query::findParam(const QString &name)
{
    for (auto &p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::declareField(const QString &name, FieldType type)
{
    // Upper-cased so open() finds the declaration whatever the case of the column name.
    m_declared[name.toUpper()] = type;
}

Database &Query::database() const
{
    return Session::defaultSession().database(m_databaseName);
}

std::vector<Value> Query::paramValues() const
{
    // Values come in m_params order, the order in which parseSqlParams numbered the names, so ?N
    // reads values[N-1]; a parameter cleared with clear() counts as bound and sends null.
    std::vector<Value> values;
    values.reserve(m_params.size());
    for (const auto &p : m_params) {
        if (!p->m_bound)
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(p->m_name), {}, m_prepared);
        values.push_back(p->m_value);
    }
    return values;
}

QString Query::preparedText() const
{
    return m_prepared;
}

static FieldType typeOfValue(const Value &v)
{
    switch (v.type()) {
    case FieldType::Integer:
    case FieldType::Float:
        return FieldType::Float; // an untyped number is Oracle's NUMBER
    default:
        return v.type();
    }
}

void Query::open()
{
    // beforeOpen runs before parameters are collected, so it may still bind them.
    if (m_active)
        return;
    if (beforeOpen)
        beforeOpen(*this);
    const std::vector<Value> values = paramValues();
    Database &db = database();
    Connection &conn = db.connection();
    // A unidirectional query's rows are read once, in order.
    m_cursor = m_uniDirectional ? conn.executeReadThrough(m_prepared, values) : conn.execute(m_prepared, values);
    // Registered only after execute returns; a throw from paramValues or execute leaves the query
    // inactive and unregistered.
    m_registeredOn = &db;
    db.registerDataSet(this);

    const int n = m_cursor->columnCount();
    m_fields.clear();
    m_dateColumns.clear();
    for (int i = 0; i < n; ++i) {
        auto f = std::make_unique<Field>();
        f->m_query = this;
        f->m_index = i;
        f->m_name = m_cursor->columnName(i);
        auto d = m_declared.find(f->m_name.toUpper());
        f->m_type = d != m_declared.end() ? d->second : m_cursor->columnType(i);
        if (f->m_type == FieldType::DateTime)
            m_dateColumns.push_back(i);
        m_fields.push_back(std::move(f));
    }
    m_rows.clear();
    m_edits.clear();
    m_allFetched = false;
    m_active = true;
    m_row = 0;
    m_bof = true;
    try {
        // The first row is read at once, so an empty result opens with eof and bof both true; a
        // failing fetch closes the query, undoing the registration, before rethrowing.
        m_eof = !fetchRow();
    } catch (...) {
        close();
        throw;
    }
    // Columns nobody could type take the type of their first value.
    if (!m_rows.empty())
        for (auto &f : m_fields)
            if (f->m_type == FieldType::Unknown)
                f->m_type = typeOfValue(m_rows.front()[f->m_index]);
    if (afterOpen)
        afterOpen(*this);
}

void Query::execSQL()
{
    close();
    const std::vector<Value> values = paramValues();
    Connection &conn = database().connection();
    std::unique_ptr<Cursor> c = conn.execute(m_prepared, values);
    c.reset();
    m_rowsAffected = conn.rowsAffected();
}

void Query::releaseCursor()
{
    m_cursor.reset();
}

void Query::close()
{
    releaseCursor();
    m_rows.clear();
    // shrink_to_fit hands back the cache's capacity, not just its rows.
    m_rows.shrink_to_fit();
    m_edits.clear();
    m_fields.clear();
    m_dateColumns.clear();
    m_active = false;
    m_allFetched = false;
    m_eof = true;
    m_bof = true;
    m_row = 0;
    if (m_registeredOn) {
        // m_registeredOn is cleared before unregisterDataSet runs, so a close reached again from
        // inside it finds nothing to unregister.
        Database *d = m_registeredOn;
        m_registeredOn = nullptr;
        d->unregisterDataSet(this);
    }
}

bool Query::fetchRow()
{
    // No cursor means the end was already reached or the query is closed.
    if (!m_cursor)
        return false;
    if (!m_cursor->next()) {
        releaseCursor();
        m_allFetched = true;
        return false;
    }
    const int n = int(m_fields.size());
    std::vector<Value> *row;
    // A unidirectional query overwrites its single cached row, so m_rows never holds more than one
    // row.
    if (m_uniDirectional && !m_rows.empty()) {
        row = &m_rows.front(); // overwrite: memory stays flat
    } else {
        m_rows.emplace_back(n);
        row = &m_rows.back();
    }
    for (int i = 0; i < n; ++i)
        (*row)[i] = m_cursor->value(i);
    // In a DateTime column a number read becomes a date, e.g. an Integer 3 becomes
    // fromDateTime(3.0); text and null stay as read.
    for (int i : m_dateColumns) {
        Value &v = (*row)[i];
        if (v.type() == FieldType::Integer || v.type() == FieldType::Float)
            v = Value::fromDateTime(v.asFloat());
    }
    return true;
}

void Query::first()
{
    if (!m_active)
        return;
    // A unidirectional query can rewind only while still on its first row; once next() has moved
    // on, earlier rows are gone.
    if (m_uniDirectional && m_row > 0)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    m_row = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void Query::next()
{
    if (!m_active || m_eof)
        return;
    // A row already cached is reached without touching the cursor. In a unidirectional query m_row
    // keeps counting rows read while the data sits in slot 0, which is how cell() recognises the
    // current row.
    if (!m_uniDirectional && m_row + 1 < int(m_rows.size())) {
        ++m_row;
        m_bof = false;
        return;
    }
    if (fetchRow()) {
        ++m_row;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    if (!m_active)
        return;
    if (m_uniDirectional)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    if (m_row > 0) {
        --m_row;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool Query::isEmpty() const
{
    return m_rows.empty();
}

void Query::moveTo(int row)
{
    if (!m_active)
        return;
    if (m_uniDirectional)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    // Reads until the asked row is cached or the cursor ends; with 3 rows, moveTo(10) lands on row
    // 2 with eof true, and moveTo(-1) on row 0 with bof true.
    while (row >= int(m_rows.size()) && fetchRow()) {
    }
    if (m_rows.empty()) {
        m_eof = m_bof = true;
        m_row = 0;
        return;
    }
    if (row >= int(m_rows.size())) {
        m_row = int(m_rows.size()) - 1;
        m_eof = true;
        m_bof = false;
        return;
    }
    m_row = row < 0 ? 0 : row;
    m_bof = row <= 0;
    m_eof = false;
}

int Query::fetchedCount() const
{
    return int(m_rows.size());
}

int Query::fetchMore(int count)
{
    if (m_uniDirectional)
        return 0;
    int added = 0;
    // Fewer rows than count means the cursor reached its end.
    while (added < count && fetchRow())
        ++added;
    return added;
}

int Query::fetchAll()
{
    // A unidirectional query reads nothing here and reports the at most one row it holds.
    if (!m_uniDirectional)
        while (fetchRow()) {
        }
    return int(m_rows.size());
}

Value Query::cell(int row, int col) const
{
    // A cached edit wins over the fetched value, even for a row not read yet.
    if (!m_edits.empty()) {
        auto it = m_edits.find({row, col});
        if (it != m_edits.end())
            return it->second;
    }
    // In a unidirectional query only the current row number maps to slot 0; any other row gives
    // null.
    const int r = m_uniDirectional ? (row == m_row ? 0 : -1) : row;
    if (r < 0 || r >= int(m_rows.size()) || col < 0 || col >= int(m_rows[r].size()))
        return {};
    return m_rows[r][col];
}

void Query::setCachedValue(int row, int col, const Value &v)
{
    m_edits[{row, col}] = v;
}

void Query::clearCachedValues()
{
    m_edits.clear();
}

Value Query::currentValue(int col) const
{
    // With no row read the result is null, even if an edit exists at (0, col).
    if (m_rows.empty())
        return {};
    return cell(m_row, col);
}

Field *Query::findField(const QString &name)
{
    for (auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

} // namespace db
