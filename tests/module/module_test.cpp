// The library loaded with dlopen, as a host loads it. The module shares the
// platform and db libraries with this test, so its application object and the
// database "Data_Base" of the session "Default" are visible from here.
#include "db/database.h"
#include "db/query.h"
#include "hostdb/testing.h"
#include "module/exports.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/testing.h"
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const char *kLibrary = ORVEX_BINARY_DIR "/src/module/libRProdutoEstoque.so";

class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(tmp.filePath("orvex-module.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Connection]\nSERVER NAME=" + host.dir().toUtf8() + "\nUSER NAME=orvex$admin\nPASSWORD=x\n"
                "[Role]\nRolePassword=" + host.rolePassword().toUtf8() + "\n");
        f.close();
        qputenv("ORVEX_MODULE_CONFIG", f.fileName().toLocal8Bit());
        host.exec("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Um')");
        conn = host.connect();
        // Session rows belong to the connection that writes them: the host's.
        conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('HOST ROW', 'kept', 0)", {});

        lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
        exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
        libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
        ASSERT_TRUE(dbSync && exReport && libExit);
    }

    void TearDown() override
    {
        if (lib) {
            libExit();
            dlclose(lib);
        }
        // The unload sequence freed the application object with its windows.
        EXPECT_EQ(platform::Application::existing(), nullptr);
        qunsetenv("ORVEX_MODULE_CONFIG");
    }

    void writeSessionRow(const QString &name, const QString &value, int order)
    {
        conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)",
                      {db::Value::fromString(name), db::Value::fromString(value), db::Value::fromInteger(order)});
    }

    static db::Database &database1() { return db::Session::defaultSession().database("data_base"); }
    static int language()
    {
        QObject *d = platform::Application::instance().findChild<QObject *>("siLangDispatcher_Main");
        return d ? d->property("activeLanguage").toInt() : -1;
    }
    // A value read through the host's own connection.
    QString hostScalar(const QString &sql)
    {
        auto c = conn->execute(sql, {});
        return c->next() ? c->value(0).asString() : QStringLiteral("<no row>");
    }

    QTemporaryDir tmp;
    hostdb::TempHostDb host;
    std::unique_ptr<db::Connection> conn;
    platform::testing::ScriptedMessageBoxes boxes;
    void *lib = nullptr;
    DBSyncProc dbSync = nullptr;
    Ex_F_RProdutoEstoqueProc exReport = nullptr;
    LibExitProc libExit = nullptr;
};

} // namespace

TEST_F(Module, LoadMakesTheSharedObjectsWithoutConnecting)
{
    platform::Application *app = platform::Application::existing();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(app->findChild<QObject *>("DataModule_Library"), nullptr);
    EXPECT_NE(app->mainWindow()->findChild<QWidget *>("F_Erro"), nullptr);
    EXPECT_EQ(platform::formatSettings().shortDateFormat, "dd/mm/yyyy");
    EXPECT_FALSE(database1().connected());
    EXPECT_EQ(database1().params().first(), "SERVER NAME=" + host.dir());
    EXPECT_EQ(language(), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Module, DBSyncAdoptsTheHostSession)
{
    struct Case {
        const char *language; // nullptr: no row
        int expected;
        char decimal; // on a desktop without regional settings
    };
    const Case cases[] = {{"2", 2, ','}, {nullptr, 1, ','}, {"abc", 1, ','}, {"", 1, ','},
                          {"4", 4, ','}, {"0", 0, ','}, {"3", 3, '.'}};
    // The desktop names no regional settings: the formats follow the language.
    const bool hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray lcAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language ? c.language : "no row");
        writeSessionRow("*BDE*DEFAULT COMPANY", "7", 1);
        if (c.language)
            writeSessionRow("*BDE*LANGUAGE", c.language, 2);
        dbSync(nullptr, conn.get(), nullptr);

        QStringList expected{"DEFAULT COMPANY=7"};
        if (c.language)
            expected << QStringLiteral("LANGUAGE=") + c.language;
        EXPECT_EQ(database1().params(), expected); // the design-time list is gone
        EXPECT_EQ(database1().handle(), conn.get());
        EXPECT_FALSE(database1().ownsConnection());
        EXPECT_EQ(language(), c.expected);
        EXPECT_EQ(platform::formatSettings().decimalSeparator, QLatin1Char(c.decimal));
        EXPECT_EQ(platform::formatSettings().shortDateFormat, "dd/mm/yyyy");
        EXPECT_EQ(hostScalar("select count(*) from orvex.orvex_session where name like '*BDE*%'"), "0");
        EXPECT_EQ(hostScalar("select count(*) from orvex.orvex_session"), "1"); // the host's own row stays
        // Attaching never ran the role, NLS or company statements.
        EXPECT_EQ(hostScalar("select count(*) from session_roles"), "0");
        EXPECT_EQ(hostScalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "");
    }
    // No new rows: the parameter list ends up empty, the language 1.
    dbSync(nullptr, conn.get(), nullptr);
    EXPECT_TRUE(database1().params().isEmpty());
    EXPECT_EQ(language(), 1);
    // A real regional setting wins over the language.
    writeSessionRow("*BDE*LANGUAGE", "1", 1);
    qputenv("LC_ALL", "en_US.UTF-8");
    dbSync(nullptr, conn.get(), nullptr);
    EXPECT_EQ(platform::formatSettings().decimalSeparator, QLatin1Char('.'));
    if (hadLcAll)
        qputenv("LC_ALL", lcAll);
    else
        qunsetenv("LC_ALL");
}

