#include "app/win32/WindowThread.h"

#include <algorithm>

namespace win32 {

void WindowThread::attach(HWND window)
{
    window_.store(window);
    wake();
}

void WindowThread::post(std::function<void()> fn)
{
    calls_.push(std::move(fn));
    wake();
}

void WindowThread::wake()
{
    const HWND window = window_.load();
    if (window && !wakePosted_.exchange(true))
        ::PostMessageW(window, CallsWaiting, 0, 0);
}

void WindowThread::serve()
{
    // Cleared first: a call queued from here on posts a wake-up of its own.
    wakePosted_.store(false);
    using Clock = std::chrono::steady_clock;
    const auto sliceEnd = Clock::now() + Slice;
    for (;;) {
        calls_.awaitBriefly(std::min(Clock::now() + BurstSpin, sliceEnd));
        const std::function<void()> call = calls_.tryPop();
        if (!call)
            return;
        call();
        if (Clock::now() >= sliceEnd) {
            // Back to the message loop; what is still queued gets a wake-up.
            wake();
            return;
        }
    }
}

} // namespace win32
