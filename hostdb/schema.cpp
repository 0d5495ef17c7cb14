#include "hostdb/hostdb.h"
#include "hostdb/password.h"
#include "hostdb/schema_ddl.h"
#include "hostdb/sqlite_util.h"

#include "db/postgres_backend.h"
#include "platform/exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hostdb {

QStringList connectionParams(const QString &address, const QString &user)
{
    QStringList p{QStringLiteral("SERVER NAME=") + address};
    if (!db::postgres::isServerAddress(address)) {
        p << QStringLiteral("USER NAME=") + (user.isEmpty() ? qEnvironmentVariable("USER", QStringLiteral("orvex")) : user);
        return p;
    }
    if (!user.isEmpty())
        p << QStringLiteral("USER NAME=") + user;
    const QString pw = qEnvironmentVariable("ORVEX_DB_PASSWORD");
    if (!pw.isEmpty())
        p << QStringLiteral("PASSWORD=") + pw;
    return p;
}

QString systemAccount()
{
    const uid_t uid = ::geteuid();
    struct passwd pw {};
    struct passwd *found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name).toUpper();
    return QString::number(uid);
}

QStringList schemaNames()
{
    QStringList names;
    for (const auto &s : ddl::schemas())
        names << s.name;
    return names;
}

QString schemaFile(const QString &dir, const QString &schema)
{
    return QDir(dir).filePath(schema + QStringLiteral(".sqlite"));
}

bool isHostDatabase(const QString &dir)
{
    for (const QString &s : schemaNames())
        if (!QFileInfo(schemaFile(dir, s)).isFile())
            return false;
    return true;
}

namespace {

// dir (its parents as usual) readable by its owner only, unless the umask
// asks for less. An existing directory is left as it is.
void makePrivateDir(const QString &dir)
{
    const QFileInfo fi(dir);
    if (fi.isDir())
        return;
    const QString parent = fi.absolutePath();
    if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST))
        throw platform::Exception(QStringLiteral("cannot create the directory %1: %2")
                                      .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
}

const char kCreatingTag[] = ".creating-";

// A directory left by a creation that did not finish:
// ".NAME.creating-PID.RANDOM" (or ".NAME.creating-PID", as earlier versions
// named it) beside the target, PID no longer running (or this process).
bool isStaleTemporary(const QString &entry, const QString &targetName)
{
    const QString prefix = QLatin1Char('.') + targetName + QLatin1String(kCreatingTag);
    if (!entry.startsWith(prefix))
        return false;
    bool ok = false;
    const qint64 pid = entry.mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    return pid == qint64(::getpid()) || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

// Removes name in the folder dirFd and, for a directory, all it holds; a link
// is removed itself, never followed, and a directory swapped for another
// between the look and the open is left alone.
bool removeTree(int dirFd, const QByteArray &name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name.constData(), 0) == 0;
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return false;
    }
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    QByteArrayList entries;
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            entries << QByteArray(e->d_name);
    bool ok = true;
    for (const QByteArray &e : entries)
        ok = removeTree(::dirfd(d), e) && ok;
    ::closedir(d);
    return ok && ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
}

// Removes path's last name from its folder as removeTree does.
void removeBuilt(const QString &path)
{
    const QFileInfo fi(path);
    const int parent = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    removeTree(parent, QFile::encodeName(fi.fileName()));
    ::close(parent);
}

// Makes the directory a creation of target builds in, beside it, under a name
// nobody can guess beforehand; mkdir makes it or fails, so nothing planted
// under that name is ever used.
QString makeCreatingDirectory(const QFileInfo &target)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto *rng = QRandomGenerator::system();
    const QDir parent = target.absoluteDir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QLatin1Char('.') + target.fileName() + QLatin1String(kCreatingTag)
                       + QString::number(::getpid()) + QLatin1Char('.');
        for (int i = 0; i < 12; ++i)
            name += QLatin1Char(alphabet[rng->bounded(int(sizeof alphabet - 1))]);
        const QString path = parent.filePath(name);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            throw platform::Exception(QStringLiteral("cannot create the directory %1: %2")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw platform::Exception(QStringLiteral("cannot create a directory beside %1").arg(target.filePath()));
}

} // namespace

