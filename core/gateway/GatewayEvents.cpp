#include "core/base/ThreadContext.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/gateway/EventStreamParser.h"
#include "core/gateway/Gateway.h"

#include <algorithm>

namespace pelmar {

namespace {

// The pause before reconnect attempt `attempt` (1 for the first): 1, 2, 4
// and 8 s, then 10 s however long the outage lasts.
std::chrono::seconds reconnectDelay(int attempt)
{
    const int exponent = std::clamp(attempt, 1, 5) - 1;
    return std::chrono::seconds(std::min(1 << exponent, 10));
}

} // namespace

GatewayEventStream Gateway::events(QObject* receiver, std::function<void(bool)> onAsleep,
                                   std::function<void(bool)> onLive)
{
    Channel<GatewayEvent> channel;
    CancelToken token;
    runEvents(channel, token, receiver, std::move(onAsleep), std::move(onLive));
    return GatewayEventStream(channel, token);
}

// One reader's loop: connect, read events until the stream ends, then
// reconnect after 1, 2, 4, 8 and from then on 10 s, or, while the computer
// rests, wait for it to wake and reconnect at once. No failure ends it; only
// the reader going away does. Failures go to the activity log, each once
// until the stream opens again, so a long outage does not fill it.
QCoro::Task<> Gateway::runEvents(Channel<GatewayEvent> channel, CancelToken token, QPointer<QObject> receiver,
                                 std::function<void(bool)> onAsleep, std::function<void(bool)> onLive)
{
    auto self = shared_from_this();
    auto asleep = [&](bool value) {
        if (onAsleep)
            callFor(receiver, [onAsleep, value] { onAsleep(value); });
    };
    auto live = [&](bool value) {
        if (onLive)
            callFor(receiver, [onLive, value] { onLive(value); });
    };
    QString lastLogged;
    auto log = [&](const QString& what) {
        if (what == lastLogged)
            return;
        lastLogged = what;
        RecentActivity::record(QStringLiteral("gateway events: ") + what, m_clock.now());
    };

    if (token.isCancelled()) {
        channel.close();
        co_return;
    }
    co_await runLaunchCheck();

    int attempts = 0;
    for (;;) {
        if (token.isCancelled())
            break;
        if (m_rest) {
            const bool allowed = co_await sleepAllowed();
            if (allowed && m_rest) {
                asleep(true);
                co_await pollWhileResting(token);
                attempts = 0;
                if (token.isCancelled())
                    break;
            }
        }

        int next = attempts + 1;
        std::unique_ptr<HTTPStream> stream;
        try {
            const GatewayConnection connection = co_await resolveConnection(true, token);
            if (!token.isCancelled() && m_streams)
                stream = co_await m_streams->open(connection.eventsRequest(), token);
        } catch (...) {
            stream.reset();
            if (!token.isCancelled())
                log(describeFailure(std::current_exception()).value_or(QStringLiteral("an unknown failure")));
        }
        if (token.isCancelled())
            break;
        if (stream && !stream->isSuccess())
            log(QStringLiteral("answered %1").arg(stream->status()));

        if (stream && stream->isSuccess()) {
            lastLogged.clear();
            m_health.streamLive = true;
            m_rest.reset();
            live(true);
            EventStreamParser parser;
            try {
                for (;;) {
                    std::optional<QByteArray> chunk = co_await stream->read(token);
                    if (!chunk)
                        break;
                    for (GatewayEvent& event : parser.feed(*chunk))
                        channel.send(std::move(event));
                    // An endless line: drop this connection and start afresh.
                    if (parser.overflowed()) {
                        log(QStringLiteral("a line longer than the stream allows"));
                        break;
                    }
                }
            } catch (...) {
                if (!token.isCancelled())
                    log(describeFailure(std::current_exception()).value_or(QStringLiteral("an unknown failure")));
            }
            stream.reset();
            m_health.streamLive = false;
            ++m_health.epoch;
            m_health.lastHealthyAt = never;
            if (token.isCancelled())
                break;
            next = 1;
        }
        stream.reset();
        live(false);

        // Reconnect.
        co_await runLaunchCheck();
        bool wait = false;
        const bool mayRest = co_await sleepAllowed();
        if (mayRest) {
            wait = m_rest.has_value();
            if (!wait) {
                const RunState probe = co_await getTarnBoxRunState();
                if (probe.answered()) {
                    const bool allowed = co_await sleepAllowed();
                    if (allowed && probe.rest()) {
                        m_rest = probe.rest();
                        wait = true;
                    } else {
                        asleep(false);
                    }
                }
            }
        }
        if (wait) {
            asleep(true);
            co_await pollWhileResting(token);
            attempts = 0;
            continue;
        }
        try {
            co_await m_sleeper.sleep(reconnectDelay(next), token);
        } catch (...) {
            break;
        }
        attempts = std::min(next, 5); // the delay stops growing there
    }
    channel.close();
}

} // namespace pelmar
