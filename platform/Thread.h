#pragma once
// Worker thread with a terminate flag and synchronized calls.
//
// A Thread is always created suspended; Start() launches Execute() on a new
// thread. When Execute() returns -- normally or by an exception, which is
// caught here and kept as text -- the termination callback is posted to the
// owner's thread ("main thread") and run there; after it, a thread marked
// free-on-terminate deletes itself on that same thread.
//
// The owner's thread is represented by MainThread: the window supplies one
// built on its event loop, the command line one built on a plain queue.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// A pause inside a busy wait: kinder to the other hardware thread.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Looks at ready() until it holds or `until` has come by `clock`; whether it
// holds.
template <class Ready, class Clock = std::chrono::steady_clock>
bool spinUntil(Ready ready, typename Clock::time_point until, const Clock& clock = {})
{
    while (!ready()) {
        if (clock.now() >= until)
            return false;
        cpuRelax();
    }
    return true;
}

// A busy wait for another thread pays only while that thread runs on a
// processor of its own. On a machine with more runnable threads than
// processors it does not: the look takes the processor the other thread
// needs, and every wait costs the whole look. So a look that ran out makes
// the next waits sleep at once, twice as many after each look that ran out
// again (up to MaxSkip), and one that succeeds ends that.
//
// The clock is the system's steady one; a test hands in one of its own, so
// that whether a look ran out does not depend on how the machine schedules
// the test.
template <class Clock = std::chrono::steady_clock>
class BasicBurstWait {
public:
    static constexpr unsigned MaxSkip = 1024;

    explicit BasicBurstWait(Clock clock = {}) : clock_(clock) {}

    // Whether ready() holds, looked at until `until` unless skipping.
    template <class Ready>
    bool look(Ready ready, typename Clock::time_point until)
    {
        // Relaxed: a waiter's own bookkeeping; concurrent waiters only share
        // a guess.
        const unsigned skip = skip_.load(std::memory_order_relaxed);
        if (skip > 0) {
            skip_.store(skip - 1, std::memory_order_relaxed);
            return ready();
        }
        if (spinUntil(ready, until, clock_)) {
            ranOut_.store(0, std::memory_order_relaxed);
            return true;
        }
        const unsigned ranOut = std::min(std::max(2 * ranOut_.load(std::memory_order_relaxed), 1u), MaxSkip);
        ranOut_.store(ranOut, std::memory_order_relaxed);
        skip_.store(ranOut, std::memory_order_relaxed);
        return false;
    }

private:
    [[no_unique_address]] Clock clock_;
    std::atomic<unsigned> skip_{0};   // waits left that do not look
    std::atomic<unsigned> ranOut_{0}; // length of the last skip
};

using BurstWait = BasicBurstWait<>;

class MainThread {
public:
    virtual ~MainThread() = default;
    // Runs fn on the main thread and returns when it has run. Never called
    // from the main thread itself. By default: post, then wait for it.
    virtual void invokeAndWait(const std::function<void()>& fn);
    // Queues fn to run on the main thread later; returns at once.
    virtual void post(std::function<void()> fn) = 0;

    // A worker's calls come in bursts, a microsecond apart (a build makes
    // two per raster column), and a sleep and wake-up costs tens of
    // microseconds, most of a call's time. A main thread that can answer at
    // once looks for the next call this long before it sleeps, and the
    // worker looks as long for the answer.
    static constexpr std::chrono::microseconds BurstSpin{50};

protected:
    // Whether invokeAndWait looks for the answer (BurstSpin) before it sleeps.
    bool answersInBursts_ = false;

private:
    BurstWait answerWait_;
};

// A main thread that is the calling thread: a synchronized call runs in
// place. For running a build's steps on one's own thread: tests, fuzzing,
// benchmarks.
class InlineMainThread : public MainThread {
public:
    void invokeAndWait(const std::function<void()>& fn) override { fn(); }
    void post(std::function<void()> fn) override { fn(); }
};

class Thread {
public:
    explicit Thread(MainThread& mainThread);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start();
    // Asks the body to stop; the body polls Terminated() and ends by itself.
    void Terminate() { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return terminated_.load(std::memory_order_relaxed); }
    // The flag itself, for a body that polls it in a tight loop through a
    // pointer it may point elsewhere.
    const std::atomic<bool>& terminateFlag() const { return terminated_; }

    void setFreeOnTerminate(bool free) { freeOnTerminate_ = free; }
    // Runs on the main thread once Execute() has returned, on every path.
    void setOnTerminate(std::function<void(Thread&)> handler) { onTerminate_ = std::move(handler); }

    // Text of an exception that escaped Execute(); empty when none did.
    const std::string& fatalError() const { return fatalError_; }

protected:
    virtual void Execute() = 0;
    // Runs fn on the main thread while this worker waits for it.
    void Synchronize(const std::function<void()>& fn) { mainThread_.invokeAndWait(fn); }

private:
    void run();
    void finish();

    MainThread& mainThread_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    bool freeOnTerminate_ = false;
    std::function<void(Thread&)> onTerminate_;
    std::string fatalError_;
};

} // namespace platform
