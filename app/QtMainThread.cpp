#include "app/QtMainThread.h"

#include <QMetaObject>

void QtMainThread::invokeAndWait(const std::function<void()>& fn)
{
    QMetaObject::invokeMethod(context_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtMainThread::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(context_, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}