TEST_F(Module, ConnectingByItselfRunsTheAfterConnectStatementsOnce)
{
    auto scalar = [](const QString &sql) {
        db::Query q;
        q.setSql({sql});
        q.open();
        return q.fields(0).asString();
    };
    EXPECT_EQ(scalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "1");
    EXPECT_TRUE(database1().ownsConnection());
    EXPECT_EQ(scalar("select count(*) from session_roles where role = 'ORVEX_USER'"), "1");
    EXPECT_EQ(scalar("select value from nls_session_parameters where parameter = 'NLS_LANGUAGE'"),
              "BRAZILIAN PORTUGUESE");
    db::Query set;
    set.setSql({"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(5); END;"});
    set.execSQL();
    EXPECT_EQ(scalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "5");

    // DBSync closes that connection and takes the host's.
    dbSync(nullptr, conn.get(), nullptr);
    EXPECT_EQ(database1().handle(), conn.get());
    EXPECT_EQ(scalar("select ORVEX.PKG_ORVEX.Get_Empresa from dual"), "");
}

TEST_F(Module, DBSyncFailureKeepsTheHandleAndTheParameters)
{
    writeSessionRow("*BDE*LANGUAGE", "3", 1);
    dbSync(nullptr, conn.get(), nullptr);
    ASSERT_EQ(language(), 3);
    conn->execute("DROP TABLE ORVEX.ORVEX_SESSION", {}); // the host connection's session table
    EXPECT_THROW(dbSync(nullptr, conn.get(), nullptr), platform::EDatabaseError);
    EXPECT_EQ(database1().handle(), conn.get());
    EXPECT_EQ(database1().params(), QStringList{"LANGUAGE=3"});
    EXPECT_EQ(language(), 3);
}

TEST_F(Module, DBSyncRefusesANullHandleAndChangesNothing)
{
    // Before any DBSync: the design-time list stays and nothing is connected.
    const QStringList designTime = database1().params();
    EXPECT_THROW(dbSync(nullptr, nullptr, nullptr), platform::EDatabaseError);
    EXPECT_FALSE(database1().connected());
    EXPECT_EQ(database1().params(), designTime);
    EXPECT_FALSE(platform::Application::instance().hasExceptionHandler());

    // After a good one: Database1 stays attached to the host's handle, with its
    // parameters and the language, and keeps answering queries.
    writeSessionRow("*BDE*LANGUAGE", "2", 1);
    dbSync(nullptr, conn.get(), nullptr);
    ASSERT_EQ(language(), 2);
    writeSessionRow("*BDE*LANGUAGE", "3", 1); // not consumed by the refused call
    EXPECT_THROW(dbSync(nullptr, nullptr, nullptr), platform::EDatabaseError);
    EXPECT_EQ(database1().handle(), conn.get());
    EXPECT_EQ(database1().params(), QStringList{"LANGUAGE=2"});
    EXPECT_EQ(language(), 2);
    db::Query q;
    q.setSql({"select count(*) from orvex.orvex_session where name like '*BDE*%'"});
    ASSERT_NO_THROW(q.open());
    EXPECT_EQ(q.fields(0).asString(), "1");
}

TEST_F(Module, LibExitReleasesAndTheHandlerNeverReachesTheDestroyedDialog)
{
    dbSync(nullptr, conn.get(), nullptr);
    platform::Application &app = platform::Application::instance();
    EXPECT_TRUE(app.hasExceptionHandler());
    // Through the error dialog: it shows the database's wording, modally.
    bool dialogShown = false;
    platform::testing::onNextModal([&](QWidget *w) {
        dialogShown = w->objectName() == "F_Erro";
        if (auto *d = qobject_cast<QDialog *>(w)) d->done(platform::mrOk);
    });
    platform::Application::dispatch([] { throw platform::Exception("ORA-00001: unique constraint violated"); });
    EXPECT_TRUE(dialogShown);
    platform::testing::clearModalActions();

    libExit();
    libExit(); // does nothing
    EXPECT_FALSE(app.hasExceptionHandler());
    EXPECT_EQ(app.findChild<QObject *>("DataModule_Library"), nullptr);
    EXPECT_EQ(app.mainWindow()->findChild<QWidget *>("F_Erro"), nullptr);
    EXPECT_EQ(db::Session::defaultSession().findDatabase("Data_Base"), nullptr);
    EXPECT_NO_THROW(conn->execute("select 1 from dual", {})); // the host's handle stays open

    platform::Application::dispatch([] { throw platform::Exception("after LibExit"); });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "after LibExit");

    try {
        dbSync(nullptr, conn.get(), nullptr);
        FAIL() << "DBSync after LibExit";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().contains("LibExit"));
    }
    EXPECT_THROW(exReport(nullptr, 1), platform::Exception);
}
