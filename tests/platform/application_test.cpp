/*
 * Exercises Application's exception dispatch, the message-box seam, the modal helper, form
 * ownership and WaitCursor. DispatchTest holds a ScriptedMessageBoxes that records each box, and
 * its TearDown clears the exception handler so a handler capturing a test's locals cannot outlive
 * that test. The dispatch cases show how failures are routed. A platform exception goes to the
 * installed handler. A foreign exception, or any exception with no handler, becomes an error box.
 * Abort shows nothing either way.
 */
#include "platform/application.h"
#include "platform/messagebox.h"
#include "platform/testing.h"
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace platform;
namespace pt = platform::testing;

namespace {

// Holds what one handler call saw: the sender passed to dispatch and the exception's message.
struct Handled {
    QObject *sender = nullptr;
    QString text;
};

class DispatchTest : public ::testing::Test {
protected:
    void TearDown() override { Application::instance().clearOnException(); }
    pt::ScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(DispatchTest, RoutesEachKindOfFailure)
{
    struct Case {
        const char *name;
        std::function<void()> fn;
        bool withHandler;
        int handled;   // calls of the installed handler
        int boxes;     // default displays
        // handled and boxes are exact counts. A foreign std::runtime_error never reaches the
        // handler, yet its what() text appears in the box.
        QString text;  // text seen by whichever got it
    };
    const Case cases[] = {
        {"platform exception", [] { throw EDatabaseError("ORA-1"); }, true, 1, 0, "ORA-1"},
        {"silent abort", [] { Abort(); }, true, 0, 0, {}},
        {"silent abort, no handler", [] { Abort(); }, false, 0, 0, {}},
        {"foreign exception", [] { throw std::runtime_error("bad"); }, true, 0, 1, "bad"},
        {"no handler", [] { throw Exception("plain"); }, false, 0, 1, "plain"},
        {"no failure", [] {}, true, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared and the handler is set or cleared per case, so no case sees another's
        // state.
        boxes.clear();
        std::vector<Handled> seen;
        if (c.withHandler)
            Application::instance().setOnException([&](QObject *s, const Exception &e) { seen.push_back({s, e.message()}); });
        else
            Application::instance().clearOnException();
        QObject sender;
        Application::dispatch(&sender, c.fn);
        ASSERT_EQ(int(seen.size()), c.handled);
        ASSERT_EQ(boxes.count(), c.boxes);
        if (c.handled) {
            EXPECT_EQ(seen[0].sender, &sender);
            EXPECT_EQ(seen[0].text, c.text);
        }
        if (c.boxes) {
            EXPECT_EQ(boxes.last().text, c.text);
            EXPECT_EQ(boxes.last().type, MsgDlgType::Error);
        }
    }
}

// The handler's own exception is shown in a plain box instead of being passed back to the handler,
// so it runs exactly once and "first" never appears.
TEST_F(DispatchTest, FailingHandlerIsShownPlainlyAndNotReentered)
{
    int calls = 0;
    Application::instance().setOnException([&](QObject *, const Exception &) {
        ++calls;
        throw Exception("lookup failed");
    });
    Application::dispatch([] { throw Exception("first"); });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "lookup failed");
}

TEST_F(DispatchTest, HandlerDiesWithItsContext)
{
    auto context = std::make_unique<QObject>();
    int calls = 0;
    // Registered with a context object; destroying that object removes the handler, so the later
    // exception falls back to the default box.
    Application::instance().setOnException([&](QObject *, const Exception &) { ++calls; }, context.get());
    context.reset();
    EXPECT_FALSE(Application::instance().hasExceptionHandler());
    Application::dispatch([] { throw Exception("after"); });
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "after");
}

TEST(MessageBoxSeam, RecordsAndAnswersFromScript)
{
    pt::ScriptedMessageBoxes boxes;
    // Only the first box takes the scripted answer. The next two, each with a single button,
    // return that button's result. Captions follow the dialog type.
    boxes.answer(mrNo);
    EXPECT_EQ(messageDlg("Continuar?", MsgDlgType::Confirmation, mbYesNo), mrNo);
    EXPECT_EQ(messageDlg("Aviso", MsgDlgType::Warning, mbOK), mrOk);
    EXPECT_EQ(messageDlg("Sim?", MsgDlgType::Confirmation, mbYes), mrYes);
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.shown()[0].caption, "Confirm");
    EXPECT_EQ(boxes.shown()[1].caption, "Warning");
    EXPECT_EQ(boxes.shown()[2].buttons, MsgDlgButtons(mbYes));
}

TEST(MessageBoxSeam, RealBoxUsesStandardTexts)
{
    // No scripted boxes exist here, so a real dialog opens. onNextModal clicks its only push
    // button, and resetStdTexts restores the default text for later tests.
    setStdText(StdText::Yes, QStringLiteral("&Sí"));
    QString seenButton;
    pt::onNextModal([&](QWidget *w) {
        auto *yes = w->findChild<QPushButton *>();
        ASSERT_NE(yes, nullptr);
        seenButton = yes->text();
        yes->click();
    });
    EXPECT_EQ(messageDlg("Sim?", MsgDlgType::Confirmation, mbYes), mrYes);
    EXPECT_EQ(seenButton, QStringLiteral("&Sí"));
    resetStdTexts();
    EXPECT_EQ(stdText(StdText::Yes), "&Yes");
}

TEST(ModalHelper, ActsInsideTheModalLoop)
{
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    bool visibleWhenActed = false;
    // The action runs inside exec's loop while the dialog is visible. done(mrOk) ends the loop,
    // and a pending count of 0 shows the action was used up.
    pt::onNextModal([&](QWidget *w) {
        visibleWhenActed = w->isVisible();
        static_cast<QDialog *>(w)->done(mrOk);
    });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_TRUE(visibleWhenActed);
    EXPECT_EQ(pt::pendingModalActions(), 0);
}

TEST(ApplicationObject, OwnsAdoptedWindowsWithoutQuittingOnClose)
{
    Application &app = Application::instance();
    // Widgets are parented to the main window without quitting the application on close, while
    // plain objects are parented to the application. The pointers turn null only after
    // processMessages runs following Release.
    QPointer<QWidget> w = app.createForm<QWidget>();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), app.mainWindow());
    EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose));
    QPointer<QObject> o = app.createForm<QObject>();
    EXPECT_EQ(o->parent(), &app);
    Release(w);
    Release(o);
    Application::processMessages();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(o.isNull());
}

TEST(ApplicationObject, WaitCursorRestoresThePreviousOne)
{
    {
        WaitCursor wait;
        EXPECT_EQ(screenCursor(), Qt::WaitCursor);
        {
            // An inner WaitCursor ending leaves the wait cursor in place; only the outer one
            // restores the arrow.
            WaitCursor inner;
        }
        EXPECT_EQ(screenCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(screenCursor(), Qt::ArrowCursor);
}
