// orvex-estoque writing to odd targets: devices and pipes are written straight
// (never replaced by a regular file), folders are refused before any work, a
// file that cannot be written leaves the earlier one as it was; in a folder
// other users may write, what they planted is never a way into anything else.
#include "hostdb/testing.h"
#include "support/scratch_mount.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <optional>
#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Outcome {
    int code = -1; // -1: crashed, or killed after hanging
    QString err;
};

const QString kEstoque = QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque");

QStringList reportArgs(const QString &db, const QStringList &outputs)
{
    return QStringList{"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099"} + outputs;
}

void startEstoque(QProcess &p, const QString &db, const QStringList &outputs, bool asNobody = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    if (asNobody)
        p.start(QStringLiteral("setpriv"), QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", kEstoque}
                                               + reportArgs(db, outputs));
    else
        p.start(kEstoque, reportArgs(db, outputs));
}

// outputs: the target options, e.g. --pdf FILE.
Outcome runTo(const QString &db, const QStringList &outputs, bool asNobody = false)
{
    QProcess p;
    startEstoque(p, db, outputs, asNobody);
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

Outcome run(const QString &db, const QString &target)
{
    return runTo(db, {QStringLiteral("--pdf"), target});
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

struct stat lstatOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &data, mode_t mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

const passwd *nobody()
{
    return ::getpwnam("nobody");
}

// Files and links made as another user would: owned by nobody.
bool giveToNobody(const QString &path)
{
    return nobody() && ::lchown(QFile::encodeName(path).constData(), nobody()->pw_uid, nobody()->pw_gid) == 0;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A private folder under /tmp that nobody may pass through, holding a
// folder every user may write that is not sticky (the kernel protects no link
// there) and a folder of the test's own with the files links point at.
class SharedFolders {
public:
    SharedFolders()
    {
        ::chmod(QFile::encodeName(m_base.path()).constData(), 0755);
        QDir(m_base.path()).mkdir(QStringLiteral("shared"));
        QDir(m_base.path()).mkdir(QStringLiteral("private"));
        ::chmod(QFile::encodeName(shared()).constData(), 0777);
        ::chmod(QFile::encodeName(priv()).constData(), 0700);
    }
    QString shared(const QString &name = {}) const { return join(QStringLiteral("shared"), name); }
    QString priv(const QString &name = {}) const { return join(QStringLiteral("private"), name); }

private:
    QString join(const QString &dir, const QString &name) const
    {
        return name.isEmpty() ? m_base.filePath(dir) : m_base.filePath(dir + QLatin1Char('/') + name);
    }
    QTemporaryDir m_base{QStringLiteral("/tmp/files-targets-XXXXXX")};
};

// Waits until process pid has a host database file open.
bool hasDatabaseOpen(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    while (t.elapsed() < 60000) {
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget().endsWith(QLatin1String(".sqlite")))
                return true;
        QThread::msleep(20);
    }
    return false;
}

// Opens a host database to every user, read-only, for runs as nobody: files
// and folder read-only for everyone, its parent passable.
void openToEveryone(const QString &dir)
{
    for (const QString &f : entriesOf(dir))
        ::chmod(QFile::encodeName(QDir(dir).filePath(f)).constData(), 0444);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    ::chmod(QFile::encodeName(QFileInfo(dir).path()).constData(), 0755);
}

// What a pipe carries until its writer closes it, read without blocking so a
// writer that never comes fails the test at the deadline instead of hanging it.
QByteArray readPipe(const QString &fifo, int deadlineMs)
{
    QByteArray got;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return got;
    QElapsedTimer t;
    t.start();
    char buf[65536];
    while (t.elapsed() < deadlineMs) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
        } else if (n == 0 && !got.isEmpty()) {
            break; // the writer closed its end
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            QThread::msleep(10); // no writer yet, or nothing new
        }
    }
    ::close(fd);
    return got;
}

} // namespace

TEST(OrvexEstoqueTargets, DevicesAndPipesStayWhatTheyAre)
{
    hostdb::TempHostDb host(200);

    Outcome r = run(host.dir(), QStringLiteral("/dev/null"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));

    r = run(host.dir(), QStringLiteral("/dev/full"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write /dev/full"))) << r.err.toStdString();
    EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/full"))));

    const QString fifo = host.dir() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray got;
    std::thread reader([&] { got = readPipe(fifo, 60000); });
    r = run(host.dir(), fifo);
    reader.join();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(got.startsWith("%PDF-")) << got.left(20).toStdString();
    EXPECT_TRUE(got.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));

    r = run(host.dir(), host.dir()); // refused before any work, as a bad argument
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("it is a folder"))) << r.err.toStdString();
}

