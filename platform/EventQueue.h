#pragma once
// A main thread without a window: a queue of calls that the owning thread
// serves until it is told to stop. The command line and the tests use it.
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class EventQueue : public MainThread {
public:
    // A worker's calls come in bursts (two per raster column of a build), a
    // microsecond apart: both sides look for the next call or the answer
    // for a while before they sleep.
    static constexpr std::chrono::microseconds Spin{50};
    EventQueue() { answerSpin_ = Spin; }

    void post(std::function<void()> fn) override;

    // Serves queued calls on the calling thread until stop() has been called
    // (typically from a posted call, such as a termination callback).
    void run();
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    std::atomic<std::size_t> queued_{0}; // calls_.size(), readable without the lock
    bool stopped_ = false;
};

} // namespace platform
