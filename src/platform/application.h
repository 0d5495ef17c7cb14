#pragma once
// The module's application object: owner of the module's windows and data
// module, and the single path by which exceptions leave event handlers.
//
// It uses the host's QApplication when the process has one and makes its own
// otherwise (never quitting on the last window). Qt must never see an
// exception: every handler that a control, menu item, key or focus event runs
// goes through Application::dispatch, which hands our exception types to the
// installed handler, drops EAbort and shows anything else with the default
// display (a plain error message box).
#include "platform/exceptions.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <utility>

class QApplication;

namespace platform {

// Modal results as the platform numbers them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

class Application : public QObject {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject *sender, const Exception &)>;

    // The application object, made on first use (with a QApplication of its
    // own when the process has none).
    static Application &instance();
    // The application object when it exists, else nullptr.
    static Application *existing();
    // Destroys the application object with every window and object it owns,
    // and the QApplication it made itself. A later instance() starts afresh.
    static void shutdown();

    // The hidden window that owns every module window (made on first call).
    QWidget *mainWindow();
    bool hasMainWindow() const { return !m_mainWindow.isNull(); }

    // Takes ownership. A widget becomes a top-level window owned by
    // mainWindow() (its window type kept); another object becomes a child of
    // the application object. Owned windows never end the event loop.
    void adopt(QObject *obj);
    // Makes a window or object owned by the application object.
    template <class T, class... Args>
    T *createForm(Args &&...args)
    {
        T *obj = new T(std::forward<Args>(args)...);
        adopt(obj);
        return obj;
    }

    // The handler for exceptions escaping event handlers. With a context
    // object the handler is dropped when that object is destroyed, so it can
    // never reach a destroyed window. An empty handler restores the default.
    void setOnException(ExceptionHandler handler, QObject *context = nullptr);
    void clearOnException() { setOnException({}); }
    bool hasExceptionHandler() const;

    // Runs fn; an exception leaving it goes to handleException. The one path
    // for every handler a control, menu item, key or focus event invokes.
    static void dispatch(QObject *sender, const std::function<void()> &fn);
    static void dispatch(const std::function<void()> &fn) { dispatch(nullptr, fn); }
    // A callable that runs fn through dispatch (for QObject::connect).
    static std::function<void()> guard(QObject *sender, std::function<void()> fn);

    // Hands an exception to the installed handler: EAbort is dropped; without
    // a handler, or when the handler itself fails, the default display shows
    // the text (the handler is never re-entered for its own failure).
    void handleException(QObject *sender, const Exception &e);
    // The same for the exception in flight (call inside a catch block).
    void handleCurrentException(QObject *sender = nullptr);
    // The default display: an error message box with the text.
    void showException(const QString &text);

    // The caption of the default display and of plain messages.
    QString title() const { return m_title; }
    void setTitle(const QString &t) { m_title = t; }

    // Processes every pending window message, deferred deletions included.
    static void processMessages();

    // True when the application object made the QApplication itself.
    bool ownsQApplication() const { return m_ownApp != nullptr; }

private:
    Application();
    ~Application() override;
    void runHandler(QObject *sender, const Exception &e);

    QApplication *m_ownApp = nullptr;
    QPointer<QWidget> m_mainWindow;
    ExceptionHandler m_handler;
    QPointer<QObject> m_handlerContext;
    bool m_handlerHasContext = false;
    QString m_title;
};

// Frees an object once the pending messages are processed (hides a window first).
void Release(QObject *obj);

// Releases a window made for one use when the scope ends, also when showing it failed.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(QObject *obj) : m_obj(obj) {}
    ~ReleaseOnExit() { Release(m_obj); }
    ReleaseOnExit(const ReleaseOnExit &) = delete;
    ReleaseOnExit &operator=(const ReleaseOnExit &) = delete;

private:
    QObject *m_obj;
};

// The screen cursor: anything but Qt::ArrowCursor overrides the cursor of
// every window until set back to Qt::ArrowCursor.
void setScreenCursor(Qt::CursorShape shape);
Qt::CursorShape screenCursor();

// Shows the wait cursor for its lifetime and restores the previous one.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    Qt::CursorShape m_previous;
};

} // namespace platform
