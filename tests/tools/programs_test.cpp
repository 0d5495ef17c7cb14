// orvex-hostdb and orvex-host as a user runs them: hostile statements, killed
// and failed creations, arguments that are no directory, read-only databases.
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"
#include "support/report_text.h"
#include "support/scratch_mount.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHostDb = QStringLiteral(ORVEX_BINARY_DIR "/hostdb/orvex-hostdb");
const QString kHost = QStringLiteral(ORVEX_BINARY_DIR "/tools/host/orvex-host");
const QString kEstoque = QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque");

struct Outcome {
    int code = -1; // -1: the program crashed or hung
    QString out, err;
};

Outcome runProgram(const QString &program, const QStringList &args, const QString &cwd = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ORVEX_ROLE_PASSWORD"));
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs a program as nobody when the tests run as root, who may write
// whatever the permissions say.
Outcome runUnprivileged(const QString &program, const QStringList &args)
{
    if (::geteuid() == 0 && QFileInfo::exists(QStringLiteral("/usr/sbin/runuser")))
        return runProgram(QStringLiteral("/usr/sbin/runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args);
    return runProgram(program, args);
}

// Makes the host database's files and directory read-only for everyone (its
// parent passable), as a database on a read-only share is.
void makeReadOnly(const QString &dir)
{
    for (const QString &s : hostdb::schemaNames())
        ::chmod(QFile::encodeName(hostdb::schemaFile(dir, s)).constData(), 0444);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    ::chmod(QFile::encodeName(QFileInfo(dir).path()).constData(), 0755);
}

// Contents and modification times of every file of dir.
QByteArray snapshot(const QString &dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
        h.addData(f.fileName().toUtf8() + QByteArray::number(f.lastModified().toMSecsSinceEpoch()));
    }
    return h.result();
}

} // namespace

TEST(Programs, DeepOrUnclosedNestingIsRefusedWithAnOracleError)
{
    hostdb::TempHostDb host;
    const struct {
        const char *what;
        QString statement;
        const char *error;
    } cases[] = {
        {"5,000 levels", QStringLiteral("SELECT ") + QStringLiteral("(").repeated(5000) + QStringLiteral("1")
                             + QStringLiteral(")").repeated(5000) + QStringLiteral(" FROM DUAL"),
         "ORA-00036"},
        {"60,000 unclosed", QStringLiteral("SELECT ") + QStringLiteral("(").repeated(60000), "ORA-00036"},
        {"one unclosed", QStringLiteral("SELECT (1 FROM DUAL"), "ORA-00907"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runProgram(kHostDb, {QStringLiteral("sql"), host.dir(), c.statement});
        EXPECT_EQ(r.code, 1) << r.err.left(300).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvex-hostdb: ") + QLatin1String(c.error))) << r.err.left(300).toStdString();
    }
}

TEST(Programs, AKilledCreationLeavesNoDatabaseAndTheNextRunCleansUp)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("db"));
    QProcess p;
    p.start(kHostDb, {QStringLiteral("create"), dir, QStringLiteral("--labels"), QStringLiteral("5000000"),
                      QStringLiteral("--role-password"), QStringLiteral("Pw_1")});
    ASSERT_TRUE(p.waitForStarted());
    // Killed once the labels are being written.
    QString building;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
        const QStringList left = QDir(tmp.path()).entryList({QStringLiteral(".db.creating-*")}, QDir::Dirs | QDir::Hidden);
        if (!left.isEmpty() && QFileInfo::exists(tmp.filePath(left.first() + QStringLiteral("/ORVEX_PCP.sqlite")))) {
            building = left.first();
            break;
        }
        QThread::msleep(10);
    }
    ASSERT_FALSE(building.isEmpty()) << "the creation was not seen under way";
    p.kill();
    p.waitForFinished();

    EXPECT_FALSE(QFileInfo::exists(dir)); // nothing a report could run on
    Outcome r = runProgram(kHostDb, {QStringLiteral("sql"), dir, QStringLiteral("select count(*) from orvex_pcp.lote_entrada")});
    EXPECT_EQ(r.code, 1);
    // The next run builds the database and removes the dead run's directory.
    r = runProgram(kHostDb, {QStringLiteral("create"), dir, QStringLiteral("--labels"), QStringLiteral("50"),
                             QStringLiteral("--role-password"), QStringLiteral("Pw_1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("db")});
    r = runProgram(kHostDb, {QStringLiteral("sql"), dir, QStringLiteral("select count(*) n from orvex_pcp.lote_entrada")});
    EXPECT_EQ(r.out, QStringLiteral("N\n50\n"));
}

TEST(Programs, HostRefusesADirectoryThatIsNone)
{
    QTemporaryDir tmp;
    QFile file(tmp.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--db", "--modeless"}, "--db needs a value"},
        {{"--db", "--language", "2"}, "--db needs a value"},
        {{"--db", file.fileName()}, "is not a directory"},
        {{"--modeless"}, "--db DIR is required"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = runProgram(kHost, c.args + QStringList{QStringLiteral("--library"), QStringLiteral("/nonexistent.so")},
                                     tmp.path());
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: orvex-host"))) << r.err.toStdString();
        // Nothing was created, least of all a database named after an option.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("a-file")});
    }
}

TEST(Programs, HostLeavesTheDatabaseFilesAloneAndItsSessionRowsWithItself)
{
    hostdb::TempHostDb host(50);
    const QString dir = host.dir();
    makeReadOnly(dir);
    const QByteArray before = snapshot(dir);

    // Its session is set up and its rows written before the library fails to load.
    const Outcome r = runUnprivileged(kHost, {QStringLiteral("--db"), dir, QStringLiteral("--param"),
                                              QStringLiteral("SECRET_TOKEN=abc123"), QStringLiteral("--language"),
                                              QStringLiteral("2"), QStringLiteral("--library"), QStringLiteral("/nonexistent.so")});
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot load /nonexistent.so"))) << r.err.toStdString();
    EXPECT_EQ(snapshot(dir), before);

    // The next host finds none of them.
    auto conn = host.connect();
    auto cur = conn->execute(QStringLiteral("select count(*) from orvex.orvex_session"), {});
    ASSERT_TRUE(cur->next());
    EXPECT_EQ(cur->value(0).asInteger(), 0);
}

TEST(Programs, AReadOnlyHostDatabaseGivesReportsAndRefusesWritesInOracleWords)
{
    hostdb::TempHostDb host(2000);
    const QString dir = host.dir();
    QTemporaryDir out; // the PDFs go where the unprivileged user may write
    ::chmod(QFile::encodeName(out.path()).constData(), 0777);
    const QStringList report{QStringLiteral("--db"), dir, QStringLiteral("--empresa"), QStringLiteral("1"),
                             QStringLiteral("--user"), QStringLiteral("ORVEX"), QStringLiteral("--de"),
                             QStringLiteral("01/01/2000"), QStringLiteral("--ate"), QStringLiteral("31/12/2099"),
                             QStringLiteral("--pdf")};
    const QString writable = out.filePath(QStringLiteral("writable.pdf"));
    const QString readOnly = out.filePath(QStringLiteral("read-only.pdf"));
    Outcome r = runProgram(kEstoque, report + QStringList{writable});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    makeReadOnly(dir);
    const QByteArray before = snapshot(dir);

    // The report reads as from a writable database.
    r = runUnprivileged(kEstoque, report + QStringList{readOnly});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const reporttext::Printed seen = reporttext::readReport(readOnly);
    EXPECT_EQ(seen.totals, 1);
    EXPECT_GT(seen.total.boxes, 0);
    EXPECT_EQ(seen.total, reporttext::readReport(writable).total);

    // A write says why it failed, in Oracle's words the wordings table knows.
    for (const char *statement : {"DELETE FROM ORVEX_PCP.LOTE_ENTRADA",
                                  "BEGIN UPDATE ORVEX_VEN.PRODUTO SET DESCRICAO = 'X'; END;"}) {
        r = runUnprivileged(kHostDb, {QStringLiteral("sql"), dir, QString::fromLatin1(statement)});
        EXPECT_EQ(r.code, 1) << statement;
        EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-16000: database open for read-only access"))) << r.err.toStdString();
    }
    r = runUnprivileged(kHostDb, {QStringLiteral("sql"), dir,
                                  QStringLiteral("SELECT MENSAGEM FROM ORVEX.ERRO_MENSAGEM WHERE CODIGO_ERRO = 'ORA-16000'")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("somente para leitura"))) << r.out.toStdString();
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    EXPECT_EQ(snapshot(dir), before);
}

TEST(Programs, HostCreatesAMissingDatabaseWhole)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("demo"));
    // What a killed run left: a half-built database under its recognisable name.
    hostdb::createSchema(tmp.filePath(QStringLiteral(".demo.creating-999999999")));
    const Outcome r = runProgram(kHost, {QStringLiteral("--db"), dir, QStringLiteral("--library"), QStringLiteral("/nonexistent.so")});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("demo host database created"))) << r.err.toStdString();
    EXPECT_TRUE(hostdb::isHostDatabase(dir));
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("demo")});
}

