// A host's day: the library loaded, synchronised, used and unloaded a hundred
// times in one process — a modal report window closed by Sair, a modeless one
// left open, then the same with a preview shown. The host's handle survives
// every cycle, Qt says nothing, and memory stays flat (LeakSanitizer checks
// the rest under `make test-asan`).
#include "window_fixture.h"
#include "support/sanitizers.h"

#include "db/connection.h"
#include "module/exports.h"
#include "platform/application.h"
#include "platform/testing.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const char *const kLibrary = ORVEX_BINARY_DIR "/src/module/libRProdutoEstoque.so";

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}

void click(QWidget *window, const char *button)
{
    if (auto *b = window->findChild<QToolButton *>(QString::fromLatin1(button)))
        b->click();
    else
        ADD_FAILURE() << "no button " << button;
}

} // namespace

TEST(ModuleCycles, HundredLoadsLeaveTheHostAsItWas)
{
    hostdb::TempHostDb host;
    stock::test::fillStockFixture(host);
    std::unique_ptr<db::Connection> conn = host.connect();
    conn->execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;"), {db::Value::fromInteger(1)});
    platform::testing::ScriptedMessageBoxes boxes;
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);

    double at10 = 0, at100 = 0;
    for (int cycle = 1; cycle <= 100; ++cycle) {
        SCOPED_TRACE(cycle);
        const bool withPreview = cycle > 50;
        void *lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
        auto exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
        auto libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
        ASSERT_TRUE(dbSync && exReport && libExit);

        dbSync(nullptr, conn.get(), nullptr);
        bool previewShown = false;
        platform::testing::onNextModal([&](QWidget *modal) {
            const platform::testing::CloseWhenDone closer(modal);
            if (withPreview) {
                platform::testing::onNextModal([&](QWidget *preview) {
                    const platform::testing::CloseWhenDone closer(preview);
                    // By name: the module's classes are its own copies.
                    previewShown = preview->objectName() == QLatin1String("F_Preview");
                    preview->close();
                });
                click(modal, "B_Visualiza");
            }
            click(modal, "B_Sair");
        });
        exReport(nullptr, 1);
        EXPECT_EQ(previewShown, withPreview);
        exReport(nullptr, 0); // modeless, left open for LibExit to find
        platform::testing::clearModalActions();
        libExit();
        dlclose(lib);
        QApplication::processEvents();

        // The host's handle is the host's: still open, still its session.
        auto c = conn->execute(QStringLiteral("SELECT ORVEX.PKG_ORVEX.Get_Empresa FROM DUAL"), {});
        ASSERT_TRUE(c->next());
        EXPECT_EQ(c->value(0).asInteger(), 1);
        if (cycle == 10)
            at10 = residentMb();
        if (cycle == 100)
            at100 = residentMb();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.last().text.toStdString();
    EXPECT_EQ(g_warnings, QStringList());
    std::printf("resident memory: %.1f MB after cycle 10, %.1f MB after cycle 100\n", at10, at100);
    if (kMemoryFiguresMeaningful)
        EXPECT_LT(at100 - at10, 8.0);
}
