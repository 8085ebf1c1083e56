#pragma once

#include "core/agents/AgentNetwork.h"

#include <QHashFunctions>
#include <QString>

namespace pelmar {

// What is picked on the network chart: an agent or a group by its id, or a
// line with its whole edge. Picks of different kinds never compare equal.
struct NetworkPick {
    enum class Kind { agent, edge };

    Kind kind = Kind::agent;
    QString id;
    AgentNetwork::Edge edge;

    static NetworkPick agent(QString id) { return {Kind::agent, std::move(id), {}}; }
    static NetworkPick line(AgentNetwork::Edge edge) { return {Kind::edge, {}, std::move(edge)}; }

    bool operator==(const NetworkPick& other) const
    {
        if (kind != other.kind)
            return false;
        return kind == Kind::agent ? id == other.id : edge == other.edge;
    }
};

inline size_t qHash(const NetworkPick& pick, size_t seed = 0)
{
    if (pick.kind == NetworkPick::Kind::agent)
        return qHashMulti(seed, 0, pick.id);
    return qHashMulti(seed, 1, pick.edge.key, pick.edge.sourceId, pick.edge.targetId,
                      AgentNetwork::rawValue(pick.edge.kind));
}

} // namespace pelmar
