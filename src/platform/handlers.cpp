#include "platform/handlers.h"
#include "platform/application.h"

namespace platform {

bool runHandler(const std::function<void()> &fn, QObject *sender)
{
    if (!fn)
        return true;
    bool ended = false;
    Application::dispatch(sender, [&] {
        fn();
        ended = true;
    });
    return ended;
}

} // namespace platform
