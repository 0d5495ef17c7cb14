#include "data/datamodule.h"
#include "data/utilities.h"
#include "hostdb/testing.h"
#include "platform/exceptions.h"
#include "platform/testing.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace data;

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The module's settings file names a host database; ORVEX_MODULE_CONFIG points at it.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSettings(host.rolePassword());
        qputenv("ORVEX_MODULE_CONFIG", settingsPath().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("ORVEX_MODULE_CONFIG"); }

    QString settingsPath() const { return tmp.filePath("orvex-module.ini"); }
    void writeSettings(const QString &rolePassword)
    {
        writeText(settingsPath(), "[Connection]\nSERVER NAME=" + host.dir().toUtf8()
                                      + "\nUSER NAME=orvex$admin\nPASSWORD=pw12345\n[Role]\nRolePassword="
                                      + rolePassword.toUtf8() + "\n");
    }

    // One value of a query on Data_Base.
    static QString scalar(const QString &sql)
    {
        db::Query q;
        q.setSql({sql});
        q.open();
        return q.isEmpty() ? QStringLiteral("<no row>") : q.fields(0).asString();
    }
    static bool roleEnabled() { return scalar("select count(*) from session_roles where role = 'ORVEX_USER'") == "1"; }

    QTemporaryDir tmp;
    hostdb::TempHostDb host;
};

} // namespace

