#include "platform/testing.h"
#include "platform/application.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace platform::testing {

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    m_previous = setMessageBoxResponder([this](const MessageBoxRequest &r) { return respond(r); });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    setMessageBoxResponder(std::move(m_previous));
}

int ScriptedMessageBoxes::respond(const MessageBoxRequest &r)
{
    m_shown.push_back(r);
    if (!m_actions.empty()) {
        auto fn = std::move(m_actions.front());
        m_actions.pop_front();
        return fn(r);
    }
    if (!m_answers.empty()) {
        int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    const std::pair<MsgDlgBtn, int> order[] = {
        {mbOK, mrOk}, {mbYes, mrYes}, {mbCancel, mrCancel}, {mbNo, mrNo}, {mbAbort, mrAbort},
        {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll},
    };
    for (const auto &[b, result] : order)
        if (r.buttons & b)
            return result;
    return mrOk;
}

namespace {

// Watches for modal windows being shown and runs the queued actions on them.
class ModalWatcher : public QObject {
public:
    std::deque<std::function<void(QWidget *)>> actions;

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::Show && obj->isWidgetType() && !actions.empty()) {
            auto *w = static_cast<QWidget *>(obj);
            if (w->isWindow() && (w->isModal() || w->testAttribute(Qt::WA_ShowModal))) {
                auto action = std::move(actions.front());
                actions.pop_front();
                QPointer<QWidget> target = w;
                // Later, from inside the window's own event loop.
                QTimer::singleShot(0, w, [target, action] {
                    if (target)
                        action(target.data());
                });
            }
        }
        return false;
    }
};

ModalWatcher *watcher()
{
    static QPointer<ModalWatcher> w;
    if (w.isNull()) {
        w = new ModalWatcher;
        qApp->installEventFilter(w);
    }
    return w.data();
}

} // namespace

void onNextModal(std::function<void(QWidget *)> action)
{
    watcher()->actions.push_back(std::move(action));
}

CloseWhenDone::~CloseWhenDone()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->close();
    // A dialog whose close handler refused still leaves its loop.
    if (auto *d = qobject_cast<QDialog *>(m_window.data()); d && d->isVisible())
        d->reject();
}

void clearModalActions()
{
    watcher()->actions.clear();
}

int pendingModalActions()
{
    return int(watcher()->actions.size());
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        Application::processMessages();
        QThread::msleep(5);
    }
    return true;
}

} // namespace platform::testing
