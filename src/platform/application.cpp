#include "platform/application.h"
#include "platform/messagebox.h"
#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace platform {

namespace {

Application *g_app = nullptr;

// The arguments of a QApplication of our own must outlive it.
int g_argc = 1;
char g_arg0[] = "orvex-module";
char *g_argv[] = {g_arg0, nullptr};

bool g_postRoutineAdded = false;

// A host QApplication going away takes our windows with it first.
void shutdownBeforeHostApp()
{
    Application::shutdown();
}

} // namespace

Application::Application()
{
    setObjectName(QStringLiteral("Application"));
    if (!QCoreApplication::instance()) {
        // No display: run headless rather than fail.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_ownApp = new QApplication(g_argc, g_argv);
        QApplication::setQuitOnLastWindowClosed(false);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw Exception(QStringLiteral("O processo não tem uma aplicação de janelas."));
    } else if (!g_postRoutineAdded) {
        g_postRoutineAdded = true;
        qAddPostRoutine(shutdownBeforeHostApp);
    }
}

Application::~Application()
{
    m_handler = {};
    // Deferred deletions of our objects run now, while their code is loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_mainWindow.data();
    const auto kids = children();
    for (QObject *c : kids)
        delete c;
    if (m_ownApp) {
        delete m_ownApp;
        m_ownApp = nullptr;
    }
}

Application &Application::instance()
{
    if (!g_app)
        g_app = new Application();
    return *g_app;
}

Application *Application::existing()
{
    return g_app;
}

void Application::shutdown()
{
    Application *app = g_app;
    g_app = nullptr;
    delete app;
}

QWidget *Application::mainWindow()
{
    if (m_mainWindow.isNull()) {
        auto *w = new QWidget(nullptr, Qt::Window);
        w->setObjectName(QStringLiteral("ApplicationWindow"));
        w->setAttribute(Qt::WA_QuitOnClose, false);
        w->setAttribute(Qt::WA_DontShowOnScreen, true);
        m_mainWindow = w;
    }
    return m_mainWindow.data();
}

void Application::adopt(QObject *obj)
{
    if (!obj)
        return;
    if (obj->isWidgetType()) {
        auto *w = static_cast<QWidget *>(obj);
        Qt::WindowFlags flags = w->windowFlags();
        if (!(flags & Qt::Window))
            flags |= Qt::Window;
        w->setParent(mainWindow(), flags);
        w->setAttribute(Qt::WA_QuitOnClose, false);
    } else {
        obj->setParent(this);
    }
}

void Application::setOnException(ExceptionHandler handler, QObject *context)
{
    m_handler = std::move(handler);
    m_handlerContext = context;
    m_handlerHasContext = context != nullptr;
}

bool Application::hasExceptionHandler() const
{
    if (!m_handler)
        return false;
    return !m_handlerHasContext || !m_handlerContext.isNull();
}

void Application::dispatch(QObject *sender, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        instance().handleCurrentException(sender);
    }
}

std::function<void()> Application::guard(QObject *sender, std::function<void()> fn)
{
    QPointer<QObject> s = sender;
    return [s, fn = std::move(fn)] { dispatch(s.data(), fn); };
}

void Application::handleException(QObject *sender, const Exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    // Also while the handler runs: an error raised in a window the handler shows
    // (a nested modal loop) is the handler's to show; its own failures never
    // come back here (runHandler catches them).
    if (hasExceptionHandler()) {
        runHandler(sender, e);
        return;
    }
    showException(e.message());
}

void Application::runHandler(QObject *sender, const Exception &e)
{
    // A copy: the handler may replace itself while it runs.
    ExceptionHandler h = m_handler;
    try {
        h(sender, e);
    } catch (const EAbort &) {
    } catch (const Exception &inner) {
        showException(inner.message());
    } catch (const std::exception &inner) {
        showException(QString::fromLocal8Bit(inner.what()));
    } catch (...) {
        showException(QStringLiteral("Erro desconhecido."));
    }
}

void Application::handleCurrentException(QObject *sender)
{
    try {
        throw;
    } catch (const Exception &e) {
        handleException(sender, e);
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Erro desconhecido."));
    }
}

void Application::showException(const QString &text)
{
    try {
        messageDlg(text, MsgDlgType::Error, mbOK, m_title.isEmpty() ? QString() : m_title);
    } catch (...) {
        // Nothing may leave the display of an error.
    }
}

void Application::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Release(QObject *obj)
{
    if (!obj)
        return;
    if (obj->isWidgetType())
        static_cast<QWidget *>(obj)->hide();
    obj->deleteLater();
}

namespace {
Qt::CursorShape g_screenCursor = Qt::ArrowCursor;
}

void setScreenCursor(Qt::CursorShape shape)
{
    if (shape == g_screenCursor)
        return;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        g_screenCursor = shape;
        return;
    }
    if (g_screenCursor != Qt::ArrowCursor && shape != Qt::ArrowCursor)
        QApplication::changeOverrideCursor(QCursor(shape));
    else if (shape != Qt::ArrowCursor)
        QApplication::setOverrideCursor(QCursor(shape));
    else
        QApplication::restoreOverrideCursor();
    g_screenCursor = shape;
}

Qt::CursorShape screenCursor()
{
    return g_screenCursor;
}

WaitCursor::WaitCursor() : m_previous(screenCursor())
{
    setScreenCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    setScreenCursor(m_previous);
}

} // namespace platform
