// Where windows open, and the destroy event of the base window chain: the
// windows of TF_Global_Form5 and its descendants open at the screen's centre;
// the preview opens maximised and stands at the centre when restored;
// FormDestroy runs once when a window goes.
#include "forms/global_form5.h"
#include "forms/preview.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "report/report.h"
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace forms;

namespace {

QPoint screenCentre()
{
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

// Centres within a pixel or two (odd sizes round).
void expectCentred(const QRect &r)
{
    const QPoint d = r.center() - screenCentre();
    EXPECT_LE(std::abs(d.x()), 2) << r.center().x() << " vs " << screenCentre().x();
    EXPECT_LE(std::abs(d.y()), 2) << r.center().y() << " vs " << screenCentre().y();
}

TEST(WindowPlacement, BaseChainOpensAtTheScreenCentre)
{
    const struct {
        const char *name;
        std::function<std::unique_ptr<platform::TForm>()> make;
    } cases[] = {
        {"TF_Global_Form5", [] { return std::make_unique<TF_Global_Form5>(); }},
        {"TF_Single_Form5", [] { return std::make_unique<TF_Single_Form5>(); }},
        {"TF_Consult_Form5", [] { return std::make_unique<TF_Consult_Form5>(); }},
        {"a window of another size", [] {
             auto w = std::make_unique<TF_Consult_Form5>();
             w->resize(489, 168);
             return std::unique_ptr<platform::TForm>(std::move(w));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<platform::TForm> w = c.make();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        expectCentred(w->frameGeometry());
    }
}

TEST(WindowPlacement, PreviewOpensMaximisedAndIsCentredWhenRestored)
{
    report::Report report;
    report.layout.detail.height = 4;
    auto rows = std::make_shared<report::VectorRowSource>(QStringList{QStringLiteral("N")},
                                                          std::vector<std::vector<report::Value>>{});
    TF_Preview w;
    bool maximised = false;
    QRect normal;
    platform::testing::onNextModal([&](QWidget *modal) {
        maximised = modal->isMaximized();
        normal = modal->normalGeometry();
        modal->close();
    });
    w.Execute(report, rows);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(normal.size(), QSize(979, 692));
    expectCentred(normal);
}

TEST(WindowPlacement, FormDestroyRunsOnceWhenTheWindowGoes)
{
    const struct {
        const char *name;
        bool release; // platform::Release (deleteLater) rather than delete
        bool ownHandler; // a derived binding that calls the base handler first
    } cases[] = {
        {"released", true, false},
        {"deleted", false, false},
        {"released, own handler", true, true},
        {"deleted, own handler", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        auto *w = new TF_Single_Form5();
        EXPECT_TRUE(bool(w->OnDestroy)); // bound by the window's definition
        platform::TNotifyEvent inherited = w->OnDestroy;
        w->OnDestroy = [&seen, inherited, own = c.ownHandler, w](QObject *sender) {
            EXPECT_EQ(sender, w);
            inherited(sender);
            seen << (own ? QStringLiteral("own") : QStringLiteral("base"));
        };
        if (c.release) {
            platform::Release(w);
            EXPECT_TRUE(seen.isEmpty()); // not before the pending messages are processed
            platform::Application::processMessages();
        } else {
            delete w;
        }
        EXPECT_EQ(seen.size(), 1);
    }
}

} // namespace
