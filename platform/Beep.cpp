/*
 * Keeps one process-wide handler under a mutex and calls a copy of it.
 */
#include "platform/Beep.h"

#include <mutex>

namespace platform {
namespace {
std::mutex beepMutex;
BeepHandler beepHandler;
} // namespace

void setBeepHandler(BeepHandler handler)
{
    std::lock_guard lock(beepMutex);
    beepHandler = std::move(handler);
}

void Beep(int frequencyHz, int durationMs)
{
    BeepHandler handler;
    {
        std::lock_guard lock(beepMutex);
        // Copied so that the handler runs unlocked and may itself call setBeepHandler.
        handler = beepHandler;
    }
    if (handler)
        handler(frequencyHz, durationMs);
}

} // namespace platform
