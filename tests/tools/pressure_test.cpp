// The host database under pressure, through orvex-estoque: another process
// holding a write lock makes the run wait a bounded time and fail naming the
// file; a damaged schema file fails naming it. Neither writes a PDF.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

struct Outcome {
    int code = -1;
    QString err;
    qint64 ms = 0;
};

Outcome estoque(const QString &db, const QString &pdf)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque"),
            {"--db", db, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf});
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            t.elapsed()};
}

} // namespace

TEST(HostDbPressure, ALockHeldElsewhereFailsInBoundedTimeNamingTheFile)
{
    hostdb::TempHostDb host(300);
    const QString file = host.dir() + QStringLiteral("/ORVEX_PCP.sqlite");
    // sqlite3 holds an exclusive lock for as long as its input stays open.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {file});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN EXCLUSIVE;\nUPDATE LOTE_ENTRADA SET DATA_IMPRESSA = DATA_IMPRESSA WHERE ROWID = 1;\n"
                 "SELECT 'locked';\n");
    holder.setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_TRUE(holder.readAll().contains("locked"));

    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const Outcome r = estoque(host.dir(), pdf);
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("database is locked"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
    EXPECT_GE(r.ms, 9000);  // it waited for the lock...
    EXPECT_LT(r.ms, 60000); // ...a bounded time
    EXPECT_FALSE(QFile::exists(pdf));

    // The lock gone, the same run succeeds.
    EXPECT_EQ(estoque(host.dir(), pdf).code, 0);
}

TEST(HostDbPressure, ADamagedSchemaFileFailsNamingIt)
{
    hostdb::TempHostDb host(300);
    const QString file = host.dir() + QStringLiteral("/ORVEX_VEN.sqlite");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(100); // past the header: the schema pages
        f.write(QByteArray(int(std::min<qint64>(size - 100, 8192)), '\xA5'));
    }
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const Outcome r = estoque(host.dir(), pdf);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORVEX_VEN"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}
