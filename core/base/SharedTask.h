#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Error.h"
#include "core/base/ThreadContext.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>

#include <coroutine>

#include <memory>
#include <utility>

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

    // Waits for the result without owning the task. Cancelling `token` ends
    // this wait at once with `CancelledError`; the task itself runs on for
    // its other awaiters.
    QCoro::Task<T> result(CancelToken token = {}) const
    {
        token.throwIfCancelled();
        Awaiter awaiter{m_future, token};
        co_return co_await awaiter;
    }

    struct Awaiter {
        QFuture<T> future;
        CancelToken token{};
        CancelToken::CallbackId callback = 0;

        // Resumes the waiter once, whichever comes first: the result or the
        // cancellation.
        struct Wake {
            std::coroutine_handle<> handle;
            bool done = false;
            void operator()()
            {
                if (!std::exchange(done, true))
                    handle.resume();
            }
        };

        bool await_ready() const { return future.isFinished(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            auto wake = std::make_shared<Wake>(Wake{handle});
            auto* watcher = new QFutureWatcher<T>();
            QPointer<QFutureWatcher<T>> guard(watcher);
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, wake] {
                watcher->deleteLater();
                (*wake)();
            });
            watcher->setFuture(future);
            // The cancellation may come from any thread; the waiter resumes
            // on its own, and its watcher goes with it.
            callback = token.onCancel([wake, guard, context = QPointer<QObject>(currentThreadContext())] {
                postTo(context, [wake, guard] {
                    if (guard)
                        guard->deleteLater();
                    (*wake)();
                });
            });
        }
        T await_resume()
        {
            token.removeCallback(callback);
            if (!future.isFinished() || token.isCancelled())
                throw CancelledError();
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
