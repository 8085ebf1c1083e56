// Sign-ins: an account of an installed server, or the entry just added,
// opened in the browser one page at a time and followed until it connects,
// is cancelled or times out.

#include "app/state/PluginsModel.h"

#include "app/state/DesktopConnector.h"
#include "app/state/private/PluginsModelPrivate.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"
#include "core/store/AppStore.h"
#include "core/wire/JSON.h"

namespace pelmar {

namespace {

Plugins::Notice pluginsModelNotice(const ConnectNotice& notice)
{
    return {notice.isError, notice.text};
}

// The string under `key` of an answer object; none when absent or not text.
std::optional<QString> pluginsModelText(const JSON& answer, QStringView key)
{
    const JSON::Object* object = answer.objectPtr();
    const JSON* value = object ? object->find(key) : nullptr;
    return value ? value->stringValue() : std::nullopt;
}

} // namespace

QString PluginsModel::flowKey(const PluginServer& server, const QString& accountKey) const
{
    for (const PluginServer& row : Plugins::serverAccounts(m_servers, server.id)) {
        if (row.accountKey == accountKey)
            return Plugins::compactKey(row.serverIdentifier);
    }
    if (accountKey == PluginServer::defaultAccountKey())
        return Plugins::compactKey(server.rowServerIdentifier);
    return Plugins::compactKey(server.rowServerIdentifier + QStringLiteral("--") + accountKey);
}

PluginsModel::SignInState PluginsModel::flowState(const PluginServer& server, const QString& accountKey) const
{
    const auto it = m_flows.constFind(flowKey(server, accountKey));
    if (it == m_flows.cend())
        return SignInState::none;
    return it->timedOut ? SignInState::timedOut : SignInState::waiting;
}

std::optional<PluginServer> PluginsModel::installedServer(const PluginEntry& entry) const
{
    const QList<PluginServer> unique = Plugins::uniqueServers(m_servers);
    const Plugins::Installed state =
        Plugins::installed(entry, unique, Plugins::teamServersByName(unique), pluginsById());
    if (state.server)
        return state.server;
    for (const PluginServer& row : m_servers) {
        if (row.pluginId && *row.pluginId == entry.id)
            return row;
    }
    return std::nullopt;
}

QCoro::Task<> PluginsModel::spaceOpenings()
{
    // Two pages handed to the browser at once confuse it; the second waits.
    if (m_lastOpen.isValid()) {
        const qint64 wait = openingSpacing.count() - m_lastOpen.msecsTo(m_clock.now());
        if (wait > 0) {
            QPointer<PluginsModel> self(this);
            try {
                co_await m_sleeper.sleep(std::chrono::milliseconds(wait));
            } catch (...) {
            }
            if (!self)
                co_return;
        }
    }
    m_lastOpen = m_clock.now();
}

void PluginsModel::scheduleFlowTimeout(const QString& key, const QDateTime& openedAt)
{
    runDetached(flowTimeoutFor(this, &m_sleeper, key, openedAt));
}

QCoro::Task<> PluginsModel::flowTimeoutFor(QPointer<PluginsModel> self, Sleeper* sleeper, QString key,
                                           QDateTime openedAt)
{
    try {
        co_await sleeper->sleep(flowTimeout);
    } catch (...) {
    }
    // Only the latest opening's time-out counts.
    if (!self || !self->m_flows.contains(key) || self->m_flows.value(key).openedAt != openedAt)
        co_return;
    QHash<QString, Flow> flows = self->m_flows;
    flows[key].timedOut = true;
    self->setFlows(flows);
}

QCoro::Task<> PluginsModel::signInAccountFor(QPointer<PluginsModel> self, PluginServer server, QString accountKey)
{
    if (self)
        co_await self->signInAccount(std::move(server), std::move(accountKey));
}

QCoro::Task<> PluginsModel::startAccountSignInFor(QPointer<PluginsModel> self, PluginServer server,
                                                  QString accountKey, QString key)
{
    if (self)
        co_await self->startAccountSignIn(std::move(server), std::move(accountKey), std::move(key));
}

QCoro::Task<> PluginsModel::reopenFor(QPointer<PluginsModel> self, QUrl url, PluginServer server, QString accountKey)
{
    if (self)
        co_await self->runSignIn(std::move(url), server.name, server.id, std::move(accountKey));
}

void PluginsModel::connectAccount(const PluginServer& server, const QString& accountKey)
{
    const QString key = flowKey(server, accountKey);
    if (const auto it = m_flows.constFind(key); it != m_flows.cend() && !it->timedOut) {
        // A sign-in still waiting is reopened, without asking again.
        runDetached(signInAccount(server, accountKey));
        return;
    }
    if (!m_connector)
        return;
    QPointer<PluginsModel> self(this);
    m_connector->askConsent(
        server.name, m_store, [self, server, accountKey] { return signInAccountFor(self, server, accountKey); }, this);
}

QCoro::Task<> PluginsModel::signInAccount(PluginServer server, QString accountKey)
{
    const QString key = flowKey(server, accountKey);
    if (const auto it = m_flows.constFind(key); it != m_flows.cend() && !it->timedOut) {
        QHash<QString, Flow> flows = m_flows;
        flows[key].openedAt = m_clock.now();
        setFlows(flows);
        const QDateTime openedAt = m_flows.contains(key) ? m_flows.value(key).openedAt : m_clock.now();
        scheduleFlowTimeout(key, openedAt);
        const QUrl url = m_flows.value(key).url;
        QPointer<PluginsModel> self(this);
        co_await spaceOpenings();
        if (!self)
            co_return;
        // Nobody reads how a reopened sign-in ends.
        runDetached(reopenFor(self, url, server, accountKey));
        co_return;
    }
    clearNotice();
    QPointer<PluginsModel> self(this);
    const std::function<QCoro::Task<>()> body = [self, server, accountKey, key] {
        return startAccountSignInFor(self, server, accountKey, key);
    };
    co_await whileBusy(body);
}

QCoro::Task<> PluginsModel::startAccountSignIn(PluginServer server, QString accountKey, QString key)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const JSON answer = co_await PluginCalls(captured).authenticateServer(server.id, accountKey);
    if (!self || !isCurrentBackend(captured))
        co_return;
    const QString status = pluginsModelText(answer, u"status").value_or(QString());
    const std::optional<QUrl> url = PluginCalls::authorizationUrl(answer);
    if (status == u"started" && url) {
        QHash<QString, Flow> flows = m_flows;
        const QDateTime openedAt = m_clock.now();
        flows.insert(key, Flow{*url, openedAt, false});
        setFlows(flows);
        scheduleFlowTimeout(key, openedAt);
        runDetached(openAccountFlow(*url, server, accountKey, captured));
    } else if (status == u"already-authenticated") {
        showConnectNotice(Connecting::connectedNotice(server.name, 0, std::nullopt));
    } else {
        // A "started" answer whose address may not reach the browser opens
        // nothing and says so.
        showNotice(Plugins::authNotice(status, pluginsModelText(answer, u"message")));
    }
    co_await reloadServers();
}