TEST(Programs, ACreationThatCannotWriteItsFilesLeavesTheDirectoryAsItWas)
{
    // Without a password the role-password file is the first thing written;
    // with one, the schema files are.
    const struct {
        const char *what;
        bool full; // otherwise read-only
        bool givenPassword;
        const char *reason;
    } cases[] = {
        {"full disk, password file first", true, false, "No space left on device"},
        {"full disk, schema files first", true, true, "full"},
        {"read-only directory, password file first", false, false, "Read-only file system"},
        {"read-only directory, schema files first", false, true, "Read-only file system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString mnt = tmp.filePath(QStringLiteral("mnt"));
        testsupport::ScratchMount mount(mnt);
        if (!testsupport::mounted(mount))
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        const QString dir = mnt + QStringLiteral("/db");
        ASSERT_TRUE(QDir().mkpath(dir)); // an empty directory: create may fill it
        {
            QFile earlier(mnt + QStringLiteral("/role-password"));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
        }
        ASSERT_TRUE(c.full ? mount.fill() : mount.readOnly());
        const QStringList before = QDir(mnt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QStringList args{QStringLiteral("create"), dir, QStringLiteral("--labels"), QStringLiteral("100")};
        if (c.givenPassword)
            args << QStringLiteral("--role-password") << QStringLiteral("Pw_1");
        const Outcome r = runProgram(kHostDb, args);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvex-hostdb: %1 was not created: ").arg(dir))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        // The earlier file, the empty directory, and no building directory.
        EXPECT_EQ(QDir(mnt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile earlier(mnt + QStringLiteral("/role-password"));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier\n"));
    }
}

TEST(Programs, ACreationLeavesAloneWhatAnotherUserPlantedBesideIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant files of another user";
    // In a folder every user may write (not sticky: the kernel protects no
    // link there), another user plants names a creation of hdb might use.
    QTemporaryDir base(QStringLiteral("/tmp/files-create-XXXXXX"));
    const QString shared = base.filePath(QStringLiteral("shared"));
    const QString victim = base.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(victim));
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    {
        QFile f(victim + QStringLiteral("/precious"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the test's own file\n");
    }
    auto plantLink = [&](const QString &name, bool others) {
        const QByteArray path = QFile::encodeName(QDir(shared).filePath(name));
        return ::symlink(QFile::encodeName(victim).constData(), path.constData()) == 0
               && (!others || ::lchown(path.constData(), 65534, 65534) == 0);
    };
    // Dead processes' names: links of another user and of root's own, and
    // another user's real directory.
    ASSERT_TRUE(plantLink(QStringLiteral(".hdb.creating-999999999"), true));
    ASSERT_TRUE(plantLink(QStringLiteral(".hdb.creating-999999998.AAAAAAAAAAAA"), false));
    const QString theirs = QDir(shared).filePath(QStringLiteral(".hdb.creating-999999997"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    // And the names of the next few thousand processes.
    QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const qint64 next = last.readAll().trimmed().toLongLong() + 1;
    for (qint64 pid = next; pid < next + 3000; ++pid)
        ASSERT_TRUE(plantLink(QStringLiteral(".hdb.creating-%1").arg(pid), true));
    const QStringList planted = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const QString hdb = QDir(shared).filePath(QStringLiteral("hdb"));
    for (int run = 0; run < 2; ++run) { // the next run does not do it either
        SCOPED_TRACE(run);
        const Outcome r = runProgram(kHostDb, {QStringLiteral("create"), run == 0 ? hdb : hdb + QStringLiteral("2"),
                                               QStringLiteral("--labels"), QStringLiteral("10"),
                                               QStringLiteral("--role-password"), QStringLiteral("Pw_1")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("precious")});
        EXPECT_TRUE(QFileInfo(theirs).isDir());
    }
    // Nor does the host, which cleans up before it opens a database.
    const Outcome host = runProgram(kHost, {QStringLiteral("--db"), hdb, QStringLiteral("--library"),
                                            QStringLiteral("/nonexistent.so")});
    EXPECT_EQ(host.code, 1) << host.err.toStdString();
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("precious")});
    QFileInfo made(hdb);
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    EXPECT_TRUE(hostdb::isHostDatabase(hdb));
    QStringList now = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    now.removeAll(QStringLiteral("hdb"));
    now.removeAll(QStringLiteral("hdb2"));
    EXPECT_EQ(now, planted);

    // A target that is itself a link is refused, and nothing is made behind it.
    ASSERT_TRUE(plantLink(QStringLiteral("linked"), true));
    const Outcome r = runProgram(kHostDb, {QStringLiteral("create"), QDir(shared).filePath(QStringLiteral("linked")),
                                           QStringLiteral("--labels"), QStringLiteral("10"),
                                           QStringLiteral("--role-password"), QStringLiteral("Pw_1")});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("is a symbolic link"))) << r.err.toStdString();
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("precious")});
}

// --help (and -h), alone or among other arguments, prints the usage on
// standard output and exits with 0, naming every option README gives the
// program; its man page renders without a warning and names them too.
TEST(Programs, HelpNamesEveryOptionInTheUsageAndTheManPage)
{
    const QStringList host{"--db", "--user", "--language", "--param", "--modeless", "--library"};
    const QStringList estoque{"--db",  "--empresa", "--linha", "--produto", "--de",  "--ate",
                              "--sintetico", "--user", "--pdf", "--xlsx", "--csv"};
    const QStringList hostdb{"create", "sql", "--labels", "--seed", "--role-password", "--user", "--param"};
    const struct {
        QString program;
        const char *page;
        QStringList args;
        const QStringList &options;
    } cases[] = {
        {kHost, "orvex-host", {"--help"}, host},
        {kHost, "orvex-host", {"-h"}, host},
        {kHost, "orvex-host", {"--db", "/nonexistent/hostdb", "--help"}, host},
        {kEstoque, "orvex-estoque", {"--help"}, estoque},
        {kEstoque, "orvex-estoque", {"-h"}, estoque},
        {kEstoque, "orvex-estoque", {"--db", "/nonexistent/hostdb", "--empresa", "1", "--help"}, estoque},
        {kHostDb, "orvex-hostdb", {"--help"}, hostdb},
        {kHostDb, "orvex-hostdb", {"-h"}, hostdb},
        {kHostDb, "orvex-hostdb", {"create", "--help"}, hostdb},
        {kHostDb, "orvex-hostdb", {"sql", "/nonexistent/hostdb", "-h"}, hostdb},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((QFileInfo(c.program).fileName() + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        const Outcome r = runProgram(c.program, c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage:"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("--help"))) << r.out.toStdString();
        for (const QString &option : c.options)
            EXPECT_TRUE(r.out.contains(option)) << option.toStdString() << "\n" << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/hostdb")));

        // The page as man shows it: groff with every warning, plain text.
        const Outcome page = runProgram(QStringLiteral("groff"),
                                        {"-man", "-Tutf8", "-ww", "-P-cbu",
                                         QStringLiteral(ORVEX_SOURCE_DIR "/man/%1.1").arg(QLatin1String(c.page))});
        EXPECT_EQ(page.code, 0);
        EXPECT_EQ(page.err.toStdString(), "");
        EXPECT_TRUE(page.out.contains(QStringLiteral("--help, -h"))) << page.out.toStdString();
        for (const QString &option : c.options)
            EXPECT_TRUE(page.out.contains(option)) << option.toStdString() << "\n" << page.out.toStdString();
    }
}