namespace detail {

void createTables(const QString &dir)
{
    makePrivateDir(dir);
    for (const auto &s : ddl::schemas())
        if (QFileInfo::exists(schemaFile(dir, s.name)))
            throw platform::Exception(QStringLiteral("%1 already holds a host database (%2)")
                                          .arg(dir, s.name + QStringLiteral(".sqlite")));
    for (const auto &s : ddl::schemas()) {
        sql::File f(schemaFile(dir, s.name), true);
        f.exec(QStringLiteral("BEGIN"));
        for (const QString &t : s.tables)
            f.exec(t);
        for (const QString &r : s.rows)
            f.exec(r);
        f.exec(QStringLiteral("COMMIT"));
    }
}

void createIndexes(const QString &dir, bool analyze)
{
    for (const auto &s : ddl::schemas()) {
        sql::File f(schemaFile(dir, s.name), false);
        if (analyze) {
            // After a bulk load into a new database: nothing to roll back to.
            f.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            f.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            f.exec(QStringLiteral("PRAGMA cache_size=-131072"));
        }
        f.exec(QStringLiteral("BEGIN"));
        for (const QString &i : s.indexes)
            f.exec(i);
        f.exec(QStringLiteral("COMMIT"));
        if (analyze)
            f.exec(QStringLiteral("ANALYZE"));
    }
}

} // namespace detail

void createSchema(const QString &dir)
{
    detail::createTables(dir);
    detail::createIndexes(dir, false);
}

void setRolePassword(const QString &dir, const QString &pw)
{
    if (pw.isEmpty())
        throw platform::Exception(QStringLiteral("the role password must not be empty"));
    setStoredRoleHash(dir, password::storedForm(pw, password::Scheme::Pbkdf2Sha256));
}

void setStoredRoleHash(const QString &dir, const QString &storedForm)
{
    const QString path = schemaFile(dir, QStringLiteral("ORVEX"));
    if (!QFileInfo(path).isFile())
        throw platform::Exception(QStringLiteral("%1 holds no host database").arg(dir));
    sql::File f(path, false);
    sql::Statement st(f.handle(), QStringLiteral("INSERT OR REPLACE INTO SENHA_PAPEL (PAPEL, SALT, ITERACOES, HASH)"
                                                 " VALUES ('ORVEX_USER', NULL, NULL, ?1)"));
    st.bind(1, storedForm);
    st.run();
}

void removeAbandonedCreations(const QString &dir)
{
    const QFileInfo target(QDir::cleanPath(QDir(dir).absolutePath()));
    if (target.fileName().isEmpty())
        return;
    const int parent = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    DIR *d = ::fdopendir(parent);
    if (!d) {
        ::close(parent);
        return;
    }
    // Only a real directory of this user: what another user planted under
    // such a name (a link to a directory of theirs or ours) stays as it is.
    QByteArrayList stale;
    while (const dirent *e = ::readdir(d)) {
        struct stat st {};
        if (isStaleTemporary(QFile::decodeName(e->d_name), target.fileName())
            && ::fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid())
            stale << QByteArray(e->d_name);
    }
    for (const QByteArray &name : stale)
        removeTree(parent, name);
    ::closedir(d);
}

GenerateStats createDatabase(const QString &dir, const Options &opts, const std::function<void(const QString &)> &prepare)
{
    const QFileInfo target(QDir::cleanPath(QDir(dir).absolutePath()));
    if (target.fileName().isEmpty())
        throw platform::Exception(QStringLiteral("%1 names no directory to create").arg(dir));
    QDir parent = target.absoluteDir();
    if (!QDir().mkpath(parent.path()))
        throw platform::Exception(QStringLiteral("cannot create the directory %1").arg(parent.path()));
    removeAbandonedCreations(dir);
    if (target.isSymLink())
        throw platform::Exception(QStringLiteral("%1 is a symbolic link; a new host database is made only in a new "
                                                 "or empty directory").arg(dir));
    if (target.exists() && (!target.isDir() || !QDir(target.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)))
        throw platform::Exception(QStringLiteral("%1 exists and is not an empty directory").arg(dir));

    const QString tmp = makeCreatingDirectory(target);
    try {
        if (prepare)
            prepare(tmp);
        const GenerateStats st = generate(tmp, opts);
        // Over a missing name or an empty directory: either way one step.
        if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target.filePath()).constData()) != 0)
            throw platform::Exception(QStringLiteral("cannot move the new host database into %1: %2")
                                          .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
        const int fd = ::open(QFile::encodeName(parent.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return st;
    } catch (...) {
        removeBuilt(tmp);
        throw;
    }
}

QString randomRolePassword()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char alnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto *rng = QRandomGenerator::system();
    QString pw;
    pw += QLatin1Char(letters[rng->bounded(26)]);
    while (pw.size() < 29)
        pw += QLatin1Char(alnum[rng->bounded(36)]);
    return pw;
}

} // namespace hostdb