TEST_F(DataModule, Database1AsDesigned)
{
    TDataModule_Library dm(nullptr, tmp.path());
    db::Database &d = *dm.Database1;
    EXPECT_EQ(db::Session::defaultSession().findDatabase("data_base"), &d);
    EXPECT_EQ(d.driverName(), "ORACLE");
    EXPECT_FALSE(d.loginPrompt());
    EXPECT_EQ(d.sessionName(), "Default");
    EXPECT_FALSE(d.connected());
    const QStringList p = d.params();
    ASSERT_EQ(p.size(), 21);
    EXPECT_EQ(p.first(), "SERVER NAME=" + host.dir());
    EXPECT_EQ(p[11], "SCHEMA CACHE DIR=");
    EXPECT_EQ(p[18], "USER NAME=orvex$admin");
    EXPECT_EQ(p[19], "PASSWORD=pw12345");
    EXPECT_EQ(p.last(), "DEFAULT COMPANY=1");
    EXPECT_EQ(dm.siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(dm.siLangDispatcher_Main->objectName(), "siLangDispatcher_Main");
    EXPECT_EQ(DataModule_Library, &dm);
}

TEST_F(DataModule, AfterConnectRunsOnceOnAConnectionOfItsOwn)
{
    struct Case {
        const char *defaultCompany; // nullptr: no such parameter
        QString company;
    };
    const Case cases[] = {{"3", "3"}, {nullptr, "1"}, {"abc", "1"}, {"", "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultCompany ? c.defaultCompany : "absent");
        TDataModule_Library dm(nullptr, tmp.path());
        QStringList params = dm.Database1->params();
        params.removeLast();
        if (c.defaultCompany)
            params << QStringLiteral("DEFAULT COMPANY=") + c.defaultCompany;
        dm.Database1->setParams(params);

        EXPECT_EQ(EmpresaAtual().asString(), c.company);
        EXPECT_TRUE(dm.Database1->ownsConnection());
        EXPECT_TRUE(roleEnabled());
        EXPECT_EQ(scalar("select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'"), "DD/MM/YYYY");
        dm.SetEmpresa(9);
        EXPECT_EQ(EmpresaAtual().asString(), "9"); // not run again
    }
}

TEST_F(DataModule, AttachingTheHostHandleRunsNothing)
{
    TDataModule_Library dm(nullptr, tmp.path());
    auto conn = host.connect();
    conn->execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(7); END;"), {}); // the host's session
    const auto hostCompany = [&] {
        auto cursor = conn->execute(QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), {});
        return cursor->next() ? cursor->value(0).asString() : QStringLiteral("<no row>");
    };
    dm.Database1->setHandle(conn.get());
    EXPECT_EQ(dm.Database1->handle(), conn.get());
    EXPECT_FALSE(roleEnabled());
    EXPECT_EQ(scalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "7"); // the host's company, not the default
    EXPECT_FALSE(dm.Database1->ownsConnection());

    // Detaching leaves the host's handle open with its session, and the
    // module off it: its next query connects by itself.
    dm.Database1->setHandle(nullptr);
    EXPECT_FALSE(dm.Database1->connected());
    EXPECT_EQ(hostCompany().toStdString(), "7");
    EXPECT_EQ(EmpresaAtual().asString().toStdString(), "1");
    EXPECT_TRUE(dm.Database1->ownsConnection());
    EXPECT_NE(dm.Database1->handle(), conn.get());
    EXPECT_EQ(hostCompany().toStdString(), "7");
}

TEST_F(DataModule, WrongRolePasswordFailsWithoutShowingIt)
{
    const QString wrong = QStringLiteral("WRONGPASSWORD123");
    writeSettings(wrong);
    TDataModule_Library dm(nullptr, tmp.path());
    try {
        EmpresaAtual();
        FAIL() << "no error";
    } catch (const platform::EDatabaseError &e) {
        EXPECT_FALSE(e.message().contains(wrong));
        EXPECT_FALSE(e.statement().contains(wrong));
        EXPECT_FALSE(e.databaseText().contains(wrong));
    }
    // The connection stays open; the statements after the role never ran.
    EXPECT_TRUE(dm.Database1->connected());
    EXPECT_FALSE(roleEnabled());
    EXPECT_EQ(scalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "");
}

TEST(RoleStatement, QuotesWhatIsNoPlainIdentifier)
{
    struct Case {
        QString password;
        QString statement; // empty: refused
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123", "SET ROLE ORVEX_USER IDENTIFIED BY ABCDEFGHIJKLMNOPQRSTUVWXYZ123"},
        {"pass word", "SET ROLE ORVEX_USER IDENTIFIED BY \"pass word\""},
        {"1abc", "SET ROLE ORVEX_USER IDENTIFIED BY \"1abc\""},
        {"x; DROP TABLE T", "SET ROLE ORVEX_USER IDENTIFIED BY \"x; DROP TABLE T\""},
        {"", "SET ROLE ORVEX_USER IDENTIFIED BY \"\""},
        {"a\"b", ""},
        {"a\nb", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        if (c.statement.isEmpty()) {
            try {
                roleStatement(c.password);
                ADD_FAILURE() << "accepted";
            } catch (const platform::EDatabaseError &e) {
                EXPECT_FALSE(e.message().contains(c.password));
            }
        } else {
            EXPECT_EQ(roleStatement(c.password), c.statement);
        }
    }
}

TEST_F(DataModule, TranslationFileBesideTheProgram)
{
    platform::testing::ScriptedMessageBoxes boxes;
    {
        TDataModule_Library none(nullptr, tmp.path());
        EXPECT_FALSE(none.cxLocalizer->active());
    }
    writeText(tmp.filePath("traducaodevexpress.ini"), "[1033]\n[1046]\nscxGridNoDataInfoText=Sem dados\n");
    {
        TDataModule_Library dm(nullptr, tmp.path());
        EXPECT_TRUE(dm.cxLocalizer->active());
        EXPECT_EQ(dm.cxLocalizer->languageId(), "1046");
        EXPECT_EQ(i18n::resourceString(i18n::rs::GridNoData, "No data"), "Sem dados");
    }
    writeText(tmp.filePath("traducaodevexpress.ini"), "[1046\n");
    {
        TDataModule_Library dm(nullptr, tmp.path());
        EXPECT_FALSE(dm.cxLocalizer->active());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains("traducaodevexpress.ini"));
    }
    EXPECT_EQ(boxes.count(), 1);
}
