#pragma once
// The window's thread as the build job sees it: calls are queued to a QObject
// living on that thread and run by its event loop.
#include "platform/Thread.h"

#include <QObject>
#include <QPointer>

class QtMainThread : public platform::MainThread {
public:
    explicit QtMainThread(QObject* context) : context_(context) {}
    void invokeAndWait(const std::function<void()>& fn) override;
    void post(std::function<void()> fn) override;

private:
    QObject* context_;
};