TEST(OrvexEstoqueTargets, AFileThatCannotBeWrittenKeepsTheEarlierOne)
{
    hostdb::TempHostDb host(2000);
    enum class Fault { FullDisk, FillsWhileWriting, ReadOnlyFileSystem, ReadOnlyFile };
    const struct {
        const char *what;
        const char *option;
        Fault fault;
        int code;
        const char *reason;
    } cases[] = {
        {"PDF, full disk", "--pdf", Fault::FullDisk, 1, "No space left on device"},
        {"workbook, full disk", "--xlsx", Fault::FullDisk, 1, "No space left on device"},
        {"CSV, full disk", "--csv", Fault::FullDisk, 1, "No space left on device"},
        {"PDF, disk fills while writing", "--pdf", Fault::FillsWhileWriting, 1, "No space left on device"},
        {"CSV, disk fills while writing", "--csv", Fault::FillsWhileWriting, 1, "No space left on device"},
        // refused before any work, as a bad argument
        {"PDF, read-only file system", "--pdf", Fault::ReadOnlyFileSystem, 2, "Read-only file system"},
        {"PDF, read-only file", "--pdf", Fault::ReadOnlyFile, 2, "the file is read-only"},
    };
    QStringList unmounted; // cases that need a mount this process may not make
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString mnt = tmp.filePath(QStringLiteral("mnt"));
        std::optional<testsupport::ScratchMount> mount; // a read-only file needs none
        if (c.fault == Fault::ReadOnlyFile) {
            ASSERT_TRUE(QDir().mkpath(mnt));
        } else if (!testsupport::mounted(mount.emplace(mnt))) {
            unmounted << QString::fromLatin1(c.what);
            continue;
        }
        const QString target = mnt + QStringLiteral("/out");
        const QByteArray earlier = "the earlier file\n";
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        if (c.fault == Fault::FullDisk)
            ASSERT_TRUE(mount->fill());
        else if (c.fault == Fault::FillsWhileWriting)
            put(mnt + QStringLiteral("/filler"), QByteArray(200 * 1024, 'x')); // some 50 kB free
        else if (c.fault == Fault::ReadOnlyFileSystem)
            ASSERT_TRUE(mount->readOnly());
        else
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        const QStringList before = QDir(mnt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Outcome r = runTo(host.dir(), {QString::fromLatin1(c.option), target});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // One clear line naming the target (the library's own log lines aside).
        const QString line = QStringLiteral("orvex-estoque: Cannot write %1: %2\n").arg(target, QLatin1String(c.reason));
        EXPECT_TRUE(r.err.contains(line)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("orvex-partial:"))) << r.err.toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), earlier);
        EXPECT_EQ(QDir(mnt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
    if (!unmounted.isEmpty())
        GTEST_SKIP() << "needs root to mount a small tmpfs: " << unmounted.join(QStringLiteral(", ")).toStdString();
}

TEST(OrvexEstoqueTargets, LinksOfAnotherUserInASharedFolderAreNotFollowed)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root to plant links of another user";
    hostdb::TempHostDb host(50);
    // A link is followed only where the kernel's rule would: another user's
    // link in a folder others may write is refused, the running user's own
    // link and any link in a folder only its owner writes are followed.
    const struct {
        const char *what;
        const char *option;
        const char *link;   // planted in the shared folder unless inPrivate
        const char *points; // at this name of the private folder
        bool victimExists;
        bool othersLink;
        bool inPrivate;
        bool followed;
        mode_t folder = 0777; // the shared folder's mode
    } cases[] = {
        {"CSV over another's link to a file", "--csv", "report.csv", "important.conf", true, true, false, false},
        {"PDF over another's link to a file", "--pdf", "r.pdf", "important.conf", true, true, false, false},
        {"workbook over another's link to a file", "--xlsx", "r.xlsx", "important.conf", true, true, false, false},
        {"CSV over another's dangling link", "--csv", "report.csv", "made.conf", false, true, false, false},
        {"PDF over another's dangling link", "--pdf", "r.pdf", "made.conf", false, true, false, false},
        {"CSV through another's link to a folder", "--csv", "dir", "", true, true, false, false},
        {"CSV over one's own link", "--csv", "mine.csv", "important.conf", true, false, false, true},
        {"CSV over another's link in a private folder", "--csv", "report.csv", "important.conf", true, true, true, true},
        {"CSV over another's link in a sticky folder", "--csv", "report.csv", "important.conf", true, true, false, false, 01777},
        {"CSV over another's link in a group-writable folder", "--csv", "report.csv", "important.conf", true, true, false,
         false, 0770},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolders f;
        ASSERT_EQ(::chmod(QFile::encodeName(f.shared()).constData(), c.folder), 0);
        const QByteArray kept = "key=value\nthe test's own file\n";
        put(f.priv(QStringLiteral("important.conf")), kept, 0600);
        const QString victim = f.priv(QString::fromLatin1(c.points));
        const QString link = c.inPrivate ? f.priv(QString::fromLatin1(c.link)) : f.shared(QString::fromLatin1(c.link));
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
        if (c.othersLink)
            ASSERT_TRUE(giveToNobody(link));
        const bool throughFolder = QByteArray(c.points).isEmpty();
        const QString target = throughFolder ? link + QStringLiteral("/important.conf") : link;
        const QString written = throughFolder ? f.priv(QStringLiteral("important.conf")) : victim;

        const Outcome r = runTo(host.dir(), {QString::fromLatin1(c.option), target});
        EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode)) << "the link stays a link";
        if (c.followed) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_NE(contents(written), kept);
        } else {
            EXPECT_EQ(r.code, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("is a link of another user in a folder others may write")))
                << r.err.toStdString();
            EXPECT_EQ(contents(written), c.victimExists ? kept : QByteArray("<missing>"));
            EXPECT_EQ(entriesOf(f.priv()), QStringList{QStringLiteral("important.conf")});
        }
        EXPECT_TRUE(entriesOf(f.shared()).filter(QStringLiteral("orvex-partial")).isEmpty());
    }
}

