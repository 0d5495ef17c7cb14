// orvex-estoque writing to odd targets: devices and pipes are written straight
// (never replaced by a regular file), folders are refused before any work.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <sys/stat.h>
#include <thread>

namespace {

struct Outcome {
    int code = -1;
    QString err;
};

Outcome run(const QString &db, const QString &target)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"),
            {"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", target});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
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