QCoro::Task<> PluginsModel::openAccountFlow(QUrl url, PluginServer server, QString accountKey,
                                            std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    co_await spaceOpenings();
    if (!self)
        co_return;
    const SignInEnd end = co_await runSignIn(url, server.name, server.id, accountKey);
    if (!self || !isCurrentBackend(captured))
        co_return;
    switch (end) {
    case SignInEnd::connected:
        showConnectNotice(Connecting::connectedNotice(server.name, 0, std::nullopt));
        break;
    case SignInEnd::cancelled:
        showConnectNotice(Connecting::notConnectedText(server.name));
        break;
    case SignInEnd::unconfirmed:
        showConnectNotice(Connecting::finishingText(server.name));
        break;
    case SignInEnd::replaced:
        break;
    }
}

QCoro::Task<SignInEnd> PluginsModel::runSignIn(QUrl url, QString, QString serverId, QString accountKey)
{
    QPointer<DesktopConnector> connector = m_connector;
    if (!connector)
        co_return SignInEnd::unconfirmed;
    QPointer<PluginsModel> self(this);
    DesktopConnector::Check check = [self, serverId, accountKey]() -> QCoro::Task<bool> {
        return checkConnected(self, serverId, accountKey);
    };
    co_return co_await connector->openSignIn(url, serverId, m_store, std::move(check));
}

QCoro::Task<bool> PluginsModel::checkConnected(QPointer<PluginsModel> model, QString serverId, QString accountKey)
{
    if (!model)
        co_return true;
    co_await model->reloadServers();
    if (!model)
        co_return true;
    for (const PluginServer& row : Plugins::serverAccounts(model->m_servers, serverId)) {
        if (row.accountKey == accountKey)
            co_return row.status == u"connected";
    }
    co_return false;
}