TEST(OrvexEstoqueTargets, AReplacedFileCarriesNoSpecialBitsAndNoForeignWriteBits)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root to own files as another user";
    hostdb::TempHostDb host(50);
    const struct {
        const char *what;
        bool others; // the earlier file was nobody's
        mode_t before, after;
    } cases[] = {
        {"another user's setuid, setgid, all-write file", true, 06777, 0755},
        {"another user's group-writable file", true, 0664, 0644},
        {"one's own setuid file", false, 04755, 0755},
        {"one's own sticky group-writable file", false, 01660, 0660},
        {"one's own private file", false, 0640, 0640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolders f;
        const QString target = f.shared(QStringLiteral("report.csv"));
        put(target, "earlier\n", 0600);
        if (c.others)
            ASSERT_TRUE(giveToNobody(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.before), 0); // chown clears setuid
        const Outcome r = runTo(host.dir(), {QStringLiteral("--csv"), target});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(lstatOf(target).st_mode & 07777, c.after);
        EXPECT_EQ(lstatOf(target).st_uid, 0u);
        EXPECT_NE(contents(target), "earlier\n");
    }
}

TEST(OrvexEstoqueTargets, WhatTheUserCouldNotWriteIsRefusedBeforeAnyWork)
{
    if (::geteuid() != 0 || !nobody())
        GTEST_SKIP() << "needs root to run as nobody";
    hostdb::TempHostDb host(50);
    openToEveryone(host.dir());
    const struct {
        const char *what;
        const char *option;
        bool inShared;    // else a folder nobody may not write
        bool exists;      // a root-owned 0644 file
    } cases[] = {
        {"CSV over root's file in a folder all may write", "--csv", true, true},
        {"workbook over root's file in a folder all may write", "--xlsx", true, true},
        {"PDF over root's file in a folder all may write", "--pdf", true, true},
        {"new CSV in a folder nobody may not write", "--csv", false, false},
        {"new PDF in a folder nobody may not write", "--pdf", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolders f;
        const QString dir = c.inShared ? f.shared() : f.priv();
        ::chmod(QFile::encodeName(f.priv()).constData(), 0755); // passable, not writable
        const QString target = dir + QStringLiteral("/out");
        if (c.exists)
            put(target, "root's\n", 0644);
        const QStringList before = entriesOf(dir);
        const Outcome r = runTo(host.dir(), {QString::fromLatin1(c.option), target}, true);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("orvex-estoque: Cannot write %1: Permission denied\n").arg(target)))
            << r.err.toStdString();
        EXPECT_EQ(entriesOf(dir), before);
        if (c.exists)
            EXPECT_EQ(contents(target), "root's\n");
    }
    // A plain file of one's own in the shared folder keeps being written.
    SharedFolders f;
    const Outcome r = runTo(host.dir(), {QStringLiteral("--pdf"), f.shared(QStringLiteral("r.pdf"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(contents(f.shared(QStringLiteral("r.pdf"))).startsWith("%PDF-"));
}

TEST(OrvexEstoqueTargets, TwoOutputsIntoOneFileAreRefused)
{
    hostdb::TempHostDb host(50);
    QTemporaryDir tmp;
    const QString o = tmp.filePath(QStringLiteral("o.csv"));
    const QString other = tmp.filePath(QStringLiteral("other.csv"));
    put(other, "earlier\n");
    ASSERT_TRUE(QFile::link(other, tmp.filePath(QStringLiteral("link.csv"))));
    QDir(tmp.path()).mkdir(QStringLiteral("sub"));
    const struct {
        const char *what;
        QStringList outputs;
    } cases[] = {
        {"one new name twice", {"--csv", o, "--pdf", o}},
        {"one new name spelt two ways", {"--csv", o, "--xlsx", tmp.filePath(QStringLiteral("sub/../o.csv"))}},
        {"a file and a link to it", {"--pdf", other, "--csv", tmp.filePath(QStringLiteral("link.csv"))}},
        {"all three", {"--pdf", other, "--xlsx", o, "--csv", other}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runTo(host.dir(), c.outputs);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("are the same file"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(o));
        EXPECT_EQ(contents(other), "earlier\n");
    }
    const Outcome r = runTo(host.dir(), {"--csv", o, "--pdf", tmp.filePath(QStringLiteral("o.pdf"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST(OrvexEstoqueTargets, AKilledWorkbookRunLeavesOneStagingFileTheNextRunRemoves)
{
    hostdb::TempHostDb host(20000);
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("a.xlsx"));
    QProcess p;
    startEstoque(p, host.dir(), {QStringLiteral("--xlsx"), target});
    ASSERT_TRUE(p.waitForStarted());
    // Killed while the workbook is being written into its staging file.
    bool writing = false;
    QElapsedTimer t;
    t.start();
    while (!writing && t.elapsed() < 60000 && p.state() == QProcess::Running) {
        for (const QFileInfo &e : QDir(tmp.path()).entryInfoList(QDir::Files | QDir::Hidden))
            writing = writing || (e.fileName().endsWith(QLatin1String(".orvex-partial")) && e.size() > 0);
        if (!writing)
            QThread::msleep(2);
    }
    ASSERT_TRUE(writing) << "the workbook was not seen being written";
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    EXPECT_EQ(entriesOf(tmp.path()).filter(QStringLiteral("orvex-partial")).size(), 1)
        << entriesOf(tmp.path()).join(QLatin1Char(' ')).toStdString();

    const Outcome r = runTo(host.dir(), {QStringLiteral("--xlsx"), target});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(entriesOf(tmp.path()), QStringList{QStringLiteral("a.xlsx")});
}

TEST(OrvexEstoqueTargets, APipeWithoutAReaderStopsOnTermAndInt)
{
    hostdb::TempHostDb host(50);
    const struct {
        const char *what;
        const char *option;
        int signal;
        int code;
    } cases[] = {
        {"PDF, TERM", "--pdf", SIGTERM, 128 + SIGTERM},
        {"PDF, INT", "--pdf", SIGINT, 130},
        {"CSV, INT", "--csv", SIGINT, 130},
        {"workbook, TERM", "--xlsx", SIGTERM, 128 + SIGTERM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString fifo = tmp.filePath(QStringLiteral("pipe"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess p;
        startEstoque(p, host.dir(), {QString::fromLatin1(c.option), fifo});
        ASSERT_TRUE(p.waitForStarted());
        // Past the report's reading (its signal handlers are set before the
        // database is opened): waiting for a reader that never comes.
        ASSERT_TRUE(hasDatabaseOpen(p.processId())) << p.readAllStandardError().toStdString();
        QThread::msleep(1500);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), c.signal);
        const bool ended = p.waitForFinished(10000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_TRUE(ended) << "still waiting for a reader after the signal";
        EXPECT_EQ(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, c.code);
        EXPECT_TRUE(p.readAllStandardError().contains("stopped; nothing was written"));
        // A reader arriving afterwards gets nothing.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        char byte;
        EXPECT_EQ(::read(fd, &byte, 1), 0);
        ::close(fd);
    }
}
