// A modeless report window outlives LibExit (the shared lookup dialogs, the
// error dialog and the data module are gone). Every action of it then ends
// in a clear error through the error handling, or keeps working: never a
// crash. The library is loaded with dlopen, as a host does.
#include "window_fixture.h"

#include "db/connection.h"
#include "module/exports.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char *const kLibrary = ORVEX_BINARY_DIR "/src/module/libRProdutoEstoque.so";

class AfterLibExit : public ::testing::Test {
public: // the cases' actions use the helpers
    void SetUp() override
    {
        stock::test::fillStockFixture(host);
        conn = host.connect();
        lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
        auto exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
        libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
        ASSERT_TRUE(dbSync && exReport && libExit);
        dbSync(nullptr, conn.get(), nullptr);
        exReport(nullptr, 0);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("F_RProdutoEstoque") && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr);
        libExit();
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        if (lib)
            dlclose(lib); // the unload frees the window with the application object
        EXPECT_EQ(platform::Application::existing(), nullptr);
    }

    template <class T>
    T *child(const char *name)
    {
        T *c = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void focus(QWidget *w)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void type(const char *field, const char *text)
    {
        auto *e = child<QLineEdit>(field);
        focus(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QString::fromLatin1(text));
    }

    hostdb::TempHostDb host;
    std::unique_ptr<db::Connection> conn;
    void *lib = nullptr;
    LibExitProc libExit = nullptr;
    QWidget *window = nullptr;
    platform::testing::ScriptedMessageBoxes boxes;
};

TEST_F(AfterLibExit, EveryActionOfAWindowLeftOpenEndsInAClearError)
{
    const struct {
        const char *name;
        std::function<void(AfterLibExit &)> act;
        const char *says; // a part of the one message shown
    } cases[] = {
        {"F3 in the product field", [](AfterLibExit &t) {
             t.focus(t.child<QLineEdit>("NumEdit1"));
             QTest::keyClick(t.child<QLineEdit>("NumEdit1"), Qt::Key_F3);
         }, "LibExit"},
        {"product lookup button", [](AfterLibExit &t) {
             QTest::mouseClick(t.child<QToolButton>("SpeedButton4"), Qt::LeftButton);
         }, "LibExit"},
        {"F3 in the line field", [](AfterLibExit &t) {
             t.focus(t.child<QLineEdit>("e_Linha"));
             QTest::keyClick(t.child<QLineEdit>("e_Linha"), Qt::Key_F3);
         }, "LibExit"},
        {"line lookup button", [](AfterLibExit &t) {
             QTest::mouseClick(t.child<QToolButton>("SpeedButton2"), Qt::LeftButton);
         }, "LibExit"},
        {"product check", [](AfterLibExit &t) {
             t.type("NumEdit1", "123");
             t.focus(t.child<QWidget>("DBLookupComboBox1"));
         }, "Data_Base"},
        {"line check", [](AfterLibExit &t) {
             t.type("NumEdit1", "0");
             t.type("e_Linha", "100");
             t.focus(t.child<QWidget>("DBLookupComboBox1"));
         }, "Data_Base"},
        {"preview", [](AfterLibExit &t) {
             t.type("e_Linha", "0");
             t.focus(t.child<QWidget>("DBLookupComboBox1"));
             QTest::mouseClick(t.child<QToolButton>("B_Visualiza"), Qt::LeftButton);
         }, "Data_Base"},
        {"print", [](AfterLibExit &t) {
             QTest::mouseClick(t.child<QToolButton>("B_Imprime"), Qt::LeftButton);
         }, "Data_Base"},
    };
    // No window of the module may come up: the lookups and the preview are gone or fail first.
    platform::testing::onNextModal([](QWidget *modal) {
        ADD_FAILURE() << "a window came up: " << modal->objectName().toStdString();
        modal->close();
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.act(*this);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(c.says))) << boxes.last().text.toStdString();
        EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Error);
    }
    // Leaving still works.
    boxes.clear();
    QTest::mouseClick(child<QToolButton>("B_Sair"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(boxes.count(), 0);
}

} // namespace
