#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <coroutine>

#include <memory>

#include <qcorotask.h>

namespace pelmar {

// One result awaited by many callers. The wrapped task starts at once and
// runs exactly once; every `co_await` of any copy gets its result (a copy of
// it) or rethrows its failure. A SharedTask that nobody awaits still runs to
// the end.
template <typename T>
class SharedTask {
public:
    SharedTask() = default;

    explicit SharedTask(QCoro::Task<T> task)
    {
        auto promise = std::make_shared<QPromise<T>>();
        m_future = promise->future();
        promise->start();
        drive(std::move(task), std::move(promise));
    }

    bool isValid() const { return m_future.isValid(); }
    bool isFinished() const { return m_future.isFinished(); }

    QFuture<T> future() const { return m_future; }

    // Waits for the result without owning the task.
    QCoro::Task<T> result() const
    {
        co_return co_await *this;
    }

    struct Awaiter {
        QFuture<T> future;
        bool await_ready() const { return future.isFinished(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            auto* watcher = new QFutureWatcher<T>();
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
                watcher->deleteLater();
                handle.resume();
            });
            watcher->setFuture(future);
        }
        T await_resume()
        {
            if constexpr (std::is_void_v<T>)
                future.waitForFinished(); // rethrows the task's failure
            else
                return future.result();
        }
    };

    Awaiter operator co_await() const { return Awaiter{m_future}; }

private:
    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                promise->addResult(co_await std::move(task));
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }

    QFuture<T> m_future;
};

} // namespace pelmar
