#pragma once

#include "core/agents/Agent.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace pelmar {

namespace Mentions {
struct AgentName;
}

// What most views read of the store: the roster of agents and groups, in
// the store's order (most recent activity first), and what is derived from
// it. `onAgentsChanged` tells of a change of order or membership,
// `onAgentChanged(id)` of one agent changed in place. Main thread only.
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
    virtual bool hasAgents() const = 0;
    virtual bool hasHidden() const = 0;

    // Each connects `slot` to the store's announcement of that change, for as
    // long as `context` lives.
    virtual QMetaObject::Connection onAgentsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onAgentChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onMentionNamesChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onGroupIdsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onHasAgentsChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onHasHiddenChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~AgentRoster() = default;
};

} // namespace pelmar
