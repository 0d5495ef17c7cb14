#include "hostdb/sqlite_util.h"

#include "platform/exceptions.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hostdb::sql {

void fail(sqlite3 *db, int rc, const QString &what)
{
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw platform::Exception(QStringLiteral("%1: %2").arg(what, msg));
}

File::File(const QString &path, bool create)
{
    if (create) {
        // Made by us first: SQLite would make it readable by everyone (0644);
        // its journals take the file's mode.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw platform::Exception(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw platform::Exception(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    sqlite3_extended_result_codes(m_db, 1);
}

File::~File()
{
    sqlite3_close_v2(m_db);
}

void File::exec(const QString &sqlText)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sqlText.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw platform::Exception(QStringLiteral("%1: %2").arg(sqlText.left(200), msg));
    }
}

Statement::Statement(sqlite3 *db, const QString &sqlText) : m_db(db), m_text(sqlText)
{
    check(db, sqlite3_prepare_v2(db, sqlText.toUtf8().constData(), -1, &m_st, nullptr), sqlText);
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

void Statement::bind(int i, qint64 v) { check(m_db, sqlite3_bind_int64(m_st, i, v), m_text); }
void Statement::bind(int i, double v) { check(m_db, sqlite3_bind_double(m_st, i, v), m_text); }
void Statement::bindNull(int i) { check(m_db, sqlite3_bind_null(m_st, i), m_text); }

void Statement::bind(int i, const QString &v)
{
    const QByteArray u = v.toUtf8();
    check(m_db, sqlite3_bind_text(m_st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT), m_text);
}

void Statement::bindBlob(int i, const QByteArray &v)
{
    check(m_db, sqlite3_bind_blob(m_st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT), m_text);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc, m_text);
}

void Statement::run()
{
    step();
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

QString Statement::columnText(int i) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_st, i)) : QString();
}

QByteArray Statement::columnBlob(int i) const
{
    const auto *b = static_cast<const char *>(sqlite3_column_blob(m_st, i));
    return b ? QByteArray(b, sqlite3_column_bytes(m_st, i)) : QByteArray();
}

} // namespace hostdb::sql
