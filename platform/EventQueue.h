#pragma once
// A main thread without a window: a queue of calls that the owning thread
// serves until it is told to stop. The command line and the tests use it.
// It has nothing else to do, so it answers a burst of calls without sleeping.
#include "platform/CallQueue.h"
#include "platform/Thread.h"

#include <functional>

namespace platform {

class EventQueue : public MainThread {
public:
    EventQueue() { answersInBursts_ = true; }

    void post(std::function<void()> fn) override { calls_.push(std::move(fn)); }

    // Serves queued calls on the calling thread until stop() has been called
    // (typically from a posted call, such as a termination callback).
    void run();
    void stop() { calls_.close(); }

private:
    CallQueue calls_;
};

} // namespace platform
