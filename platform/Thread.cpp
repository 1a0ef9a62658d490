#include "platform/Thread.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

void MainThread::invokeAndWait(const std::function<void()>& fn)
{
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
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
    try {
        Execute();
    } catch (const std::exception& e) {
        fatalError_ = e.what();
        if (fatalError_.empty())
            fatalError_ = "unknown error";
    } catch (...) {
        fatalError_ = "unknown error";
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
