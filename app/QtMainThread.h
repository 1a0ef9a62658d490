#pragma once
// The window's thread as the build job sees it.
//
// Calls wait in a queue of our own, guarded by a standard mutex, and the
// worker wakes the window's event loop through an eventfd watched by a
// socket notifier. No Qt object crosses between the threads: every hand-over
// goes through our mutex, which the thread sanitizer can see (it cannot see
// inside Qt's own synchronization, so Qt's queued calls show up as races).
#include "platform/Thread.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

// A build's status calls come in bursts, two per raster column a microsecond
// apart, and a wake-up of the event loop costs tens of microseconds. So the
// window serves a burst without sleeping: after a call it looks for the next
// one for up to Spin, and the worker looks for the answer as long, but never
// for more than Slice at a time, so that the window still paints and takes
// the cancel button's click in between.
class QtMainThread : public platform::MainThread {
public:
    static constexpr std::chrono::microseconds Spin{50};
    static constexpr std::chrono::milliseconds Slice{10};

    // Must be constructed on the window's thread; context owns the notifier.
    explicit QtMainThread(QObject* context);
    ~QtMainThread() override;
    void post(std::function<void()> fn) override;

private:
    void drain();

    int wakeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    std::atomic<std::size_t> queued_{0}; // calls_.size(), readable without the lock
};
