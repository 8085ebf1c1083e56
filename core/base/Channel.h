#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Error.h"
#include "core/base/ThreadContext.h"

#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// An unbounded, closable stream of values between producers and readers.
// `send` never waits; `receive` waits for the next value and answers none
// once the channel is closed and drained. Values sent before `close` are
// still delivered. Each value goes to one reader; readers waiting together
// are served in the order they began to wait. Producers may be on any
// thread; a reader is woken on its own thread.
template <typename T>
class Channel {
public:
    Channel() : d(std::make_shared<State>()) {}
    // Copies share the stream; there are no moves, so no channel is ever empty.
    Channel(const Channel&) = default;
    Channel& operator=(const Channel&) = default;

    // Queues a value; false when the channel is already closed.
    bool send(T value) const
    {
        std::shared_ptr<Waiter> waiter;
        {
            std::lock_guard lock(d->mutex);
            if (d->closed)
                return false;
            d->queue.push_back(std::move(value));
            if (!d->waiters.empty()) {
                waiter = std::move(d->waiters.front());
                d->waiters.pop_front();
            }
        }
        wake(waiter);
        return true;
    }

    // Ends the stream. Readers drain what was queued, then get none.
    void close() const
    {
        std::deque<std::shared_ptr<Waiter>> waiters;
        {
            std::lock_guard lock(d->mutex);
            d->closed = true;
            waiters.swap(d->waiters);
        }
        for (const auto& waiter : waiters)
            wake(waiter);
    }

    bool isClosed() const
    {
        std::lock_guard lock(d->mutex);
        return d->closed;
    }

    // The next value without waiting, if one is queued.
    std::optional<T> tryReceive() const
    {
        std::lock_guard lock(d->mutex);
        if (d->queue.empty())
            return std::nullopt;
        T value = std::move(d->queue.front());
        d->queue.pop_front();
        return value;
    }

    // Waits for the next value; none when the channel is closed and empty.
    // Throws `CancelledError` when `token` is cancelled first.
    QCoro::Task<std::optional<T>> receive(CancelToken token = {}) const
    {
        auto state = d;
        for (;;) {
            token.throwIfCancelled();
            if (auto value = tryReceive())
                co_return value;
            if (isClosed()) {
                // A value may have raced in just before the close.
                co_return tryReceive();
            }
            // A named awaiter: g++ 12 may destroy a braced temporary in a
            // co_await expression twice.
            Await awaiter{state, token};
            co_await awaiter;
            if (token.isCancelled()) {
                // A value this reader was woken for goes to the next one.
                passOn(state);
                throw CancelledError();
            }
        }
    }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QPointer<QObject> context;
        bool done = false;
    };

    struct State {
        std::mutex mutex;
        std::deque<T> queue;
        bool closed = false;
        std::deque<std::shared_ptr<Waiter>> waiters; // in the order they began to wait
    };

    static void wake(const std::shared_ptr<Waiter>& waiter)
    {
        if (!waiter)
            return;
        std::weak_ptr<Waiter> weak = waiter;
        postTo(waiter->context, [weak] {
            if (auto w = weak.lock(); w && !w->done) {
                w->done = true;
                w->handle.resume();
            }
        });
    }

    static void passOn(const std::shared_ptr<State>& state)
    {
        std::shared_ptr<Waiter> waiter;
        {
            std::lock_guard lock(state->mutex);
            if (state->queue.empty() || state->waiters.empty())
                return;
            waiter = std::move(state->waiters.front());
            state->waiters.pop_front();
        }
        wake(waiter);
    }

    // Suspends until a value, the close or the token arrives.
    struct Await {
        std::shared_ptr<State> state;
        CancelToken token;
        std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
        CancelToken::CallbackId callback = 0;

        ~Await() { token.removeCallback(callback); }

        bool await_ready() const
        {
            std::lock_guard lock(state->mutex);
            return !state->queue.empty() || state->closed;
        }

        bool await_suspend(std::coroutine_handle<> handle)
        {
            waiter->handle = handle;
            waiter->context = currentThreadContext();
            {
                std::lock_guard lock(state->mutex);
                if (!state->queue.empty() || state->closed)
                    return false;
                state->waiters.push_back(waiter);
            }
            std::weak_ptr<State> weakState = state;
            std::shared_ptr<Waiter> w = waiter;
            callback = token.onCancel([weakState, w] {
                if (auto s = weakState.lock()) {
                    std::lock_guard lock(s->mutex);
                    std::erase(s->waiters, w);
                }
                wake(w);
            });
            return true;
        }

        void await_resume() { waiter->done = true; }
    };

    std::shared_ptr<State> d;
};

} // namespace pelmar
