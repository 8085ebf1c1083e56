#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

#include <qcorotask.h>

namespace pelmar::test {

// Handles events until `done()` holds or `timeoutMs` of real time pass;
// answers whether it held. Only tests spin the event loop like this.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::usleep(200);
    }
    return true;
}

// Handles the events that are pending now (and those they post at once).
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs a task to its end on a nested event loop and returns its result,
// rethrowing its failure.
template <typename T>
T run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace pelmar::test
