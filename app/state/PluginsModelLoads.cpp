// What the model reads for the selected agent: the catalogue, server rows,
// plugins, skills, the plugins whose content can't be fetched, and a
// server's tools.

#include "app/state/PluginsModel.h"

#include "app/state/private/PluginsModelPrivate.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/PluginLists.h"
#include "core/plugins/PluginSearch.h"
#include "core/store/AppStore.h"

namespace pelmar {

QCoro::Task<> PluginsModel::refresh(std::optional<QString> agentId)
{
    QPointer<PluginsModel> self(this);
    if (m_store && !m_store->catalogEntries().isEmpty()) {
        setCatalog(m_store->catalogEntries());
        setCatalogLoaded(true);
    } else {
        setCatalogLoaded(false);
    }
    const std::shared_ptr<AgentBackend> captured = currentBackend();

    // The catalogue and the plugins are read beside the server rows.
    auto catalogRead = readCatalogFor(m_store);
    auto pluginsRead = readPluginsFor(captured);

    co_await reloadServers();
    // Each answer shows as it comes: a slow plugins call must not keep the
    // list loading once the catalogue is known.
    const std::optional<QList<PluginEntry>> catalog = co_await std::move(catalogRead);
    if (!self || !isCurrentBackend(captured)) {
        co_await std::move(pluginsRead);
        co_return;
    }
    if (catalog)
        setCatalog(*catalog);
    setCatalogLoaded(true);
    const std::optional<QList<EffectivePlugin>> plugins = co_await std::move(pluginsRead);
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (plugins)
        setPlugins(*plugins);

    co_await loadSkills(agentId);
    if (!self || !isCurrentBackend(captured))
        co_return;
    co_await loadAuthBlocked();
    if (!self || !isCurrentBackend(captured))
        co_return;
    runDetached(syncAllSkills(captured));
}

QCoro::Task<std::optional<QList<PluginEntry>>> PluginsModel::readCatalogFor(QPointer<AppStore> store)
{
    if (!store)
        co_return std::nullopt;
    try {
        co_return co_await store->loadCatalog(true);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<EffectivePlugin>>> PluginsModel::readPluginsFor(std::shared_ptr<AgentBackend> backend)
{
    if (!backend)
        co_return std::nullopt;
    try {
        co_return co_await PluginCalls(backend).listEffectivePlugins();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> PluginsModel::reloadServers()
{
    if (const auto rows = co_await call(&PluginCalls::listServers))
        applyServers(*rows);
}

void PluginsModel::applyServers(const std::optional<QList<PluginServer>>& rows)
{
    if (!rows)
        return;
    setServers(*rows);
    // A sign-in waiting in the browser is over once one account of its
    // server shows connected.
    QHash<QString, Flow> flows = m_flows;
    for (auto it = m_flows.cbegin(); it != m_flows.cend(); ++it) {
        for (const PluginServer& row : m_servers) {
            if (row.status == u"connected" && Plugins::compactKey(row.serverIdentifier) == it.key()) {
                flows.remove(it.key());
                break;
            }
        }
    }
    setFlows(flows);
}

QCoro::Task<> PluginsModel::reloadPlugins()
{
    if (const auto plugins = co_await call(&PluginCalls::listEffectivePlugins))
        setPlugins(*plugins);
}

QCoro::Task<> PluginsModel::loadSkills(std::optional<QString> agentId)
{
    if (!agentId) {
        setSkills({});
        co_return;
    }
    if (const auto skills = co_await call(&PluginCalls::getAgentWorkflows, *agentId))
        setSkills(*skills);
}

QCoro::Task<> PluginsModel::loadAuthBlocked()
{
    if (const auto names = co_await call(&PluginCalls::getPluginSyncStatus))
        setAuthBlocked(*names);
}

QCoro::Task<> PluginsModel::syncAllSkills(std::shared_ptr<AgentBackend> captured)
{
    QPointer<PluginsModel> self(this);
    if (captured) {
        try {
            co_await PluginCalls(captured).syncPluginSkills();
        } catch (...) {
        }
    }
    if (self && isCurrentBackend(captured))
        co_await loadAuthBlocked();
}

QCoro::Task<> PluginsModel::listServerTools(QString serverId)
{
    const std::optional<QList<PluginTool>> tools = co_await call(&PluginCalls::listServerTools, serverId);
    if (!tools)
        co_return;
    QHash<QString, QList<PluginTool>> all = m_tools;
    all.insert(serverId, *tools);
    setTools(all);
}

} // namespace pelmar
