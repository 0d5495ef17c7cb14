// orvex-host as a script runs it, with a stand-in module that records what the
// host hands it: the session rows, the company, the role, the calls in order,
// and the exit codes.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int code = -1;
    QString err;
    QString record; // what the stand-in module wrote
};

class OrvexHost : public ::testing::Test {
protected:
    Outcome host(const QStringList &args, const QString &rolePassword = {}, const QString &throwFrom = {},
                 const QString &library = QStringLiteral(ORVEX_HOST_PROBE))
    {
        QFile::remove(recordPath());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORVEX_PROBE_OUT"), recordPath());
        env.remove(QStringLiteral("ORVEX_ROLE_PASSWORD"));
        if (!rolePassword.isEmpty())
            env.insert(QStringLiteral("ORVEX_ROLE_PASSWORD"), rolePassword);
        env.insert(QStringLiteral("ORVEX_PROBE_THROW"), throwFrom);
        p.setProcessEnvironment(env);
        QStringList all = args;
        if (!library.isEmpty())
            all << QStringLiteral("--library") << library;
        p.start(QStringLiteral(ORVEX_HOST), all);
        p.waitForFinished(60000);
        QFile f(recordPath());
        QString record;
        if (f.open(QIODevice::ReadOnly))
            record = QString::fromUtf8(f.readAll());
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
                record};
    }
    QString recordPath() const { return tmp.filePath(QStringLiteral("record.txt")); }

    QTemporaryDir tmp;
};

} // namespace

TEST_F(OrvexHost, HandsTheModuleItsSessionAndCallsTheExportsInOrder)
{
    // Without --user the session runs as the account's user, upper-cased as Oracle's USER is.
    const std::string account = qEnvironmentVariable("USER", QStringLiteral("orvex")).toUpper().toStdString();
    const struct {
        const char *what;
        QStringList args;
        bool role;
        std::string record;
    } cases[] = {
        {"parameters, company, role and user",
         {"--language", "3", "--param", "DEFAULT COMPANY=2", "--param", "USER NAME=ana=b", "--user", "maria"},
         true,
         "session: *BDE*LANGUAGE=3 (1)\nsession: *BDE*DEFAULT COMPANY=2 (2)\nsession: *BDE*USER NAME=ana=b (3)\n"
         "company: 2\nrole: 1\ndate format: DD/MM/YYYY\nuser: MARIA\nEx_F_RProdutoEstoque: modal=1\nLibExit\n"},
        {"nothing given: company 1, no role, the account's user",
         {},
         false,
         "company: 1\nrole: 0\ndate format: DD/MM/YYYY\nuser: " + account + "\nEx_F_RProdutoEstoque: modal=1\nLibExit\n"},
        {"a company that is no number, modeless, a quoted user keeps its case",
         {"--param", "default company=abc", "--modeless", "--user", "\"Ana\""},
         false,
         "session: *BDE*default company=abc (1)\ncompany: 1\nrole: 0\ndate format: DD/MM/YYYY\nuser: Ana\n"
         "Ex_F_RProdutoEstoque: modal=0\nLibExit\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hostdb::TempHostDb db; // a fresh session table each time
        const Outcome r = host(QStringList{QStringLiteral("--db"), db.dir()} + c.args,
                               c.role ? db.rolePassword() : QString());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.record.toStdString(), c.record);
    }
}

TEST_F(OrvexHost, ExitCodes)
{
    hostdb::TempHostDb db;
    QTemporaryDir other;
    const struct {
        const char *what;
        QStringList args;
        QString rolePassword;
        const char *throwFrom;
        QString library;
        int code;
        const char *message; // in standard error
        const char *record;  // what the module saw; nullptr: not loaded
    } cases[] = {
        {"unknown argument", {"--db", db.dir(), "--bogus"}, {}, "", ORVEX_HOST_PROBE, 2, "usage: orvex-host", nullptr},
        {"no database", {}, {}, "", ORVEX_HOST_PROBE, 2, "usage: orvex-host", nullptr},
        {"parameter without a name", {"--db", db.dir(), "--param", "=1"}, {}, "", ORVEX_HOST_PROBE, 2,
         "usage: orvex-host", nullptr},
        {"wrong role password", {"--db", db.dir()}, QStringLiteral("WRONG-ROLE-PW"), "", ORVEX_HOST_PROBE, 1, "orvex-host: ",
         nullptr},
        {"no such library", {"--db", db.dir()}, {}, "", other.filePath(QStringLiteral("missing.so")), 1, "cannot load",
         nullptr},
        {"DBSync fails", {"--db", db.dir(), "--user", "probe"}, {}, "DBSync", ORVEX_HOST_PROBE, 1,
         "orvex-host: DBSync: probe: DBSync failed", "company: 1\nrole: 0\ndate format: DD/MM/YYYY\nuser: PROBE\nLibExit\n"},
        {"the report fails", {"--db", db.dir(), "--user", "probe"}, {}, "Ex_F_RProdutoEstoque", ORVEX_HOST_PROBE, 1,
         "orvex-host: Ex_F_RProdutoEstoque: probe: Ex_F_RProdutoEstoque failed",
         "company: 1\nrole: 0\ndate format: DD/MM/YYYY\nuser: PROBE\nEx_F_RProdutoEstoque: modal=1\nLibExit\n"},
        {"LibExit fails", {"--db", db.dir(), "--user", "probe"}, {}, "LibExit", ORVEX_HOST_PROBE, 1,
         "orvex-host: LibExit: probe: LibExit failed",
         "company: 1\nrole: 0\ndate format: DD/MM/YYYY\nuser: PROBE\nEx_F_RProdutoEstoque: modal=1\nLibExit\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = host(c.args, c.rolePassword, QString::fromLatin1(c.throwFrom), c.library);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        if (!c.rolePassword.isEmpty())
            EXPECT_FALSE(r.err.contains(c.rolePassword)) << r.err.toStdString(); // never shown
        if (c.record)
            EXPECT_EQ(r.record.toStdString(), c.record);
        else
            EXPECT_FALSE(QFile::exists(recordPath()));
    }
}
