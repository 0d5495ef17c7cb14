#pragma once
// Event handlers of the module's controls, menu items and windows: plain
// callables taking the sender (the platform's notify events).
#include <QObject>
#include <functional>

namespace platform {

using TNotifyEvent = std::function<void(QObject *sender)>;

// Runs fn through Application::dispatch (an exception goes to the installed
// exception handler, the silent abort is dropped) and tells whether fn ended
// normally, for callers that stop their own processing after a failure.
bool runHandler(const std::function<void()> &fn, QObject *sender = nullptr);

} // namespace platform
