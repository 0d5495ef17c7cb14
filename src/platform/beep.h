#pragma once
// The system's standard beep (refused keys, failed checks). Tests replace the
// sound with a recorder through setBeepHandler.
#include <functional>

namespace platform {

void Beep();

// Replaces what Beep does; an empty function restores the real beep.
// Returns the handler that was installed before.
std::function<void()> setBeepHandler(std::function<void()> handler);

} // namespace platform
