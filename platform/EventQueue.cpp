#include "platform/EventQueue.h"

namespace platform {

void EventQueue::post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(fn));
    queued_.store(calls_.size(), std::memory_order_release);
    wake_.notify_one();
}

void EventQueue::run()
{
    for (;;) {
        std::function<void()> call;
        const auto until = std::chrono::steady_clock::now() + Spin;
        while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
            cpuRelax();
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopped_ || !calls_.empty(); });
            if (calls_.empty())
                return; // stopped and drained
            call = std::move(calls_.front());
            calls_.pop_front();
            queued_.store(calls_.size(), std::memory_order_relaxed);
        }
        call();
    }
}

void EventQueue::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    wake_.notify_one();
}

} // namespace platform
