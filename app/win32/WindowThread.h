#pragma once
// The window's thread as the build job sees it, on Windows: a call from the
// worker waits in a queue of our own (platform::CallQueue) and a message
// posted to the main window wakes the message loop, which serves the queue.
// A posted message is also served by the modal loops of the open and save
// dialogs and of the about box, so the worker is never left waiting by them.
//
// One wake-up message is in the window's queue at a time: a build makes two
// calls per raster column, and a message per call would fill the queue.
#include "platform/CallQueue.h"
#include "platform/Thread.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace win32 {

class WindowThread : public platform::MainThread {
public:
    // The message that says calls are waiting.
    static constexpr UINT CallsWaiting = WM_APP + 1;
    // Calls served in one go at most this long, so that the window still
    // paints and takes the cancel button's click in between.
    static constexpr std::chrono::milliseconds Slice{10};

    WindowThread() { answersInBursts_ = true; }

    // The window whose message loop serves the calls; calls posted before
    // wait for it.
    void attach(HWND window);
    void post(std::function<void()> fn) override;
    // On CallsWaiting, on the window's thread.
    void serve();

private:
    void wake();

    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> wakePosted_{false};
    platform::CallQueue calls_;
};

} // namespace win32
