#include "desktop/DockBadge.h"

#include "core/agents/Agent.h"

#include <limits>

namespace pelmar {

namespace {

DockBadge::Tracked dockBadgeTracked(const Agent& agent)
{
    return DockBadge::Tracked{agent.hasUnread, agent.unreadCount, agent.isHidden, agent.stamp.epoch, agent.stamp.seq};
}

// A sum that stops at the largest value rather than wrap.
qint64 dockBadgeAdd(qint64 total, qint64 more)
{
    if (more > std::numeric_limits<qint64>::max() - total)
        return std::numeric_limits<qint64>::max();
    return total + more;
}

} // namespace

qint64 DockBadge::contribution(const Tracked& tracked)
{
    if (!tracked.hasUnread || tracked.isHidden)
        return 0;
    return tracked.unreadCount < 1 ? 1 : tracked.unreadCount;
}

std::optional<qint64> DockBadge::recompute()
{
    qint64 sum = 0;
    for (const Tracked& tracked : std::as_const(m_agents))
        sum = dockBadgeAdd(sum, contribution(tracked));
    if (m_projected && *m_projected == sum)
        return std::nullopt;
    m_projected = sum;
    return sum;
}

std::optional<qint64> DockBadge::update(const Agent& agent)
{
    const auto known = m_agents.constFind(agent.id);
    if (known != m_agents.constEnd() && known->epoch == agent.stamp.epoch && agent.stamp.seq < known->seq)
        return std::nullopt;
    m_agents.insert(agent.id, dockBadgeTracked(agent));
    return recompute();
}

std::optional<qint64> DockBadge::sync(const QList<Agent>& agents)
{
    if (agents.isEmpty() && !m_agents.isEmpty())
        return std::nullopt;
    QString newestEpoch;
    double newestSeq = 0;
    for (const Agent& agent : agents) {
        if (agent.stamp.seq > newestSeq) {
            newestSeq = agent.stamp.seq;
            newestEpoch = agent.stamp.epoch;
        }
    }
    QHash<QString, Tracked> next;
    next.reserve(agents.size());
    for (const Agent& agent : agents) {
        const auto known = m_agents.constFind(agent.id);
        if (known != m_agents.constEnd() && known->epoch == agent.stamp.epoch && agent.stamp.seq < known->seq)
            next.insert(agent.id, *known);
        else
            next.insert(agent.id, dockBadgeTracked(agent));
    }
    for (auto it = m_agents.cbegin(); it != m_agents.cend(); ++it) {
        if (next.contains(it.key()))
            continue;
        // A report newer than the roster itself (an agent made after the
        // roster was read) stays.
        if (it->epoch == newestEpoch && it->seq > newestSeq)
            next.insert(it.key(), *it);
    }
    m_agents = std::move(next);
    return recompute();
}

std::optional<qint64> DockBadge::clear()
{
    m_agents.clear();
    return recompute();
}

qint64 DockBadge::count(const QList<Agent>& agents)
{
    qint64 sum = 0;
    for (const Agent& agent : agents)
        sum = dockBadgeAdd(sum, contribution(dockBadgeTracked(agent)));
    return sum;
}

std::optional<QString> DockBadge::label(qint64 count)
{
    if (count == 0)
        return std::nullopt;
    return QString::number(count);
}

} // namespace pelmar
