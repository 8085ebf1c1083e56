#pragma once

#include "core/plugins/AgentSkill.h"
#include "core/plugins/EffectivePlugin.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginServer.h"
#include "core/plugins/PluginTool.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
struct Agent;
class SetupAgentStore;

// The one road by which the connectors window reads and changes the user's
// plugins, MCP servers, server tools and agent skills: each operation is one
// gateway call (or a short series) through the backend it holds, its answer
// decoded into the plugin records. Catalogue actions go through the gateway
// method "desktopMcp" with positional arguments; skills and the sync are
// methods of their own.
//
// A failed call fails the operation with the backend's error, unchanged; an
// answer of an unexpected shape never fails (empty lists, absent values).
// Setup values are often secrets: they travel only in the call's
// parameters, and nothing here logs them. Each operation keeps its own
// reference to the backend, so a `PluginCalls` may go before its calls end.
class PluginCalls {
public:
    // The outcome of removing a server or uninstalling a plugin.
    struct Removal {
        bool removed = false;
        // "team-server": the team provides it; it can't be removed here.
        std::optional<QString> reason;
        // The server rows after the change, when the answer carries them.
        std::optional<QList<PluginServer>> servers;

        bool operator==(const Removal&) const = default;
        // Nothing more to try: removed, or kept by the team.
        bool isSettled() const;
        static Removal decode(const JSON& answer);
    };

    // The end of a setup-agent start: the agent when it was created, and a
    // problem text when something went wrong (both when only the
    // instructions failed).
    struct SetupStart {
        std::optional<QString> agentId;
        std::optional<QString> problem;

        bool operator==(const SetupStart&) const = default;
    };

    using Values = QHash<QString, QString>;

    // `backend` is the store's current one; the window makes no calls
    // without one.
    explicit PluginCalls(std::shared_ptr<AgentBackend> backend);

    const std::shared_ptr<AgentBackend>& backend() const { return m_backend; }

    // One catalogue action: "desktopMcp" with {"action", "args"}.
    QCoro::Task<JSON> desktopMcp(QString action, QList<JSON> args) const;

    QCoro::Task<QList<PluginEntry>> getCatalog() const;
    QCoro::Task<QList<EffectivePlugin>> listEffectivePlugins() const;
    QCoro::Task<std::optional<QList<PluginServer>>> listServers() const;
    QCoro::Task<QList<PluginTool>> listServerTools(QString serverId) const;
    // The server's tools after the switch.
    QCoro::Task<QList<PluginTool>> toggleMcpToolDisabled(QString toolName, QString serverId) const;
    QCoro::Task<std::optional<QString>> resolvePluginLogo(QString iconUrl) const;
    QCoro::Task<std::optional<QList<PluginServer>>> installEntry(QString entryId, Values values,
                                                                 bool hasTeamConfiguredVariables) const;
    QCoro::Task<std::optional<QString>> vendorServerIdForPlugin(QString pluginId) const;
    // The answer as it came: "status", "message", "authorizationUrl".
    QCoro::Task<JSON> authenticateServer(QString serverId, QString accountKey) const;
    QCoro::Task<> updatePluginInstall(QString pluginId, Values values) const;
    QCoro::Task<Removal> removeServer(QString serverId) const;
    QCoro::Task<Removal> uninstallPlugin(QString pluginId) const;

    QCoro::Task<QList<AgentSkill>> getAgentWorkflows(QString agentId) const;
    // The names of installed plugins whose content can't be fetched.
    QCoro::Task<QStringList> getPluginSyncStatus() const;
    // The number of synced skills of `pluginId`; 0 without one.
    QCoro::Task<qint64> syncPluginSkills(std::optional<QString> pluginId = std::nullopt) const;
    QCoro::Task<QList<AgentSkill>> setAgentWorkflowEnabled(AgentSkill skill, bool isEnabled, QString agentId) const;
    QCoro::Task<std::optional<QList<AgentSkill>>> updateAgentWorkflow(AgentSkill skill, QString name,
                                                                      QString description, QString body,
                                                                      QString agentId) const;
    QCoro::Task<std::optional<QList<AgentSkill>>> deleteAgentWorkflow(QString workflowId, QString agentId) const;
    // Removes the skills a catalogue plugin brought to the agent, one call
    // after another; a failed deletion is skipped. Never fails.
    QCoro::Task<> deletePluginWorkflows(PluginEntry entry, QList<AgentSkill> skills,
                                        std::optional<QString> agentId) const;

    // A server-list answer: an array, or an object's "servers" array; absent
    // (not empty) for any other shape.
    static std::optional<QList<PluginServer>> decodeServers(const JSON& answer);
    // The "spec" of a skill update: trimmed name and description, the body
    // as typed, and the skill's own trigger and source when it has them.
    static JSON workflowSpec(const AgentSkill& skill, const QString& name, const QString& description,
                             const QString& body);
    // The agent's skills made from the entry's skill sources.
    static QList<AgentSkill> pluginWorkflows(const PluginEntry& entry, const QList<AgentSkill>& skills);
    // The sign-in page of an authenticateServer answer, when it may go to the
    // browser: https, or http to this machine. Anything else (file,
    // javascript, http to another host) is refused.
    static std::optional<QUrl> authorizationUrl(const JSON& answer);

    // The setup agent: an agent of the user's roster that gets git signed in
    // on the computer so private plugin repositories can be fetched.
    static const QString& setupAgentName();
    static const QString& setupAgentDescription();
    static const QString& setupAgentPurpose();
    static const QString& setupAgentPrompt();
    // The first agent whose purpose is exactly "plugin-auth".
    static std::optional<Agent> findSetupAgent(const QList<Agent>& roster);
    // Creates the setup agent; fails when the answer names no agent.
    QCoro::Task<QString> createSetupAgent() const;
    QCoro::Task<> sendSetupPrompt(QString agentId) const;
    // Creates the agent, waits for the store's roster to hold it, then sends
    // it its instructions. Never fails; failures come back as plain words.
    // Runs on the store's thread; the store outlives the start.
    static QCoro::Task<SetupStart> startSetupAgent(SetupAgentStore& store);

private:
    std::shared_ptr<AgentBackend> m_backend;
};

} // namespace pelmar
