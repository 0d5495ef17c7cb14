#include "platform/exceptions.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::SafeFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What a folder holds besides the names given: temporaries left behind.
QStringList leftovers(const QString &dir, const QStringList &expected)
{
    QStringList all = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        all.removeAll(e);
    return all;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Writes data to path through the device road or the file-name road.
void writeThrough(const QString &path, const QByteArray &data, bool byName)
{
    SafeFile f(path);
    if (byName) {
        QFile w(f.stagingPath());
        if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw platform::Exception(QStringLiteral("staging"));
        w.write(data);
    } else {
        f.open().write(data);
    }
    f.commit();
}

} // namespace

TEST(SafeFile, ReplacesFilesWholeAndWritesDevicesStraight)
{
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by file name" : "through the device");
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("new.pdf"));
        const QString old = dir.filePath(QStringLiteral("old.pdf"));
        writeFile(old, "earlier");
        ::chmod(QFile::encodeName(old).constData(), 0640);

        writeThrough(fresh, "fresh", byName);
        writeThrough(old, "replaced", byName);
        EXPECT_EQ(readAll(fresh), "fresh");
        EXPECT_EQ(readAll(old), "replaced");
        EXPECT_EQ(modeOf(old) & 07777, 0640u) << "an existing file keeps its mode";
        EXPECT_TRUE(S_ISREG(modeOf(fresh)));

        // A link keeps being a link; the file it names gets the content.
        const QString link = dir.filePath(QStringLiteral("link.pdf"));
        ASSERT_TRUE(QFile::link(old, link));
        writeThrough(link, "via link", byName);
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        EXPECT_EQ(readAll(old), "via link");

        // Devices stay devices.
        writeThrough(QStringLiteral("/dev/null"), "nothing", byName);
        EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));
        EXPECT_THROW(writeThrough(QStringLiteral("/dev/full"), QByteArray(200000, 'x'), byName), platform::Exception);
        EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/full"))));

        // A named pipe: its reader gets the bytes, and it stays a pipe.
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QByteArray got;
        std::thread reader([&] {
            QFile r(fifo);
            if (r.open(QIODevice::ReadOnly))
                got = r.readAll();
        });
        writeThrough(fifo, "through the pipe", byName);
        reader.join();
        EXPECT_EQ(got, "through the pipe");
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));

        EXPECT_EQ(leftovers(dir.path(), {"new.pdf", "old.pdf", "link.pdf", "pipe"}), QStringList());
    }
}

TEST(SafeFile, RefusedTargetsAndFailuresLeaveEverythingAsItWas)
{
    QTemporaryDir dir;
    const QString keep = dir.filePath(QStringLiteral("keep.xlsx"));
    writeFile(keep, "earlier");
    const QString readOnly = dir.filePath(QStringLiteral("ro.pdf"));
    writeFile(readOnly, "read-only");
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));

    struct Case {
        const char *name;
        QString path;
        const char *reason;
    } refused[] = {
        {"a folder", dir.filePath(QStringLiteral("sub")), "it is a folder"},
        {"a read-only file", readOnly, "the file is read-only"},
        {"a missing folder", dir.filePath(QStringLiteral("nope/x.pdf")), "does not exist"},
        {"no name", QString(), "no file name"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        try {
            SafeFile f(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const platform::Exception &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.what();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write ") + c.path)) << e.what();
        }
    }
    EXPECT_EQ(readAll(readOnly), "read-only");

    // A writer that fails in the middle (an exception before commit, or an
    // explicit discard) leaves the earlier file and no temporary.
    for (bool byName : {false, true}) {
        try {
            SafeFile f(keep);
            if (byName)
                writeFile(f.stagingPath(), "half");
            else
                f.open().write("half");
            throw std::runtime_error("writer failed");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(readAll(keep), "earlier");
    }
    EXPECT_EQ(leftovers(dir.path(), {"keep.xlsx", "ro.pdf"}), QStringList());
}

TEST(SafeFile, TemporariesOfDeadProcessesAreCleanedAtTheNextWrite)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.pdf"));
    // A pid that cannot be running (above the kernel's maximum), one that is
    // (ours), and a file of another target.
    const QString dead = dir.filePath(QStringLiteral(".report.pdf.99999999.AbCdEf.orvex-partial"));
    const QString alive = dir.filePath(QStringLiteral(".report.pdf.%1.AbCdEf.orvex-partial").arg(::getpid()));
    const QString other = dir.filePath(QStringLiteral(".other.pdf.99999999.AbCdEf.orvex-partial"));
    // A staging file of a staging file, as earlier versions left them.
    const QString nested = dir.filePath(QStringLiteral("..report.pdf.99999999.AbCdEf.orvex-partial.99999999.GhIjKl.orvex-partial"));
    for (const QString &p : {dead, alive, other, nested})
        writeFile(p, "left by a killed run");
    // Under a dead process's name, what is not this user's own file stays: a
    // link (and the file behind it), and, when root can make one, another
    // user's file.
    const QString kept = dir.filePath(QStringLiteral("kept"));
    writeFile(kept, "the test's own file");
    const QString link = dir.filePath(QStringLiteral(".report.pdf.99999998.AbCdEf.orvex-partial"));
    ASSERT_TRUE(QFile::link(kept, link));
    const QString foreign = dir.filePath(QStringLiteral(".report.pdf.99999997.AbCdEf.orvex-partial"));
    writeFile(foreign, "another user's");
    const bool haveForeign = ::geteuid() == 0 && ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;
    if (!haveForeign)
        QFile::remove(foreign);

    SafeFile f(target);
    f.open().write("new");
    // While a write is under way its temporary is recognisable by its name.
    const QStringList during = leftovers(dir.path(), {"report.pdf"});
    EXPECT_FALSE(during.contains(QFileInfo(dead).fileName()));
    EXPECT_FALSE(during.contains(QFileInfo(nested).fileName()));
    EXPECT_EQ(during.filter(QStringLiteral(".orvex-partial")).size(), haveForeign ? 5 : 4)
        << during.join(QLatin1Char(' ')).toStdString();
    f.commit();

    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_FALSE(QFile::exists(nested));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(kept), "the test's own file");
    EXPECT_EQ(QFile::exists(foreign), haveForeign);
    EXPECT_TRUE(QFile::exists(alive)) << "a running writer's file is left alone";
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(readAll(target), "new");
}
