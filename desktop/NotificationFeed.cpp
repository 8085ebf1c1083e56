#include "desktop/NotificationFeed.h"

namespace pelmar {

namespace {

QList<AgentNotifications::Snapshot> notificationFeedSnapshots(const QList<Agent>& agents)
{
    QList<AgentNotifications::Snapshot> snapshots;
    snapshots.reserve(agents.size());
    for (const Agent& agent : agents)
        snapshots.append(AgentNotifications::Snapshot::fromAgent(agent));
    return snapshots;
}

} // namespace

QList<NotificationFeed::Transition> NotificationFeed::seed(const QList<Agent>& agents, bool suppressed, double nowMs)
{
    m_decider.seed(notificationFeedSnapshots(agents));
    return replayWaiting(suppressed, nowMs);
}

QList<NotificationFeed::Transition> NotificationFeed::roster(const QList<Agent>& agents, bool suppressed, double nowMs)
{
    QList<Transition> out = m_decider.observe(notificationFeedSnapshots(agents), suppressed, nowMs);
    out.append(replayWaiting(suppressed, nowMs));
    return out;
}

QList<NotificationFeed::Transition> NotificationFeed::update(const Agent& agent, bool suppressed, double nowMs)
{
    if (m_seeded)
        return m_decider.observeOne(AgentNotifications::Snapshot::fromAgent(agent), suppressed, nowMs);
    m_waiting.append(agent);
    return {};
}

QList<NotificationFeed::Transition> NotificationFeed::replayWaiting(bool suppressed, double nowMs)
{
    if (m_seeded)
        return {};
    m_seeded = true;
    const QList<Agent> waiting = std::exchange(m_waiting, {});
    QList<Transition> out;
    for (const Agent& agent : waiting)
        out.append(m_decider.observeOne(AgentNotifications::Snapshot::fromAgent(agent), suppressed, nowMs));
    return out;
}

void NotificationFeed::reset()
{
    m_decider = NotificationDecider(5000);
    m_seeded = false;
    m_waiting.clear();
}

} // namespace pelmar
