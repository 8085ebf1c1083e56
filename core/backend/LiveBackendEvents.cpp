#include "core/backend/LiveBackend.h"

#include "core/computer/MigrationRelay.h"

#include <QObject>

namespace pelmar {

namespace {

// Reads the gateway's events and passes on what each decodes to, in order.
// Cancelling `token` stops it; it then drops the gateway stream, which ends
// the gateway's reader, and the receiver of the gateway's reports, which
// silences them. When the gateway stream ends by itself, it finishes the
// backend stream.
QCoro::Task<> pump(GatewayEventStream source, std::unique_ptr<QObject> receiver, Channel<BackendEvent> out,
                   CancelToken token)
{
    for (;;) {
        std::optional<GatewayEvent> event;
        try {
            auto next = source.next(token);
            event = co_await std::move(next);
        } catch (const CancelledError&) {
            co_return;
        }
        if (!event)
            break;
        for (BackendEvent& decoded : BackendEvent::decode(*event))
            out.send(std::move(decoded));
    }
    token.cancel();
}

} // namespace

BackendEventStream LiveBackend::events()
{
    Channel<BackendEvent> out;
    CancelToken token;

    // The gateway's reports reach this stream for as long as its pump runs.
    auto receiver = std::make_unique<QObject>();
    GatewayEventStream source =
        m_gateway->events(receiver.get(), [out](bool asleep) { out.send(BackendEvent::ComputerAsleep{asleep}); },
                          [out](bool live) { out.send(BackendEvent::Connection{live}); });
    pump(std::move(source), std::move(receiver), out, token);

    std::function<void()> removeListener;
    std::weak_ptr<MigrationRelay> relay = m_migrations;
    if (m_migrations) {
        removeListener =
            m_migrations->addListener([out](const MigrationEvent& event) { out.send(BackendEvent::Migration{event}); });
        m_migrations->start();
    }

    // Runs once, when the reader cancels or drops the stream or the gateway
    // stream ends. The relay belongs to the backend, not to this stream:
    // ending any stream stops it for every listener until the next stream
    // starts it again.
    token.onCancel([out, removeListener, relay] {
        out.close();
        if (removeListener)
            removeListener();
        if (auto migrations = relay.lock())
            migrations->stop();
    });
    return BackendEventStream(out, token);
}

} // namespace pelmar
