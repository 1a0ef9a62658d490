#pragma once
// A main thread without a window: a queue of calls that the owning thread
// serves until it is told to stop. The command line and the tests use it.
#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class EventQueue : public MainThread {
public:
    void post(std::function<void()> fn) override;

    // Serves queued calls on the calling thread until stop() has been called
    // (typically from a posted call, such as a termination callback).
    void run();
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    bool stopped_ = false;
};

} // namespace platform
