#pragma once
// Small RAII wrappers over the SQLite C API for the stand-in's own writing
// (schema, demo data). Every return code goes through check(), which throws
// platform::Exception with SQLite's message and the statement.
#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace hostdb::sql {

[[noreturn]] void fail(sqlite3 *db, int rc, const QString &what);
inline void check(sqlite3 *db, int rc, const QString &what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(db, rc, what);
}

// One database file, opened read-write. With create the file must not exist
// yet; it is made readable and writable by its owner only (less if the umask says so).
class File {
public:
    File(const QString &path, bool create);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    sqlite3 *handle() const { return m_db; }
    void exec(const QString &sqlText);

private:
    sqlite3 *m_db = nullptr;
};

// A prepared statement reused for many rows.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sqlText);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    void bind(int i, qint64 v);
    void bind(int i, double v);
    void bind(int i, const QString &v);
    void bindBlob(int i, const QByteArray &v);
    void bindNull(int i);
    bool step();   // true while a row is there
    void run();    // step, then reset and clear bindings for the next row
    void reset();
    qint64 columnInt(int i) const { return sqlite3_column_int64(m_st, i); }
    QString columnText(int i) const;
    QByteArray columnBlob(int i) const;
    bool columnNull(int i) const { return sqlite3_column_type(m_st, i) == SQLITE_NULL; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_text;
};

} // namespace hostdb::sql
