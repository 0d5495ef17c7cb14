#pragma once
// Query: SQL as a list of lines with parameters bound by name. ":" followed by a
// name marks a parameter, "::" is one literal colon, quoted literals are left
// alone, and every occurrence of a name takes the one bound value.
#include "db/database.h"
#include "db/value.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {

class Query;

class Param {
public:
    const QString &name() const { return m_name; }
    bool isBound() const { return m_bound; }
    const Value &value() const { return m_value; }
    void setValue(const Value &v) { m_value = v; m_bound = true; }
    void setAsString(const QString &s) { setValue(Value::fromString(s)); }
    void setAsInteger(qint64 v) { setValue(Value::fromInteger(v)); }
    void setAsFloat(double v) { setValue(Value::fromFloat(v)); }
    void setAsDateTime(platform::TDateTime v) { setValue(Value::fromDateTime(v)); }
    void setAsBlob(const QByteArray &b) { setValue(Value::fromBlob(b)); }
    void clear() { m_value = Value(); m_bound = true; } // bound to null

private:
    friend class Query;
    QString m_name;
    Value m_value;
    bool m_bound = false;
};

class Field {
public:
    const QString &fieldName() const { return m_name; }
    QString displayName() const { return m_displayName.isEmpty() ? m_name : m_displayName; }
    void setDisplayName(const QString &s) { m_displayName = s; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }
    bool isNull() const;
    Value value() const;          // current row's value (a cached edit wins)
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    platform::TDateTime asDateTime() const;
    QVariant asVariant() const;
    QString displayText() const;  // as asString; dates in the short date format

private:
    friend class Query;
    const Query *m_query = nullptr;
    QString m_name;
    QString m_displayName;
    FieldType m_type = FieldType::Unknown;
    int m_index = 0;
};

class Query {
public:
    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // SQL text. Changing it closes the query and rebuilds the parameter list;
    // parameters whose names remain keep their bound values.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    QString sqlText() const;              // lines joined, each followed by "\n"
    void setSqlText(const QString &text); // split at line breaks
    void addSql(const QString &line);
    void clearSql();

    int paramCount() const { return int(m_params.size()); }
    Param &params(int i) { return *m_params.at(i); }
    Param *findParam(const QString &name);          // case-insensitive
    Param &paramByName(const QString &name);        // throws EDatabaseError naming it

    // Field types a query declares for result columns the backend cannot type.
    void declareField(const QString &name, FieldType type);

    std::function<void(Query &)> beforeOpen;
    std::function<void(Query &)> afterOpen;

    void open();     // beforeOpen, execute, first row, afterOpen; unbound parameter -> EDatabaseError
    void execSQL();  // statement returning no rows
    void close();
    bool active() const { return m_active; }
    qint64 rowsAffected() const { return m_rowsAffected; }

    // Navigation. Rows read are cached, unless the query is unidirectional
    // (reports read forward once and keep memory flat).
    void setUniDirectional(bool on) { m_uniDirectional = on; }
    bool uniDirectional() const { return m_uniDirectional; }
    void first();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recNo() const { return m_row; }     // 0-based current row
    void moveTo(int row);                    // random access (not unidirectional)

    // Random access for grid models: rows read so far, reading more on demand.
    int fetchedCount() const;
    bool allFetched() const { return m_allFetched; }
    int fetchMore(int count);                // returns rows added
    int fetchAll();                          // row count
    Value cell(int row, int col) const;      // a row not read yet gives null

    // A local cache of edits: the value a grid shows, never written to the database.
    void setCachedValue(int row, int col, const Value &v);
    void clearCachedValues();

    int fieldCount() const { return int(m_fields.size()); }
    Field &fields(int i) { return *m_fields.at(i); }
    Field *findField(const QString &name);           // case-insensitive
    Field &fieldByName(const QString &name);         // throws EDatabaseError naming it

    // The statement as sent to the connection (parameters as ?N), for errors and tests.
    QString preparedText() const;

private:
    friend class Field;
    void rebuildParams();
    Value currentValue(int col) const;
    Database &database() const;
    std::vector<Value> paramValues() const;
    bool fetchRow();                         // appends (or replaces) one row; false at the end
    void releaseCursor();
    std::vector<int> m_dateColumns;          // fields typed DateTime: numbers become dates

    QString m_databaseName;
    Database *m_registeredOn = nullptr;
    QStringList m_sql;
    std::vector<std::unique_ptr<Param>> m_params;
    QString m_prepared;                      // text with ?N marks
    std::vector<int> m_paramOrder;           // ?N -> index into m_params
    std::map<QString, FieldType> m_declared; // upper-cased names
    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<Cursor> m_cursor;
    std::vector<std::vector<Value>> m_rows;  // cache (one row when unidirectional)
    std::map<std::pair<int, int>, Value> m_edits;
    bool m_uniDirectional = false;
    bool m_active = false;
    bool m_allFetched = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_row = 0;
    qint64 m_rowsAffected = 0;
};

} // namespace db
