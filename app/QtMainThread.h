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

#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;

class QtMainThread : public platform::MainThread {
public:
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
};
