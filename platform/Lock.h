#pragma once
// The lock and the wake-up behind a worker's synchronized calls, which come
// tens of thousands a second in a verbose build (a status line per step).
//
// POSIX: the standard ones, which the thread sanitizer sees. Windows: the
// system's own slim lock and condition variable (LockWindows.cpp). MinGW's
// standard ones are built on semaphores, a kernel object to signal and wait
// on for every call; the system's wait on the lock's own memory and go to
// the kernel only to sleep, ten times faster a call under wine, where every
// kernel object is a round trip to the wine server.
//
// Both are used as the standard types are: std::lock_guard and
// std::unique_lock over Mutex, wait with a predicate on ConditionVariable.
#ifdef _WIN32
#include <mutex>

namespace platform {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    friend class ConditionVariable;
    void* lock_ = nullptr; // an SRWLOCK, one pointer, unlocked when null
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one();
    void notify_all();
    // Unlocks, sleeps until notified (or woken spuriously) and locks again.
    void wait(std::unique_lock<Mutex>& lock);
    template <class Ready>
    void wait(std::unique_lock<Mutex>& lock, Ready ready)
    {
        while (!ready())
            wait(lock);
    }

private:
    void* variable_ = nullptr; // a CONDITION_VARIABLE, one pointer, null at first
};

} // namespace platform
#else
#include <condition_variable>
#include <mutex>

namespace platform {

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

} // namespace platform
#endif
