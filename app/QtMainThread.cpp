#include "app/QtMainThread.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

QtMainThread::QtMainThread(QObject* context)
{
    answersInBursts_ = true;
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
    calls_.push(std::move(fn));
    wake();
}

void QtMainThread::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void QtMainThread::drain()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    // Back to the event loop after a slice; whatever is still queued was
    // announced by a wake-up this drain has read, so announce it again.
    if (calls_.serveBurst(Slice))
        wake();
}
