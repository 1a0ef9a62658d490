#pragma once
// The short system beep that marks a finished zone. The front end decides
// what a beep is: the window rings the desktop's bell, the command line
// stays silent (no handler).
#include <functional>

namespace platform {

using BeepHandler = std::function<void(int frequencyHz, int durationMs)>;

void setBeepHandler(BeepHandler handler);
void Beep(int frequencyHz, int durationMs);

} // namespace platform
