#pragma once

#include "core/account/AccountClient.h"
#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/SharedTask.h"
#include "core/gateway/GatewayConnection.h"
#include "core/gateway/GatewayEventStream.h"
#include "core/wire/HTTPClient.h"
#include "core/wire/HTTPStream.h"
#include "core/gateway/SavedGatewayStore.h"

#include <QSet>

#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace pelmar {

// The one way to the gateway of the account's cloud computer. It keeps the
// current connection, starts from the saved one after a launch, resolves a new
// one through the computer service when it has none (one resolve shared by
// every waiting caller), backs off while the service asks it to, forgets the
// connection after network failures, and sends calls with one retry. It also
// tracks whether the computer rests and runs the event stream.
//
// Confined to the thread that creates it. Made through `create`: its running
// work keeps it alive, so the clock and sleeper it is given must outlive that
// work (the application passes the process-wide ones).
class Gateway : public std::enable_shared_from_this<Gateway> {
public:
    enum class Rest { Asleep, Absent };
    // A run-state probe: none when the probe failed; otherwise the rest
    // state, none meaning the computer runs.
    using RunState = std::optional<std::optional<Rest>>;

    static std::shared_ptr<Gateway> create(std::shared_ptr<AccountClient> api, std::shared_ptr<HTTPClient> http,
                                           std::shared_ptr<HTTPStreamOpener> streams,
                                           std::shared_ptr<SavedGatewayStore> saved, Clock& clock,
                                           Sleeper& sleeper);

    // The connection to use now.
    QCoro::Task<GatewayConnection> resolveConnection(bool mayWake);
    void forgetConnection();
    // The saved record's connection for the current account, if it is valid.
    std::optional<GatewayConnection> savedConnection() const;
    SharedTask<GatewayConnection> startResolving();
    void adoptConnection(const GatewayConnection& connection, const std::optional<QString>& scope);
    void noteResolveFailure(const std::exception_ptr& error, const std::optional<QString>& scope);

    // Wake and rest.
    bool sleepAllowed() const;
    QCoro::Task<> runLaunchCheck();
    QCoro::Task<RunState> getTarnBoxRunState();
    QCoro::Task<std::optional<Rest>> currentRest();
    void clearRest() { m_rest.reset(); }
    // Throws `GatewayError::asleep()` when the computer is known to rest.
    QCoro::Task<> ensureAwake(bool reprobe);
    // Waits while the computer rests; true when it had to wait.
    QCoro::Task<bool> waitForWake(std::function<void(bool)> onWait, bool reprobe, CancelToken token = {});
    // A call that never wakes the computer and waits while it sleeps.
    QCoro::Task<JSON> callWhenAwake(QString method, JSON params, CancelToken token = {});
    QCoro::Task<bool> checkHealth(GatewayConnection connection);

    // Calls.
    QCoro::Task<JSON> callRPC(QString method, JSON params, bool mayWake);
    QCoro::Task<JSON> postRPC(QString method, JSON params, bool mayWake);
    static bool isTransient(const std::exception_ptr& error);

    // The event stream; runs until the returned handle goes.
    GatewayEventStream events(std::function<void(bool)> onAsleep, std::function<void(bool)> onLive);

    // State, for the backend and for tests.
    const std::optional<GatewayConnection>& connection() const { return m_connection; }
    std::optional<Rest> rest() const { return m_rest; }
    bool streamLive() const { return m_streamLive; }
    bool isBlocked() const;
    const QSet<QString>& deniedScopes() const { return m_deniedScopes; }

private:
    Gateway(std::shared_ptr<AccountClient> api, std::shared_ptr<HTTPClient> http,
            std::shared_ptr<HTTPStreamOpener> streams, std::shared_ptr<SavedGatewayStore> saved, Clock& clock,
            Sleeper& sleeper);

    static constexpr double never = -std::numeric_limits<double>::infinity();
    double clockSeconds() const { return double(m_clock.uptimeNs()) / 1e9; }

    QCoro::Task<GatewayConnection> resolveTask(std::optional<QString> scope);
    QCoro::Task<> launchCheck();
    // Pauses in 1 s steps while `rest` is set, probing after every 15th;
    // ends when the computer runs, sleep is no longer allowed or `token` is
    // cancelled.
    QCoro::Task<> pollWhileResting(CancelToken token);
    QCoro::Task<> runEvents(Channel<GatewayEvent> channel, CancelToken token, std::function<void(bool)> onAsleep,
                            std::function<void(bool)> onLive);

    std::shared_ptr<AccountClient> m_api;
    std::shared_ptr<HTTPClient> m_http;
    std::shared_ptr<HTTPStreamOpener> m_streams;
    std::shared_ptr<SavedGatewayStore> m_saved;
    Clock& m_clock;
    Sleeper& m_sleeper;

    std::optional<GatewayConnection> m_connection;
    std::optional<SharedTask<GatewayConnection>> m_resolving;
    double m_lastHealthyAt = never;
    qint64 m_healthEpoch = 0;
    bool m_streamLive = false;
    bool m_hasLiveConnection = false;
    bool m_keptUsed = false;
    QSet<QString> m_deniedScopes;
    struct Block {
        std::exception_ptr error;
        double until;
    };
    std::optional<Block> m_blocked;
    std::optional<Rest> m_rest;
    std::optional<bool> m_serverLetsSleep;
    std::optional<SharedTask<void>> m_launchCheck;
};

} // namespace pelmar
