#include "core/gateway/EventStreamParser.h"
#include "core/gateway/Gateway.h"

#include <algorithm>

namespace pelmar {

GatewayEventStream Gateway::events(std::function<void(bool)> onAsleep, std::function<void(bool)> onLive)
{
    Channel<GatewayEvent> channel;
    CancelToken token;
    runEvents(channel, token, std::move(onAsleep), std::move(onLive));
    return GatewayEventStream(channel, token);
}

// One reader's loop: connect, read events until the stream ends, then
// reconnect after 1, 2, 4, 8 and from then on 10 s, or, while the computer
// rests, wait for it to wake and reconnect at once. No failure ends it; only
// the reader going away does.
QCoro::Task<> Gateway::runEvents(Channel<GatewayEvent> channel, CancelToken token,
                                 std::function<void(bool)> onAsleep, std::function<void(bool)> onLive)
{
    auto self = shared_from_this();
    auto asleep = [&](bool value) {
        if (onAsleep)
            onAsleep(value);
    };
    auto live = [&](bool value) {
        if (onLive)
            onLive(value);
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
        if (sleepAllowed() && m_rest) {
            asleep(true);
            co_await pollWhileResting(token);
            attempts = 0;
            if (token.isCancelled())
                break;
        }

        int next = attempts + 1;
        std::unique_ptr<HTTPStream> stream;
        try {
            const GatewayConnection connection = co_await resolveConnection(true);
            if (!token.isCancelled() && m_streams)
                stream = co_await m_streams->open(connection.eventsRequest(), token);
        } catch (...) {
            stream.reset();
        }
        if (token.isCancelled())
            break;

        if (stream && stream->isSuccess()) {
            m_streamLive = true;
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
                    if (parser.overflowed())
                        break;
                }
            } catch (...) {
            }
            stream.reset();
            m_streamLive = false;
            ++m_healthEpoch;
            m_lastHealthyAt = never;
            if (token.isCancelled())
                break;
            next = 1;
        }
        stream.reset();
        live(false);

        // Reconnect.
        co_await runLaunchCheck();
        if (sleepAllowed()) {
            bool wait = m_rest.has_value();
            if (!wait) {
                const RunState probe = co_await getTarnBoxRunState();
                if (probe) {
                    if (sleepAllowed() && *probe) {
                        m_rest = *probe;
                        wait = true;
                    } else {
                        asleep(false);
                    }
                }
            }
            if (wait) {
                asleep(true);
                co_await pollWhileResting(token);
                attempts = 0;
                continue;
            }
        }
        const auto delay = std::chrono::seconds(std::min(1 << (std::max(next, 1) - 1), 10));
        try {
            co_await m_sleeper.sleep(delay, token);
        } catch (...) {
            break;
        }
        attempts = next;
    }
    channel.close();
}

} // namespace pelmar
