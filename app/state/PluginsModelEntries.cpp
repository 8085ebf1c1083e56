// Adding an entry (its setup form first when it needs one), saving the
// setup, removing a server and uninstalling a plugin, with the agent's
// copies of the plugin's skills kept in step.

#include "app/state/PluginsModel.h"

#include "app/state/DesktopConnector.h"
#include "app/state/private/PluginsModelPrivate.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/PluginLists.h"
#include "core/store/AppStore.h"

namespace pelmar {

namespace {

QString pluginsModelFallbackName()
{
    return L10n::string("the plugin");
}

} // namespace

QCoro::Task<> PluginsModel::addEntryFor(QPointer<PluginsModel> self, PluginEntry entry,
                                        std::optional<QString> agentId)
{
    if (self)
        co_await self->addEntry(std::move(entry), std::move(agentId));
}

QCoro::Task<> PluginsModel::removeServerRowsFor(QPointer<PluginsModel> self, QString serverId, PluginServer row,
                                                std::optional<QString> agentId)
{
    if (self)
        co_await self->removeServerRows(std::move(serverId), std::move(row), std::move(agentId));
}

void PluginsModel::connectEntry(const PluginEntry& entry, const std::optional<QString>& agentId)
{
    if (m_store ? m_store->isAppComingSoon(entry.id) : AppsComingSoon::contains(AppsComingSoon::ids(), entry.id))
        return;
    QPointer<PluginsModel> self(this);
    if (!entry.connectorList().isEmpty() && m_connector) {
        m_connector->askConsent(
            entry.displayName, m_store, [self, entry, agentId] { return addEntryFor(self, entry, agentId); }, this);
        return;
    }
    if (entry.connectorList().isEmpty())
        runDetached(addEntry(entry, agentId));
}

QCoro::Task<> PluginsModel::addEntry(PluginEntry entry, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    const QHash<QString, EffectivePlugin> byId = pluginsById();
    const bool teamVariables = byId.contains(entry.id) && byId.value(entry.id).hasTeamConfiguredVariables;
    const std::shared_ptr<AgentBackend> captured = currentBackend();

    if (!entry.connectorList().isEmpty()) {
        if (Plugins::needsSetup(entry, teamVariables)) {
            // The form comes first; saving it goes on with the add.
            setSetup(Setup{entry.id, false});
            QList<Page> path = m_path;
            path.append(Page{Page::Kind::setup, entry.id});
            setPath(path);
            co_return;
        }
        setAdding(entry.id);
        const QList<PluginServer> unique = Plugins::uniqueServers(m_servers);
        const bool wasInstalled =
            Plugins::installed(entry, unique, Plugins::teamServersByName(unique), byId).isInstalled;
        const bool installed = co_await install(entry.id, {}, teamVariables);
        if (!self)
            co_return;
        if (installed && isCurrentBackend(captured)) {
            try {
                co_await signInEntry(entry, !wasInstalled, agentId);
            } catch (...) {
            }
            if (!self)
                co_return;
        }
        setAdding(std::nullopt);
        co_return;
    }

    // A plugin of skills alone: the skills belong to an agent.
    if (!agentId) {
        showNotice(Plugins::noAgentNotice());
        co_return;
    }
    setAdding(entry.id);
    const bool installed = co_await install(entry.id, {}, teamVariables);
    if (!self)
        co_return;
    if (installed && isCurrentBackend(captured)) {
        const Resync resync = co_await resyncPluginSkills(entry, agentId);
        if (!self)
            co_return;
        if (isCurrentBackend(captured)) {
            if (resync.failure)
                showNotice(Plugins::skillsSyncFailedNotice(entry.displayName, *resync.failure));
            else
                showNotice(Plugins::skillsAddedNotice(entry.displayName, resync.count.value_or(0)));
        }
    }
    setAdding(std::nullopt);
}

QCoro::Task<bool> PluginsModel::install(QString entryId, QHash<QString, QString> values, bool teamConfiguredVariables)
{
    QPointer<PluginsModel> self(this);
    addBusy(1);
    std::shared_ptr<AgentBackend> captured = currentBackend();
    std::optional<QList<PluginServer>> rows;
    std::exception_ptr failure;
    try {
        rows = co_await PluginCalls(requireBackend(captured)).installEntry(entryId, values, teamConfiguredVariables);
    } catch (...) {
        failure = std::current_exception();
    }
    // The values (secrets among them) went with the call and are kept nowhere.
    values.clear();
    if (!self)
        co_return false;
    if (failure) {
        if (isCurrentBackend(captured))
            showNotice(pluginsModelError(failureWording(failure)));
        addBusy(-1);
        co_return false;
    }
    if (!isCurrentBackend(captured)) {
        addBusy(-1);
        co_return false;
    }
    applyServers(rows);
    co_await reloadPlugins();
    if (!self)
        co_return false;
    addBusy(-1);
    co_return true;
}

void PluginsModel::editSetup(const PluginEntry& entry)
{
    if (!entry.hasSetupFields())
        return;
    clearNotice();
    setSetup(Setup{entry.id, true});
    QList<Page> path = m_path;
    path.append(Page{Page::Kind::setup, entry.id});
    setPath(path);
}

void PluginsModel::dropSetupPage(const QString& entryId)
{
    setSetup(std::nullopt);
    if (!m_path.isEmpty() && m_path.constLast() == Page{Page::Kind::setup, entryId}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::saveSetup(QHash<QString, QString> values, std::optional<QString> agentId)
{
    if (!m_setup)
        co_return;
    QPointer<PluginsModel> self(this);
    const Setup setup = *m_setup;
    std::optional<PluginEntry> entry;
    for (const PluginEntry& candidate : m_catalog) {
        if (candidate.id == setup.entryId) {
            entry = candidate;
            break;
        }
    }
    const QString name = entry ? entry->displayName : pluginsModelFallbackName();
    clearNotice();
    std::shared_ptr<AgentBackend> captured = currentBackend();
    addBusy(1);
    bool installed = false;
    std::exception_ptr failure;
    try {
        co_await submitSetup(std::move(values), setup.editing, setup.entryId, name, captured, &installed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    addBusy(-1);
    if (!installed || !isCurrentBackend(captured))
        co_return;
    if (entry) {
        try {
            co_await signInEntry(*entry, false, agentId);
        } catch (...) {
        }
    } else {
        showNotice(Plugins::Notice{false, L10n::string("Added %1").arg(name)});
    }
}

QCoro::Task<> PluginsModel::submitSetup(QHash<QString, QString> values, bool editing, QString entryId, QString name,
                                        std::shared_ptr<AgentBackend> captured, bool* installed)
{
    QPointer<PluginsModel> self(this);
    if (editing) {
        co_await PluginCalls(requireBackend(captured)).updatePluginInstall(entryId, std::move(values));
        if (!self || !isCurrentBackend(captured))
            co_return;
        showNotice(Plugins::setupSavedNotice(name));
        dropSetupPage(entryId);
        co_return;
    }
    const bool done = co_await install(entryId, std::move(values), false);
    if (!self || !done || !isCurrentBackend(captured))
        co_return;
    *installed = true;
    dropSetupPage(entryId);
}

QCoro::Task<> PluginsModel::removeServer(QString serverId, std::optional<QString> agentId)
{
    std::optional<PluginServer> row;
    for (const PluginServer& candidate : Plugins::uniqueServers(m_servers)) {
        if (candidate.id == serverId) {
            row = candidate;
            break;
        }
    }
    if (!row)
        co_return;
    clearNotice();
    QPointer<PluginsModel> self(this);
    const std::function<QCoro::Task<>()> body = [self, serverId, row = *row, agentId] {
        return removeServerRowsFor(self, serverId, row, agentId);
    };
    co_await whileBusy(body);
}

QCoro::Task<> PluginsModel::removeServerRows(QString serverId, PluginServer row, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const PluginCalls::Removal removal = co_await PluginCalls(captured).removeServer(serverId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    applyServers(removal.servers);
    showNotice(Plugins::removalNotice(row.name, removal.removed, removal.reason));
    const std::optional<PluginEntry> entry = Plugins::catalogEntry(row, m_catalog);
    const bool teamServer = removal.reason == QStringLiteral("team-server");
    if (entry && (removal.removed || teamServer)) {
        // The team keeps the server, but the agent's copies of its skills go.
        co_await cleanUpSkills(*entry, agentId, captured);
        co_return;
    }
    if (removal.removed && !entry && !m_path.isEmpty()
        && m_path.constLast() == Page{Page::Kind::installed, serverId}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::uninstallPlugin(QString pluginId, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    std::optional<PluginEntry> entry;
    for (const PluginEntry& candidate : m_catalog) {
        if (candidate.id == pluginId) {
            entry = candidate;
            break;
        }
    }
    QString name = pluginsModelFallbackName();
    if (entry)
        name = entry->displayName;
    else if (const QHash<QString, EffectivePlugin> byId = pluginsById(); byId.contains(pluginId))
        name = byId.value(pluginId).displayName.value_or(name);
    clearNotice();
    addBusy(1);
    std::shared_ptr<AgentBackend> captured = currentBackend();
    std::exception_ptr failure;
    try {
        co_await uninstallPluginNow(pluginId, name, entry, agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentBackend(captured))
        showNotice(pluginsModelError(failureWording(failure)));
    addBusy(-1);
}

QCoro::Task<> PluginsModel::uninstallPluginNow(QString pluginId, QString name, std::optional<PluginEntry> entry,
                                               std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    const std::shared_ptr<AgentBackend> captured = requireBackend();
    const PluginCalls::Removal removal = co_await PluginCalls(captured).uninstallPlugin(pluginId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    applyServers(removal.servers);
    co_await reloadPlugins();
    if (!self || !isCurrentBackend(captured))
        co_return;
    showNotice(Plugins::removalNotice(name, removal.removed, removal.reason));
    if (entry && (removal.removed || removal.reason == QStringLiteral("team-server")))
        co_await cleanUpSkills(*entry, agentId, captured);
}

QCoro::Task<> PluginsModel::cleanUpSkills(PluginEntry entry, std::optional<QString> agentId,
                                          std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    if (const std::shared_ptr<AgentBackend> now = currentBackend()) {
        try {
            co_await PluginCalls(now).deletePluginWorkflows(entry, m_skills, agentId);
        } catch (...) {
        }
    }
    if (!self || !isCurrentBackend(captured) || !captured)
        co_return;
    try {
        co_await PluginCalls(captured).syncPluginSkills();
    } catch (...) {
    }
    if (self && isCurrentBackend(captured))
        co_await loadSkills(agentId);
}

QCoro::Task<PluginsModel::Resync> PluginsModel::resyncPluginSkills(PluginEntry entry, std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    std::shared_ptr<AgentBackend> captured = currentBackend();
    if (captured) {
        try {
            co_await PluginCalls(captured).deletePluginWorkflows(entry, m_skills, agentId);
        } catch (...) {
        }
    }
    if (!self || !isCurrentBackend(captured))
        co_return Resync{};
    addBusy(1);
    qint64 count = 0;
    std::exception_ptr failure;
    try {
        count = co_await PluginCalls(requireBackend(captured)).syncPluginSkills(entry.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return Resync{};
    if (failure) {
        addBusy(-1);
        co_return Resync{std::nullopt, failureWording(failure)};
    }
    if (isCurrentBackend(captured)) {
        co_await loadAuthBlocked();
        if (self && isCurrentBackend(captured))
            co_await loadSkills(agentId);
    }
    if (self)
        addBusy(-1);
    co_return Resync{count, std::nullopt};
}

} // namespace pelmar
