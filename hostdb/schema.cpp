#include "hostdb/hostdb.h"
#include "hostdb/password.h"
#include "hostdb/schema_ddl.h"
#include "hostdb/sqlite_util.h"

#include "platform/exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace hostdb {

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

namespace detail {

void createTables(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw platform::Exception(QStringLiteral("cannot create the directory %1").arg(dir));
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
    const QString path = schemaFile(dir, QStringLiteral("ORVEX"));
    if (!QFileInfo(path).isFile())
        throw platform::Exception(QStringLiteral("%1 holds no host database").arg(dir));
    const QByteArray salt = password::randomSalt();
    const QByteArray hash = password::pbkdf2Sha256(pw.toUtf8(), salt, password::defaultIterations);
    sql::File f(path, false);
    sql::Statement st(f.handle(), QStringLiteral("INSERT OR REPLACE INTO SENHA_PAPEL (PAPEL, SALT, ITERACOES, HASH)"
                                                 " VALUES ('ORVEX_USER', ?1, ?2, ?3)"));
    st.bind(1, QString::fromLatin1(salt.toHex()));
    st.bind(2, qint64(password::defaultIterations));
    st.bind(3, QString::fromLatin1(hash.toHex()));
    st.run();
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
