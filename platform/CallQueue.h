#pragma once
// The calls waiting for a main thread, the command line's or the window's.
// The platform's lock guards them (platform/Lock.h: the standard one on
// POSIX, so that the thread sanitizer sees every hand-over), and whether any
// is waiting can be read without it: a main thread between two calls of a
// burst looks for the next one without locking.
// Calls are never empty; an empty one stands for "none".
#include "platform/Lock.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace platform {

class CallQueue {
public:
    void push(std::function<void()> fn)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(fn));
        queued_.store(calls_.size(), std::memory_order_release);
        wake_.notify_one();
    }

    // From now on waitPop() returns none once the queue is empty.
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        wake_.notify_one();
    }

    // Looks for a queued call, without the lock, until `until` has come
    // (see BurstWait). For the one thread that takes the calls.
    void awaitBriefly(std::chrono::steady_clock::time_point until)
    {
        consumerWait_.look([&] { return queued_.load(std::memory_order_acquire) != 0; }, until);
    }

    // Serves a burst on the thread that takes the calls: each call queued,
    // and each that comes within MainThread::BurstSpin of the last, for at
    // most `slice`, so that a window's loop still paints and takes a click in
    // between. True when the slice ran out: calls may still be queued, and
    // the loop must be woken again for them.
    bool serveBurst(std::chrono::steady_clock::duration slice)
    {
        using Clock = std::chrono::steady_clock;
        const auto sliceEnd = Clock::now() + slice;
        for (;;) {
            awaitBriefly(std::min(Clock::now() + MainThread::BurstSpin, sliceEnd));
            const std::function<void()> call = tryPop();
            if (!call)
                return false;
            call();
            if (Clock::now() >= sliceEnd)
                return true;
        }
    }

    // The next call, or none when none is queued.
    std::function<void()> tryPop()
    {
        std::lock_guard lock(mutex_);
        return popLocked();
    }

    // The next call, waiting for one; none once closed and empty.
    std::function<void()> waitPop()
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closed_ || !calls_.empty(); });
        return popLocked();
    }

private:
    std::function<void()> popLocked()
    {
        if (calls_.empty())
            return {};
        std::function<void()> call = std::move(calls_.front());
        calls_.pop_front();
        queued_.store(calls_.size(), std::memory_order_relaxed);
        return call;
    }

    Mutex mutex_;
    ConditionVariable wake_;
    std::deque<std::function<void()>> calls_;
    std::atomic<std::size_t> queued_{0}; // calls_.size(), readable without the lock
    bool closed_ = false;
    BurstWait consumerWait_;
};

} // namespace platform
