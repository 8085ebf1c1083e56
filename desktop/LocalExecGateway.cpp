/*
 * Lets code on one thread call a gateway that lives on another. Each call is posted to the
 * gateway's thread, started there, and its result or exception travels back through a promise
 * whose future the caller awaits. The gateway is held weakly between calls, so a call that finds
 * it gone fails with an error instead.
 */
#include "desktop/LocalExecGateway.h"

#include "core/base/SharedTask.h"
#include "core/base/ThreadContext.h"
#include "core/gateway/Gateway.h"
#include "core/gateway/GatewayError.h"

#include <QPointer>
#include <QPromise>

#include <functional>

namespace pelmar {

LocalExecGateway::~LocalExecGateway() = default;

namespace {

GatewayError gatewayGone()
{
    return GatewayError(QStringLiteral("The computer's gateway is not available."), false);
}

// Carries a task's outcome into the promise. `keep` lives in the coroutine's frame, so the gateway
// can't be destroyed while its task is suspended.
template <typename T>
QCoro::Task<> settle(std::shared_ptr<Gateway> keep, QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            promise->addResult(co_await std::move(task));
        }
    } catch (...) {
        // Caught here because nobody awaits this coroutine; the exception reaches the caller
        // through the future.
        promise->setException(std::current_exception());
    }
    // Reached after a result and after an exception alike; without it the caller's wait would not
    // end.
    promise->finish();
}

class PostingGateway final : public LocalExecGateway {
public:
    PostingGateway(std::weak_ptr<Gateway> gateway, QObject* thread) : m_gateway(std::move(gateway)), m_thread(thread) {}

    QCoro::Task<GatewayConnection> resolveConnection(CancelToken token) override
    {
        return call<GatewayConnection>(
            [token](Gateway& gateway) { return gateway.resolveConnection(true, token); }, token);
    }

    QCoro::Task<bool> waitForWake(bool reprobe, CancelToken token) override
    {
        // The callback drops its argument: the caller gets the final answer only, no progress.
        return call<bool>([reprobe, token](Gateway& gateway) {
            return gateway.waitForWake(nullptr, [](bool) {}, reprobe, token);
        }, token);
    }

    QCoro::Task<> forgetConnection() override
    {
        // The call returns no task, so an already finished one stands in to fit `call`. With an
        // empty token this wait can't be cancelled by the caller.
        return call<void>([](Gateway& gateway) -> QCoro::Task<> {
            gateway.forgetConnection();
            return ready();
        }, {});
    }

private:
    static QCoro::Task<> ready() { co_return; }

    // Runs `make` on the gateway's thread and awaits its result here.
    // Cancelling `token` ends this wait at once; the call itself is given
    // the same token.
    template <typename T>
    QCoro::Task<T> call(std::function<QCoro::Task<T>(Gateway&)> make, CancelToken token)
    {
        // Shared with the posted call, which can still settle it after a cancelled wait has gone.
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        QPointer<QObject> thread = m_thread;
        // Settled at once, so this failure too is thrown from the await below.
        if (!thread) {
            promise->setException(std::make_exception_ptr(gatewayGone()));
            promise->finish();
        } else {
            postTo(thread, [gateway = m_gateway, make, promise] {
                // Locked only when the posted call runs: one still queued doesn't keep the gateway
                // alive.
                auto alive = gateway.lock();
                if (!alive) {
                    promise->setException(std::make_exception_ptr(gatewayGone()));
                    promise->finish();
                    return;
                }
                settle<T>(alive, make(*alive), promise);
            });
        }
        typename SharedTask<T>::Awaiter awaiter{future, token};
        if constexpr (std::is_void_v<T>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }

    std::weak_ptr<Gateway> m_gateway;
    QPointer<QObject> m_thread;
};

} // namespace

std::shared_ptr<LocalExecGateway> LocalExecGateway::posting(std::weak_ptr<Gateway> gateway, QObject* gatewayThread)
{
    return std::make_shared<PostingGateway>(std::move(gateway), gatewayThread);
}

} // namespace pelmar
