#include "core/gateway/Gateway.h"
#include "core/gateway/GatewayError.h"
#include "core/base/ThreadContext.h"
#include "core/gateway/SavedGateway.h"
#include "core/wire/JSONRead.h"

#include <cmath>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

constexpr int pollsBetweenProbes = 15;

// The computer service's run state: 2 or "…_HIBERNATED" asleep, 1 or
// "…_ABSENT" absent, anything else running.
std::optional<Gateway::Rest> restOf(const JSON* state)
{
    if (!state)
        return std::nullopt;
    if (std::optional<double> number = state->numberValue()) {
        if (!std::isfinite(*number) || *number < -9.2e18 || *number > 9.2e18)
            return std::nullopt;
        const long long value = std::llround(*number);
        if (value == 2)
            return Gateway::Rest::Asleep;
        if (value == 1)
            return Gateway::Rest::Absent;
        return std::nullopt;
    }
    if (const QString* text = state->stringPtr()) {
        if (*text == QLatin1String("TARN_BOX_RUN_STATE_HIBERNATED"))
            return Gateway::Rest::Asleep;
        if (*text == QLatin1String("TARN_BOX_RUN_STATE_ABSENT"))
            return Gateway::Rest::Absent;
    }
    return std::nullopt;
}

JSON runStateBody()
{
    return JSON::object({{QStringLiteral("fromRecord"), true}});
}

void tell(const QPointer<QObject>& receiver, const std::function<void(bool)>& fn, bool value)
{
    if (fn)
        callFor(receiver, [fn, value] { fn(value); });
}

} // namespace

QCoro::Task<bool> Gateway::sleepAllowed()
{
    auto self = shared_from_this();
    if (m_serverLetsSleep)
        co_return *m_serverLetsSleep;
    const std::optional<GatewayConnection> saved = co_await savedConnection();
    // The service may have spoken while the record was read.
    if (m_serverLetsSleep)
        co_return *m_serverLetsSleep;
    co_return saved && saved->letsSleep;
}

QCoro::Task<> Gateway::runLaunchCheck()
{
    auto self = shared_from_this();
    if (!m_launchCheck)
        m_launchCheck = SharedTask<void>(launchCheck());
    SharedTask<void> check = *m_launchCheck;
    co_await check;
}

QCoro::Task<> Gateway::launchCheck()
{
    auto self = shared_from_this();
    if (m_stage == Stage::Resolved)
        co_return;
    // A saved connection that says the computer never sleeps needs no probe.
    const std::optional<GatewayConnection> saved = co_await savedConnection();
    if (saved && !saved->letsSleep)
        co_return;
    const RunState probe = co_await getTarnBoxRunState();
    if (!probe.answered())
        co_return;
    const bool allowed = co_await sleepAllowed();
    if (allowed && m_stage != Stage::Resolved)
        m_rest = probe.rest();
}

QCoro::Task<Gateway::RunState> Gateway::getTarnBoxRunState()
{
    auto self = shared_from_this();
    JSON answer;
    JSON body = runStateBody();
    try {
        answer = co_await m_api->callComputerService(QStringLiteral("GetTarnBoxRunState"), std::move(body),
                                                     QStringLiteral("pelmar.v1.ComputerService"));
    } catch (...) {
        co_return RunState::failed();
    }
    const std::optional<Rest> rest = restOf(answer.find(u"state"));
    if (const JSON* letsSleep = answer.find(u"letsSleep"); letsSleep && letsSleep->boolValue())
        m_serverLetsSleep = *letsSleep->boolValue();
    co_return RunState::of(rest);
}

QCoro::Task<std::optional<Gateway::Rest>> Gateway::currentRest()
{
    auto self = shared_from_this();
    co_await runLaunchCheck();
    const bool allowed = co_await sleepAllowed();
    co_return allowed ? m_rest : std::nullopt;
}

QCoro::Task<> Gateway::ensureAwake(bool reprobe)
{
    auto self = shared_from_this();
    co_await runLaunchCheck();
    const bool allowed = co_await sleepAllowed();
    if (!allowed)
        co_return;
    if (m_rest)
        throw GatewayError::asleep();
    if (!reprobe)
        co_return;
    const RunState probe = co_await getTarnBoxRunState();
    if (probe.answered()) {
        const bool stillAllowed = co_await sleepAllowed();
        if (stillAllowed)
            m_rest = probe.rest();
    }
    if (m_rest)
        throw GatewayError::asleep();
}

QCoro::Task<> Gateway::pollWhileResting(CancelToken token)
{
    auto self = shared_from_this();
    int polls = 0;
    while (m_rest && !token.isCancelled()) {
        bool cancelled = false;
        try {
            co_await m_sleeper.sleep(1s, token);
        } catch (const CancelledError&) {
            cancelled = true;
        }
        if (cancelled || !m_rest)
            co_return;
        if (++polls < pollsBetweenProbes)
            continue;
        polls = 0;
        const RunState probe = co_await getTarnBoxRunState();
        if (!probe.answered())
            continue;
        const bool allowed = co_await sleepAllowed();
        if (allowed) {
            m_rest = probe.rest();
        } else {
            m_rest.reset();
        }
    }
}

QCoro::Task<bool> Gateway::waitForWake(QObject* receiver, std::function<void(bool)> onWait, bool reprobe,
                                       CancelToken token)
{
    auto self = shared_from_this();
    const QPointer<QObject> guard(receiver);
    co_await runLaunchCheck();
    const bool allowed = co_await sleepAllowed();
    if (!allowed)
        co_return false;
    if (!m_rest) {
        if (!reprobe)
            co_return false;
        const RunState probe = co_await getTarnBoxRunState();
        if (!probe.answered())
            co_return false;
        const bool stillAllowed = co_await sleepAllowed();
        if (stillAllowed && probe.rest()) {
            m_rest = probe.rest();
        } else {
            tell(guard, onWait, false);
            co_return false;
        }
    }
    tell(guard, onWait, true);
    co_await pollWhileResting(token);
    co_return true;
}

QCoro::Task<JSON> Gateway::callWhenAwake(QString method, JSON params, CancelToken token)
{
    auto self = shared_from_this();
    for (;;) {
        std::exception_ptr failure;
        try {
            co_return co_await callRPC(method, params, false, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!GatewayError::isAsleep(failure))
            std::rethrow_exception(failure);
        // Something else wakes the computer (the user, the event stream, a
        // probe); this only waits for `rest` to clear.
        for (;;) {
            const bool allowed = co_await sleepAllowed();
            if (!allowed || !m_rest)
                break;
            token.throwIfCancelled();
            co_await m_sleeper.sleep(1s, token);
        }
        token.throwIfCancelled();
    }
}

QCoro::Task<bool> Gateway::checkHealth(GatewayConnection connection, CancelToken token)
{
    auto self = shared_from_this();
    HTTPAnswer answer;
    try {
        answer = co_await m_http->send(connection.healthRequest(), token);
    } catch (...) {
        co_return false;
    }
    if (!answer.isSuccess())
        co_return false;
    const std::optional<JSON> body = JSON::tryParse(answer.body);
    co_return body && JSONRead::flag(*body, u"ok");
}

} // namespace pelmar
