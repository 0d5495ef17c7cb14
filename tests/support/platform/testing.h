#pragma once
// Test helpers shared by the tests of every folder: a scripted message-box
// responder that records what was shown, and actions on the next modal window.
#include "platform/messagebox.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>

namespace platform::testing {

// While alive, message boxes are answered from a script and recorded instead
// of shown. Without a scripted answer the box answers with its first button
// among OK, Yes, Cancel, No, ... (mrOk for an OK box).
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes(); // restores the responder that was installed before
    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    // The next box answers result (mrYes, mrNo, ...); answers are used in order.
    void answer(int result) { m_answers.push_back(result); }
    // Runs for the next box instead of a scripted answer (e.g. to check state
    // while the box would be up); returns the result.
    void answerWith(std::function<int(const MessageBoxRequest &)> fn) { m_actions.push_back(std::move(fn)); }

    const QList<MessageBoxRequest> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    const MessageBoxRequest &last() const { return m_shown.back(); }
    void clear() { m_shown.clear(); }

private:
    int respond(const MessageBoxRequest &r);
    MessageBoxResponder m_previous;
    std::deque<int> m_answers;
    std::deque<std::function<int(const MessageBoxRequest &)>> m_actions;
    QList<MessageBoxRequest> m_shown;
};

// Runs action on the next modal window when it appears (a window shown with a
// modality other than Qt::NonModal), from inside its own event loop, so the
// action can inspect it, click its buttons or close it. Actions queue up in
// order, one per modal window.
void onNextModal(std::function<void(QWidget *)> action);
// Closes a modal window when the script acting on it ends, however it ends:
// a failed assertion returns from the script early and a click on a button
// that is not there does nothing, and either would leave the window waiting
// for ever. Declare it first in the script.
class CloseWhenDone {
public:
    explicit CloseWhenDone(QWidget *window) : m_window(window) {}
    ~CloseWhenDone();
    CloseWhenDone(const CloseWhenDone &) = delete;
    CloseWhenDone &operator=(const CloseWhenDone &) = delete;

private:
    QPointer<QWidget> m_window;
};

// Drops actions that no modal window has taken.
void clearModalActions();
int pendingModalActions();

// Processes events until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

} // namespace platform::testing
