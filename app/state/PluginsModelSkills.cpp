// A server's tool switches, the agent's skills (switched, edited, deleted)
// and the agent that helps sign the computer into GitHub.

#include "app/state/PluginsModel.h"

#include "app/state/private/PluginsModelPrivate.h"
#include "core/agents/Agent.h"
#include "core/plugins/PluginCalls.h"
#include "core/plugins/SetupAgentStore.h"
#include "core/store/AppStore.h"

namespace pelmar {

namespace {

// The store as the set-up agent's start wants it.
class PluginsModelSetupStore final : public SetupAgentStore {
public:
    explicit PluginsModelSetupStore(AppStore& store) : m_store(&store) {}
    std::shared_ptr<AgentBackend> backend() const override { return m_store ? m_store->backend() : nullptr; }
    QCoro::Task<> refreshRoster() override
    {
        QPointer<AppStore> store = m_store;
        if (store)
            co_await store->refreshRoster();
    }

private:
    QPointer<AppStore> m_store;
};

} // namespace

QCoro::Task<> PluginsModel::toggleTool(PluginTool tool, QString serverId)
{
    QPointer<PluginsModel> self(this);
    if (m_tools.contains(serverId)) {
        QHash<QString, QList<PluginTool>> all = m_tools;
        QList<PluginTool>& list = all[serverId];
        for (PluginTool& candidate : list) {
            if (candidate.name == tool.name) {
                // The switch moves at once; a refusal moves it back.
                candidate.isDisabled = !candidate.isDisabled;
                setTools(all);
                break;
            }
        }
    }
    std::shared_ptr<AgentBackend> captured = currentBackend();
    QList<PluginTool> answer;
    std::exception_ptr failure;
    try {
        answer = co_await PluginCalls(requireBackend(captured)).toggleMcpToolDisabled(tool.name, serverId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        QHash<QString, QString> failures = m_toolFailures;
        failures.insert(serverId, failureWording(failure));
        setToolFailures(failures);
        co_await listServerTools(serverId);
        co_return;
    }
    QHash<QString, QList<PluginTool>> all = m_tools;
    all.insert(serverId, answer);
    setTools(all);
    QHash<QString, QString> failures = m_toolFailures;
    failures.remove(serverId);
    setToolFailures(failures);
    co_await reloadServers();
}

QCoro::Task<> PluginsModel::setSkillEnabled(AgentSkill skill, std::optional<QString> agentId)
{
    if (!agentId)
        co_return;
    const std::optional<QList<AgentSkill>> skills =
        co_await call(&PluginCalls::setAgentWorkflowEnabled, skill, !skill.isEnabledForAgent, *agentId);
    if (skills)
        setSkills(*skills);
}

QCoro::Task<> PluginsModel::deleteSkill(AgentSkill skill, QString agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    std::shared_ptr<AgentBackend> captured = currentBackend();
    if (!captured) {
        try {
            requireBackend(captured);
        } catch (...) {
            showNotice(pluginsModelError(failureWording(std::current_exception())));
        }
        co_return;
    }
    std::optional<QList<AgentSkill>> skills;
    std::exception_ptr failure;
    try {
        skills = co_await PluginCalls(captured).deleteAgentWorkflow(skill.id, agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        showNotice(pluginsModelError(failureWording(failure)));
        co_return;
    }
    if (skills)
        setSkills(*skills);
    showNotice(Plugins::skillDeletedNotice(skill.name));
    if (!m_path.isEmpty() && m_path.constLast() == Page{Page::Kind::skill, skill.id}) {
        QList<Page> path = m_path;
        path.removeLast();
        setPath(path);
    }
}

QCoro::Task<> PluginsModel::saveSkill(AgentSkill skill, QString name, QString description, QString body,
                                      QString agentId)
{
    QPointer<PluginsModel> self(this);
    clearNotice();
    const QString trimmed = name.trimmed();
    std::shared_ptr<AgentBackend> captured = currentBackend();
    if (!captured) {
        try {
            requireBackend(captured);
        } catch (...) {
            showNotice(pluginsModelError(failureWording(std::current_exception())));
        }
        co_return;
    }
    std::optional<QList<AgentSkill>> skills;
    std::exception_ptr failure;
    try {
        skills = co_await PluginCalls(captured).updateAgentWorkflow(skill, trimmed, description.trimmed(), body,
                                                                    agentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentBackend(captured))
        co_return;
    if (failure) {
        showNotice(pluginsModelError(failureWording(failure)));
        co_return;
    }
    if (skills)
        setSkills(*skills);
    showNotice(Plugins::skillSavedNotice(trimmed));
}

QCoro::Task<std::optional<QString>> PluginsModel::fixWithAgent()
{
    QPointer<AppStore> store = m_store;
    if (m_launchingFix || !store)
        co_return std::nullopt;
    if (const std::optional<Agent> agent = PluginCalls::findSetupAgent(store->agents()))
        co_return agent->id;
    if (store->isLoading())
        co_return std::nullopt;
    QPointer<PluginsModel> self(this);
    setLaunchingFix(true);
    PluginsModelSetupStore setupStore(*store);
    const PluginCalls::SetupStart start = co_await PluginCalls::startSetupAgent(setupStore);
    if (!self)
        co_return start.agentId;
    if (start.problem)
        showNotice(Plugins::agentStartFailedNotice(*start.problem));
    setLaunchingFix(false);
    co_return start.agentId;
}
} // namespace pelmar
