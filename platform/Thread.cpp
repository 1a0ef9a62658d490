#include "platform/Thread.h"

#include "platform/Lock.h"
#include "platform/NumberLocale.h"

#include <exception>

namespace platform {

void MainThread::invokeAndWait(const std::function<void()>& fn)
{
    Mutex doneMutex;
    ConditionVariable doneWake;
    std::atomic<bool> done{false};
    post([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done.store(true, std::memory_order_release);
        doneWake.notify_one();
    });
    if (answersInBursts_)
        answerWait_.look([&] { return done.load(std::memory_order_acquire); },
                         std::chrono::steady_clock::now() + BurstSpin);
    // Taken even when the spin saw the answer: the call may still hold the
    // mutex, which must outlive it.
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done.load(std::memory_order_relaxed); });
}

Thread::Thread(MainThread& mainThread) : mainThread_(mainThread) {}

Thread::~Thread()
{
    // The body has returned by the time the termination callback deletes us;
    // joining only waits for the thread's last instructions.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void Thread::Start()
{
    thread_ = std::thread([this] { run(); });
}

void Thread::run()
{
    // A job reads and writes numbers in file formats that have a decimal
    // point, whatever locale the front end gave the process: a window on a
    // Russian desktop has a decimal comma, and the C library's scanner would
    // read "55.755831" as 55 there. The C locale for this thread alone.
    {
        const NumberLocale numbers;
        try {
            Execute();
        } catch (const std::exception& e) {
            fatalError_ = e.what();
            if (fatalError_.empty())
                fatalError_ = "unknown error";
        } catch (...) {
            fatalError_ = "unknown error";
        }
    }
    // Posted, not invoked: the callback may delete this object, whose
    // destructor joins this very thread.
    mainThread_.post([this] { finish(); });
}

void Thread::finish()
{
    if (onTerminate_)
        onTerminate_(*this);
    if (freeOnTerminate_)
        delete this;
}

} // namespace platform
