#include "core/backend/LiveBackend.h"

#include "core/account/AccountClient.h"
#include "core/account/PelmarAPIError.h"
#include "core/common/L10n.h"
#include "core/computer/ComputerRecreate.h"
#include "core/computer/MigrationRelay.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

PelmarAPIError signedOut()
{
    return PelmarAPIError(L10n::string("Sign in to Pelmar first."), 401);
}

} // namespace

QCoro::Task<JSON> LiveBackend::callAPI(QString path, std::optional<QString> method, std::optional<JSON> body)
{
    auto api = m_api;
    if (!api)
        throw signedOut();
    auto task = api->callJSON(std::move(path), std::move(method), std::move(body), std::nullopt);
    co_return co_await std::move(task);
}

QCoro::Task<QString> LiveBackend::transcribeAudio(QByteArray audio, QString mimeType)
{
    auto api = m_api;
    if (!api)
        throw signedOut();
    auto task = api->transcribeAudio(std::move(audio), std::move(mimeType));
    co_return co_await std::move(task);
}

QCoro::Task<JSON> LiveBackend::callDashboard(QString method, JSON params)
{
    auto api = m_api;
    if (!api)
        throw PelmarAPIError(L10n::string("Sign in to Pelmar to continue"), 401);
    auto task =
        api->callComputerService(std::move(method), std::move(params), QStringLiteral("pelmar.v1.DashboardService"));
    co_return co_await std::move(task);
}

QCoro::Task<RecreateAnswer> LiveBackend::recreateTarnBox(bool force)
{
    auto api = m_api;
    auto gateway = m_gateway;
    auto migrations = m_migrations;
    auto task = ComputerRecreate::update(api.get(), force);
    const RecreateAnswer answer = co_await std::move(task);
    co_return trackRecreate(answer, *gateway, migrations);
}

QCoro::Task<RecreateAnswer> LiveBackend::forceRecreateTarnBox()
{
    auto api = m_api;
    auto gateway = m_gateway;
    auto migrations = m_migrations;
    auto task = ComputerRecreate::reset(api.get());
    const RecreateAnswer answer = co_await std::move(task);
    co_return trackRecreate(answer, *gateway, migrations);
}

RecreateAnswer LiveBackend::trackRecreate(const RecreateAnswer& answer, Gateway& gateway,
                                          const std::shared_ptr<MigrationRelay>& migrations)
{
    if (answer.kind == RecreateAnswer::Kind::Rejected)
        return answer;
    if (migrations)
        ComputerRecreate::expectAfter(*migrations, answer);
    gateway.forgetConnection();
    return answer;
}

QCoro::Task<ScreenState> LiveBackend::ensureZezidudBox(QString agentId)
{
    auto gateway = m_gateway;
    auto call = gateway->callRPC(QStringLiteral("ensureZezidudBox"), JSON::object({{"id", agentId}}), true);
    const JSON answer = co_await std::move(call);
    ScreenState screen;
    if (const QString* state = JSONRead::string(answer, u"state"))
        screen.state = *state;
    if (const JSON* pull = JSONRead::object(answer, u"pull"))
        screen.percent = JSONRead::whole(*pull, u"percent");
    if (auto page = JSONRead::text(answer, u"vncUrl")) {
        auto resolve = gateway->resolveConnection(true);
        const GatewayConnection connection = co_await std::move(resolve);
        screen.socket = connection.screenSocketURL(*page);
    }
    co_return screen;
}

QCoro::Task<std::optional<QUrl>> LiveBackend::screenURL(QString address)
{
    auto gateway = m_gateway;
    std::optional<GatewayConnection> connection;
    try {
        auto resolve = gateway->resolveConnection(true);
        connection = co_await std::move(resolve);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return connection->screenSocketURL(address);
}

QCoro::Task<std::optional<MigrationEvent>> LiveBackend::latestMigration()
{
    co_return m_migrations ? m_migrations->latest() : std::nullopt;
}

QCoro::Task<std::optional<Gateway::Rest>> LiveBackend::currentRest()
{
    auto gateway = m_gateway;
    auto task = gateway->currentRest();
    co_return co_await std::move(task);
}

QCoro::Task<> LiveBackend::clearRest()
{
    m_gateway->clearRest();
    co_return;
}

} // namespace pelmar
