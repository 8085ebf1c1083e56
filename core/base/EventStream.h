#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Channel.h"

#include <optional>
#include <utility>

#include <qcorotask.h>

namespace pelmar {

// The reading end of a running stream of events: the channel its producer
// fills and the token that stops the producer. The handle owns the running
// work: destroying it, calling `cancel`, or assigning another stream over it
// stops the producer; a moved-from handle is an ended stream that owns
// nothing. Events queue without limit.
template <typename T>
class EventStream {
public:
    EventStream(Channel<T> channel, CancelToken token) : m_channel(std::move(channel)), m_token(std::move(token)) {}
    ~EventStream() { m_token.cancel(); }

    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    EventStream(EventStream&& other) noexcept
        : m_channel(std::exchange(other.m_channel, ended())), m_token(std::exchange(other.m_token, CancelToken()))
    {
    }
    EventStream& operator=(EventStream&& other) noexcept
    {
        if (this != &other) {
            m_token.cancel();
            m_channel = std::exchange(other.m_channel, ended());
            m_token = std::exchange(other.m_token, CancelToken());
        }
        return *this;
    }

    // The next event; none once the stream has ended. Throws `CancelledError`
    // when `token` is cancelled first.
    QCoro::Task<std::optional<T>> next(CancelToken token = {}) const { return m_channel.receive(token); }
    std::optional<T> tryNext() const { return m_channel.tryReceive(); }
    void cancel() const { m_token.cancel(); }

private:
    static Channel<T> ended()
    {
        Channel<T> channel;
        channel.close();
        return channel;
    }

    Channel<T> m_channel;
    CancelToken m_token;
};

} // namespace pelmar