QCoro::Task<> PluginsModel::signInEntry(PluginEntry entry, bool removeOnCancel, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const QString name = entry.displayName;
    const QString account = PluginServer::defaultAccountKey();
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    std::optional<QString> vendorId;
    try {
        vendorId = co_await PluginCalls(captured).vendorServerIdForPlugin(entry.id);
    } catch (...) {
    }
    if (!self || !isCurrentBackend(captured))
        co_return;

    std::optional<PluginServer> found;
    if (vendorId) {
        for (const PluginServer& row : m_servers) {
            if (row.id == *vendorId) {
                found = row;
                break;
            }
        }
    }
    if (!found) {
        for (const PluginServer& row : m_servers) {
            if (row.pluginId && *row.pluginId == entry.id) {
                found = row;
                break;
            }
        }
    }
    std::optional<QString> target;
    if (vendorId) {
        if (!found || found->status != u"connected")
            target = vendorId;
    } else if (found && found->status == u"needsAuth") {
        target = found->id;
    }

    if (!target) {
        // Nothing to sign in: the skills come along and the add is told.
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self || !isCurrentBackend(captured))
            co_return;
        if (found && found->status == u"connected")
            showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        else
            showNotice(Plugins::addedNotice(name, resync.count.value_or(0), {}, resync.failure));
        co_return;
    }

    JSON answer;
    std::exception_ptr failure;
    try {
        answer = co_await PluginCalls(captured).authenticateServer(*target, account);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        if (removeOnCancel) {
            co_await dropUnconnectedPlugin(entry, *target);
            if (!self || !isCurrentBackend(captured))
                co_return;
        }
        showNotice(pluginsModelError(Connecting::failureText(name, failureWording(failure))));
        co_return;
    }
    if (pluginsModelText(answer, u"status") == QStringLiteral("already-authenticated")) {
        co_await reloadServers();
        if (!self || !isCurrentBackend(captured))
            co_return;
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self || !isCurrentBackend(captured))
            co_return;
        showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        co_return;
    }
    const std::optional<QUrl> url = PluginCalls::authorizationUrl(answer);
    if (!url) {
        if (removeOnCancel) {
            co_await dropUnconnectedPlugin(entry, *target);
            if (!self || !isCurrentBackend(captured))
                co_return;
        }
        showNotice(pluginsModelError(Connecting::failureText(name, pluginsModelText(answer, u"message"))));
        co_return;
    }
    co_await spaceOpenings();
    if (!self)
        co_return;
    const SignInEnd end = co_await runSignIn(*url, name, *target, account);
    if (!self || !isCurrentBackend(captured))
        co_return;
    switch (end) {
    case SignInEnd::connected: {
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (self && isCurrentBackend(captured))
            showConnectNotice(Connecting::connectedNotice(name, resync.count.value_or(0), resync.failure));
        break;
    }
    case SignInEnd::cancelled:
        if (removeOnCancel)
            co_await dropUnconnectedPlugin(entry, *target);
        if (self && isCurrentBackend(captured))
            showConnectNotice(Connecting::notConnectedText(name));
        break;
    case SignInEnd::unconfirmed:
        showConnectNotice(Connecting::finishingText(name));
        break;
    case SignInEnd::replaced:
        break;
    }
}

QCoro::Task<> PluginsModel::dropUnconnectedPlugin(PluginEntry entry, QString serverId)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = currentBackend();
    if (!captured)
        co_return;
    co_await reloadServers();
    if (!self || !isCurrentBackend(captured))
        co_return;
    // An account connected after all: the plugin stays.
    for (const PluginServer& row : Plugins::serverAccounts(m_servers, serverId)) {
        if (row.status == u"connected")
            co_return;
    }
    const std::optional<PluginCalls::Removal> removal = co_await call(&PluginCalls::uninstallPlugin, entry.id);
    if (!removal)
        co_return;
    applyServers(removal->servers);
    co_await reloadPlugins();
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (QPointer<AppStore> store = m_store)
        co_await store->loadApps(true);
}

void PluginsModel::showConnectNotice(const ConnectNotice& notice)
{
    showNotice(pluginsModelNotice(notice));
}
} // namespace pelmar
