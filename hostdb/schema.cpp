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

// A directory left by a creation that did not finish: ".NAME.creating-PID"
// beside the target, PID no longer running (or this process).
bool isStaleTemporary(const QString &entry, const QString &targetName)
{
    const QString prefix = QLatin1Char('.') + targetName + QLatin1String(kCreatingTag);
    if (!entry.startsWith(prefix))
        return false;
    bool ok = false;
    const qint64 pid = entry.mid(prefix.size()).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    return pid == qint64(::getpid()) || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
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

QString creatingDirectory(const QString &dir)
{
    const QFileInfo fi(QDir::cleanPath(QDir(dir).absolutePath()));
    return fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QLatin1String(kCreatingTag)
                                     + QString::number(::getpid()));
}

void removeAbandonedCreations(const QString &dir)
{
    const QFileInfo target(QDir::cleanPath(QDir(dir).absolutePath()));
    QDir parent = target.absoluteDir();
    if (target.fileName().isEmpty() || !parent.exists())
        return;
    for (const QString &e : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (isStaleTemporary(e, target.fileName()))
            QDir(parent.filePath(e)).removeRecursively();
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
    if (target.exists() && (!target.isDir() || !QDir(target.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)))
        throw platform::Exception(QStringLiteral("%1 exists and is not an empty directory").arg(dir));

    const QString tmp = creatingDirectory(dir);
    try {
        makePrivateDir(tmp);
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
        QDir(tmp).removeRecursively();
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
