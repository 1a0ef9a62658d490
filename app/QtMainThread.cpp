#include "app/QtMainThread.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

QtMainThread::QtMainThread(QObject* context)
{
    answerSpin_ = Spin;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::runtime_error("eventfd failed");
    notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, context);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { drain(); });
}

QtMainThread::~QtMainThread()
{
    delete notifier_;
    ::close(wakeFd_);
}

void QtMainThread::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(fn));
        queued_.store(calls_.size(), std::memory_order_release);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void QtMainThread::drain()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    using Clock = std::chrono::steady_clock;
    const auto sliceEnd = Clock::now() + Slice;
    for (;;) {
        const auto spinEnd = std::min(Clock::now() + Spin, sliceEnd);
        while (queued_.load(std::memory_order_acquire) == 0 && Clock::now() < spinEnd)
            platform::cpuRelax();
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                return;
            call = std::move(calls_.front());
            calls_.pop_front();
            queued_.store(calls_.size(), std::memory_order_relaxed);
        }
        call();
        if (Clock::now() >= sliceEnd) {
            // Back to the event loop; whatever is still queued was announced
            // by a wake-up this drain has read, so announce it again.
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
            return;
        }
    }
}
