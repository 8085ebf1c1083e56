#include "core/gateway/Gateway.h"

#include "core/account/PelmarAPIError.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/gateway/SavedGateway.h"

namespace pelmar {

namespace {

const QString computerService = QStringLiteral("pelmar.v1.ComputerService");

// A "retry-after" in seconds: the whole text must be a number (no blanks, no
// date). Answers the back-off: the number capped at 900 s when it is above
// zero, else 60 s.
double blockSeconds(const std::optional<QString>& retryAfter)
{
    if (retryAfter && !retryAfter->isEmpty() && !retryAfter->front().isSpace() && !retryAfter->back().isSpace()) {
        bool ok = false;
        const double seconds = retryAfter->toDouble(&ok);
        if (ok && seconds > 0)
            return std::min(seconds, 900.0);
    }
    return 60;
}

QCoro::Task<GatewayConnection> failNow(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return GatewayConnection{};
}

} // namespace

std::shared_ptr<Gateway> Gateway::create(std::shared_ptr<AccountClient> api, std::shared_ptr<HTTPClient> http,
                                         std::shared_ptr<HTTPStreamOpener> streams,
                                         std::shared_ptr<SavedGatewayStore> saved, Clock& clock, Sleeper& sleeper)
{
    return std::shared_ptr<Gateway>(
        new Gateway(std::move(api), std::move(http), std::move(streams), std::move(saved), clock, sleeper));
}

Gateway::Gateway(std::shared_ptr<AccountClient> api, std::shared_ptr<HTTPClient> http,
                 std::shared_ptr<HTTPStreamOpener> streams, std::shared_ptr<SavedGatewayStore> saved, Clock& clock,
                 Sleeper& sleeper)
    : m_api(std::move(api)),
      m_http(std::move(http)),
      m_streams(std::move(streams)),
      m_saved(std::move(saved)),
      m_clock(clock),
      m_sleeper(sleeper)
{
}

bool Gateway::isBlocked() const
{
    return m_blocked && m_blocked->until > clockSeconds();
}

QCoro::Task<GatewayConnection> Gateway::resolveConnection(bool mayWake, CancelToken token)
{
    auto self = shared_from_this();
    token.throwIfCancelled();
    // QCoro moves from what `co_return` names, so members go out as copies.
    if (m_connection) {
        if (m_health.streamLive)
            co_return GatewayConnection(*m_connection);
        if (clockSeconds() - m_health.lastHealthyAt < 5)
            co_return GatewayConnection(*m_connection);
        const qint64 epoch = m_health.epoch;
        const GatewayConnection kept = *m_connection;
        const bool healthy = co_await checkHealth(kept, token);
        token.throwIfCancelled();
        if (healthy) {
            // A stream that ended while the check ran makes its verdict stale.
            if (m_health.epoch == epoch)
                m_health.lastHealthyAt = clockSeconds();
            m_rest.reset();
            co_return GatewayConnection(m_connection.value_or(kept));
        }
        // A failed check keeps the connection until a resolve replaces it.
    }

    if (!mayWake && !m_resolving) {
        co_await ensureAwake(true);
        token.throwIfCancelled();
    }

    if (m_stage == Stage::Launched) {
        std::optional<GatewayConnection> saved = co_await savedConnection();
        token.throwIfCancelled();
        // Another caller may have taken the record, or a resolve landed,
        // while it was read.
        if (saved && m_stage == Stage::Launched) {
            m_stage = Stage::RecordSpent;
            // The saved connection serves now; a fresh resolve runs behind it
            // and replaces it when it lands.
            m_connection = saved;
            m_health.lastHealthyAt = never;
            startResolving();
            co_return *saved;
        }
    }

    SharedTask<GatewayConnection> task = startResolving();
    co_return co_await task.result(token);
}

void Gateway::forgetConnection()
{
    m_connection.reset();
    if (m_stage == Stage::Launched)
        m_stage = Stage::RecordSpent;
    m_health.lastHealthyAt = never;
}

QCoro::Task<std::optional<GatewayConnection>> Gateway::savedConnection()
{
    auto self = shared_from_this();
    if (!m_saved)
        co_return std::nullopt;
    const std::optional<QString> scope = m_api->accountScope();
    if (!scope || m_deniedScopes.contains(*scope))
        co_return std::nullopt;
    std::optional<QByteArray> record;
    try {
        record = co_await m_saved->load();
    } catch (const Error& error) {
        RecentActivity::record(QStringLiteral("gateway: the saved connection could not be read: ") +
                                   error.description(),
                               m_clock.now());
        co_return std::nullopt;
    }
    // The account may have changed, or been refused, while the record was read.
    if (m_api->accountScope() != scope || m_deniedScopes.contains(*scope))
        co_return std::nullopt;
    co_return SavedGateway::decode(record, *scope, m_clock.now());
}

SharedTask<GatewayConnection> Gateway::startResolving()
{
    if (m_resolving)
        return *m_resolving;
    if (m_blocked && m_blocked->until > clockSeconds())
        return SharedTask<GatewayConnection>(failNow(m_blocked->error));
    SharedTask<GatewayConnection> task(resolveTask(m_api->accountScope()));
    // A resolve that finished at once has already cleared `resolving`.
    if (!task.isFinished())
        m_resolving = task;
    return task;
}

QCoro::Task<GatewayConnection> Gateway::resolveTask(std::optional<QString> scope)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        JSON answer = co_await m_api->callComputerService(QStringLiteral("EnsureTarnBox"), JSON::Object{},
                                                          computerService);
        GatewayConnection connection = GatewayConnection::fromJSON(answer);
        adoptConnection(connection, scope);
        co_return connection;
    } catch (...) {
        failure = std::current_exception();
    }
    noteResolveFailure(failure, scope);
    std::rethrow_exception(failure);
}

void Gateway::adoptConnection(const GatewayConnection& connection, const std::optional<QString>& scope)
{
    m_resolving.reset();
    m_blocked.reset();
    m_rest.reset();
    // An answer for an account that is no longer signed in is neither kept
    // nor saved.
    if (scope != m_api->accountScope())
        return;
    m_stage = Stage::Resolved;
    m_connection = connection;
    m_serverLetsSleep = connection.letsSleep;
    m_health.lastHealthyAt = never;
    if (scope) {
        m_deniedScopes.remove(*scope);
        if (m_saved)
            m_saved->save(SavedGateway::encode(connection, *scope, m_clock.now()));
    }
}

void Gateway::noteResolveFailure(const std::exception_ptr& error, const std::optional<QString>& scope)
{
    m_resolving.reset();
    std::optional<QString> hint;
    int status = 0;
    try {
        std::rethrow_exception(error);
    } catch (const PelmarAPIError& apiError) {
        hint = apiError.header(u"x-automation-failure-hint");
        status = apiError.status();
        if (hint == QLatin1String("TARN_BOX_BLOCKED")) {
            m_blocked = Block{error, clockSeconds() + blockSeconds(apiError.header(u"retry-after"))};
            return;
        }
    } catch (...) {
        return;
    }
    if (hint) {
        if (*hint != QLatin1String("CLOUD_AGENT_STORAGE_DISABLED"))
            return;
    } else if (status != 401 && status != 403) {
        return;
    }
    // The service refused this account a computer: its saved record goes.
    if (scope && scope == m_api->accountScope()) {
        m_deniedScopes.insert(*scope);
        if (m_saved)
            m_saved->save(std::nullopt);
    }
}

} // namespace pelmar
