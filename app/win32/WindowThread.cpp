#include "app/win32/WindowThread.h"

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
    // Back to the message loop after a slice; what is still queued gets a
    // wake-up.
    if (calls_.serveBurst(Slice))
        wake();
}

} // namespace win32
