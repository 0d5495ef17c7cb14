// A new host database appears whole or not at all, readable by its owner only.
#include "support.h"

#include "hostdb/password.h"
#include "hostdb/sqlite_util.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Entries of dir other than "." and "..", hidden ones included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class Umask {
public:
    explicit Umask(mode_t m) : m_old(::umask(m)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

TEST(HostDbCreate, DirectoryAndFilesAreTheOwnersOnly)
{
    const struct {
        mode_t umask;
        mode_t dir, file;
    } cases[] = {{022, 0700, 0600}, {0, 0700, 0600}, {077, 0700, 0600}, {027, 0700, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umask);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("host"));
        {
            Umask u(c.umask);
            Options o;
            o.labels = 10;
            o.rolePassword = QStringLiteral("Abc1");
            createDatabase(dir, o);
        }
        EXPECT_EQ(modeOf(dir), c.dir);
        for (const QString &f : entries(dir)) {
            SCOPED_TRACE(f.toStdString());
            EXPECT_EQ(modeOf(QDir(dir).filePath(f)), c.file);
        }
        EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("host")}); // nothing left beside it
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
}

TEST(HostDbCreate, AFailedOrKilledCreationLeavesNothingUsable)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("host"));
    // A failure half-way (no reference day for the labels): no directory at all.
    Options bad;
    bad.today = QDate();
    EXPECT_THROW(createDatabase(dir, bad), platform::Exception);
    EXPECT_TRUE(entries(tmp.path()).isEmpty()) << entries(tmp.path()).join(' ').toStdString();

    // A killed run's half-built directory (tables, no labels) under the
    // recognisable name of a process that is gone: the next run removes it.
    const QString left = QDir(tmp.path()).filePath(QStringLiteral(".host.creating-999999999"));
    createSchema(left);
    Options o;
    o.labels = 20;
    createDatabase(dir, o);
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("host")});
    EXPECT_TRUE(isHostDatabase(dir));

    // Over a directory that holds anything: refused, untouched.
    const QByteArray before = fingerprint(dir);
    EXPECT_THROW(createDatabase(dir, o), platform::Exception);
    EXPECT_EQ(fingerprint(dir), before);
    // An empty directory that exists is taken.
    const QString empty = tmp.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    o.labels = 0;
    createDatabase(empty, o);
    EXPECT_TRUE(isHostDatabase(empty));
}

TEST(HostDbCreate, RoleHashesUseTodaysIterationsAndOldOnesStillVerify)
{
    TempHostDb host;
    setRolePassword(host.dir(), QStringLiteral("New_Pw1"));
    {
        // The stored form names its algorithm and count (OWASP's figure).
        sql::File f(schemaFile(host.dir(), QStringLiteral("ORVEX")), false);
        sql::Statement st(f.handle(), QStringLiteral("SELECT HASH FROM SENHA_PAPEL WHERE PAPEL = 'ORVEX_USER'"));
        ASSERT_TRUE(st.step());
        EXPECT_TRUE(st.columnText(0).startsWith(QLatin1String("pbkdf2-sha256$600000$"))) << st.columnText(0).toStdString();
    }
    // A hash stored with an older count keeps working: the row says its count.
    const QByteArray salt = password::randomSalt();
    const QByteArray hash = password::pbkdf2Sha256("Old_Pw1", salt, 1000);
    {
        sql::File f(schemaFile(host.dir(), QStringLiteral("ORVEX")), false);
        sql::Statement st(f.handle(), QStringLiteral("UPDATE SENHA_PAPEL SET SALT = ?1, ITERACOES = 1000, HASH = ?2"));
        st.bind(1, QString::fromLatin1(salt.toHex()));
        st.bind(2, QString::fromLatin1(hash.toHex()));
        st.run();
    }
    auto c = host.connect();
    EXPECT_NO_THROW(c->execute(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY Old_Pw1"), {}));
    EXPECT_THROW(c->execute(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY OLD_PW1"), {}), platform::EDatabaseError);
}
