#include "app/render/MentionClicks.h"

#include "app/state/WindowState.h"
#include "core/store/AgentRoster.h"

#include <QCoreApplication>

namespace pelmar {

bool openMention(const QString& agentId, WindowState& window, const AgentRoster& roster, AppStore& store)
{
    return openMention(agentId, window, roster, [&window, &store](const QString& id) { window.select(id, store); });
}

bool openMention(const QString& agentId, WindowState& window, const AgentRoster& roster,
                 const std::function<void(const QString& agentId)>& showChat)
{
    if (!roster.agent(agentId))
        return false;
    showChat(agentId);
    window.countOpened();
    return true;
}

QList<MentionAction> mentionActions(const QStringList& agentIds, const MessageLine& line)
{
    QList<MentionAction> out;
    for (const QString& id : agentIds)
        for (const Mentions::AgentName& agent : line.agents)
            if (agent.id == id) {
                out.append({QCoreApplication::translate("MessageProse", "Open %1").arg(agent.name), id});
                break;
            }
    return out;
}

} // namespace pelmar
