#pragma once

#include "core/base/CancelToken.h"
#include "core/base/Channel.h"
#include "core/gateway/GatewayEvent.h"

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// The reading end of a gateway event stream. The stream runs until this
// handle is destroyed or `cancel` is called; events queue without limit.
class GatewayEventStream {
public:
    GatewayEventStream(Channel<GatewayEvent> channel, CancelToken token)
        : m_channel(std::move(channel)), m_token(std::move(token))
    {
    }
    ~GatewayEventStream() { m_token.cancel(); }
    GatewayEventStream(GatewayEventStream&&) = default;
    GatewayEventStream& operator=(GatewayEventStream&&) = default;

    // The next event; none once the stream has ended. Throws `CancelledError`
    // when `token` is cancelled first.
    QCoro::Task<std::optional<GatewayEvent>> next(CancelToken token = {}) const { return m_channel.receive(token); }
    std::optional<GatewayEvent> tryNext() const { return m_channel.tryReceive(); }
    void cancel() const { m_token.cancel(); }

private:
    Channel<GatewayEvent> m_channel;
    CancelToken m_token;
};

} // namespace pelmar
