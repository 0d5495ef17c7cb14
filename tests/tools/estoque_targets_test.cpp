// orvex-estoque writing to odd targets: devices and pipes are written straight
// (never replaced by a regular file), folders are refused before any work, a
// file that cannot be written leaves the earlier one as it was.
#include "hostdb/testing.h"
#include "support/scratch_mount.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

struct Outcome {
    int code = -1;
    QString err;
};

// outputs: the target options, e.g. --pdf FILE.
Outcome runTo(const QString &db, const QStringList &outputs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"),
            QStringList{"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099"} + outputs);
    p.waitForFinished(120000);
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
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            got = f.readAll();
    });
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
    enum class Fault { FullDisk, ReadOnlyFileSystem, ReadOnlyFile };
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
        {"PDF, read-only file system", "--pdf", Fault::ReadOnlyFileSystem, 1, "Read-only file system"},
        // refused before any work, as a bad argument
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
