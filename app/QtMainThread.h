#pragma once
// The window's thread as the build job sees it.
//
// Calls wait in a queue of our own (platform::CallQueue), and the worker
// wakes the window's event loop through an eventfd watched by a socket
// notifier. No Qt object crosses between the threads: every hand-over
// goes through our mutex, which the thread sanitizer can see (it cannot see
// inside Qt's own synchronization, so Qt's queued calls show up as races).
#include "platform/CallQueue.h"
#include "platform/Thread.h"

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

// A build's status calls come in bursts, and a wake-up of the event loop
// costs tens of microseconds. So the window serves a burst without sleeping
// (see MainThread::BurstSpin), but never for more than Slice at a time, so
// that it still paints and takes the cancel button's click in between.
class QtMainThread : public platform::MainThread {
public:
    static constexpr std::chrono::milliseconds Slice{10};

    // Must be constructed on the window's thread; context owns the notifier.
    explicit QtMainThread(QObject* context);
    ~QtMainThread() override;
    void post(std::function<void()> fn) override;

private:
    void drain();
    void wake();

    int wakeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    platform::CallQueue calls_;
};
