#pragma once

#include "core/agents/Agent.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pelmar {

namespace Mentions {
struct AgentName;
}

// What most views read of the store: the roster of agents and groups, in
// the store's order (most recent activity first), and what is derived from
// it. The store announces changes with `agentsChanged` (order or
// membership) and `agentChanged(id)` (one agent in place); whoever hands a
// view the roster wires those. Main thread only.
class AgentRoster {
public:
    virtual const QList<Agent>& agents() const = 0;
    // The first agent with the id, or nullptr; valid until the roster changes.
    virtual const Agent* agent(const QString& id) const = 0;
    virtual QList<Agent> members(const Agent& group) const = 0;
    virtual QList<Agent> pinnedAgents() const = 0;
    virtual QList<Agent> unpinnedAgents() const = 0;
    virtual QList<Agent> hiddenAgents() const = 0;
    virtual const QList<Mentions::AgentName>& mentionNames() const = 0;
    virtual QSet<QString> groupIds() const = 0;

protected:
    ~AgentRoster() = default;
};

} // namespace pelmar
