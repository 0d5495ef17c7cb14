// The report window through the library's exports, with the library loaded by
// dlopen and its entry points found by name, as a host does; on a fixture
// host database attached with DBSync.
#include "window_fixture.h"

#include "db/connection.h"
#include "db/sqlite_backend.h"
#include "module/exports.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/testing.h"

#include <QApplication>
#include <QDateTime>
#include <QToolButton>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char *const kLibrary = ORVEX_BINARY_DIR "/src/module/libRProdutoEstoque.so";
constexpr double kSecond = 1.0 / 86400.0;

QList<QWidget *> reportWindows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RProdutoEstoque"))
            out << w;
    return out;
}

int visibleReportWindows()
{
    int n = 0;
    for (QWidget *w : reportWindows())
        n += w->isVisible() ? 1 : 0;
    return n;
}

// A server clock offset from the local one. The engine rounds the server's
// time to whole seconds; the clock is read at a chosen point of a second so
// that this rounding, and the local clock moving on during the call, keep the
// difference on the intended side of three hours.
std::function<platform::TDateTime()> serverClock(double offsetDays, bool lateInSecond)
{
    return [=] {
        for (;;) {
            const int ms = int(QDateTime::currentMSecsSinceEpoch() % 1000);
            if (lateInSecond ? (ms >= 600 && ms < 900) : ms < 300)
                break;
        }
        return platform::Now() + offsetDays;
    };
}

class StockExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        host = new hostdb::TempHostDb();
        stock::test::fillStockFixture(*host);
        conn = host->connect().release();
        conn->execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;"), {db::Value::fromInteger(1)});
        lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
        exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
        libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
        ASSERT_TRUE(dbSync && exReport && libExit);
    }
    static void TearDownTestSuite()
    {
        if (lib) {
            libExit();
            dlclose(lib);
            lib = nullptr;
        }
        db::sqlite::setServerClock({});
        delete conn;
        conn = nullptr;
        delete host;
        host = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(lib, nullptr);
        db::sqlite::setServerClock({});
        dbSync(nullptr, conn, nullptr); // no session rows: Portuguese
    }
    void TearDown() override
    {
        db::sqlite::setServerClock({});
        platform::testing::clearModalActions();
        for (QWidget *w : reportWindows())
            w->hide();
    }

    static void closeWith(QWidget *window, const char *button)
    {
        auto *b = window->findChild<QToolButton *>(QString::fromLatin1(button));
        if (!b) { // the modal window would wait for ever
            ADD_FAILURE() << "no button " << button;
            window->close();
            return;
        }
        b->click();
    }

    static inline hostdb::TempHostDb *host = nullptr;
    static inline db::Connection *conn = nullptr;
    static inline void *lib = nullptr;
    static inline DBSyncProc dbSync = nullptr;
    static inline Ex_F_RProdutoEstoqueProc exReport = nullptr;
    static inline LibExitProc libExit = nullptr;
    platform::testing::ScriptedMessageBoxes boxes;
};

TEST_F(StockExport, ModalCallChecksTheServerClock)
{
    const struct {
        const char *name;
        double offset;
        bool lateInSecond;
        bool shown;
    } cases[] = {
        {"three hours ahead", 0.125, false, true},
        {"three hours behind", -0.125, true, true},
        {"three hours and a second ahead", 0.125 + kSecond, false, false},
        {"three hours and a second behind", -0.125 - kSecond, false, false},
        {"same time", 0, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const int before = int(reportWindows().size());
        db::sqlite::setServerClock(serverClock(c.offset, c.lateInSecond));
        bool shown = false;
        platform::testing::onNextModal([&](QWidget *modal) {
            shown = modal->objectName() == QLatin1String("F_RProdutoEstoque");
            closeWith(modal, "B_Sair");
        });
        exReport(nullptr, 1);
        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(boxes.count(), 0);
        } else {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Warning);
            EXPECT_EQ(boxes.last().buttons, platform::mbOK);
            platform::testing::clearModalActions();
        }
        // Shown or not, the window of a modal call is gone when the call returns.
        EXPECT_EQ(reportWindows().size(), before);
    }
}

TEST_F(StockExport, ModelessCallsNeverCheckAndLeaveTheirWindows)
{
    db::sqlite::setServerClock([] { return platform::Now() + 1.0; }); // a day off
    const int before = int(reportWindows().size());
    exReport(nullptr, 0);
    exReport(nullptr, 0);
    EXPECT_EQ(boxes.count(), 0);
    const QList<QWidget *> windows = reportWindows();
    ASSERT_EQ(windows.size(), before + 2);
    EXPECT_EQ(visibleReportWindows(), 2);
    // Closing one hides it; it stays alive, and so does the other.
    QWidget *first = windows.at(before);
    closeWith(first, "B_Sair");
    QApplication::processEvents();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(reportWindows().size(), before + 2);
    EXPECT_EQ(visibleReportWindows(), 1);
}

TEST_F(StockExport, ServerClockThatCannotBeReadFailsTheCall)
{
    db::sqlite::setServerClock([]() -> platform::TDateTime {
        throw platform::EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
    });
    for (unsigned char modal : {1, 0}) {
        SCOPED_TRACE(int(modal));
        const int before = int(reportWindows().size());
        try {
            exReport(nullptr, modal);
            ADD_FAILURE() << "the call returned";
        } catch (const platform::Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-03113")));
        }
        EXPECT_EQ(visibleReportWindows(), 0);
        EXPECT_EQ(boxes.count(), 0);
        // Made but neither shown nor destroyed: it lives until unload.
        EXPECT_EQ(reportWindows().size(), before + 1);
    }
}

TEST_F(StockExport, LanguageRowOfTwoGivesSpanish)
{
    conn->execute(QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)"),
                  {});
    dbSync(nullptr, conn, nullptr);
    const QList<QWidget *> before = reportWindows();
    exReport(nullptr, 0);
    QWidget *w = nullptr;
    for (QWidget *candidate : reportWindows())
        if (!before.contains(candidate))
            w = candidate;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    const struct {
        const char *button;
        const char *caption;
    } captions[] = {{"B_Visualiza", "&Ver"}, {"B_Imprime", "&Imprime"}, {"B_Sair", "&Salir"}, {"B_Exportar", "E&xportar"}};
    for (const auto &c : captions) {
        SCOPED_TRACE(c.button);
        auto *b = w->findChild<QToolButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção"));
}

} // namespace
