/*
 * Runs queued calls one by one, looking briefly for the next before sleeping in waitPop.
 */
#include "platform/EventQueue.h"

namespace platform {

void EventQueue::run()
{
    for (;;) {
        calls_.awaitBriefly(std::chrono::steady_clock::now() + BurstSpin);
        const std::function<void()> call = calls_.waitPop();
        if (!call)
            return; // stopped and drained
        call();
    }
}

} // namespace platform
