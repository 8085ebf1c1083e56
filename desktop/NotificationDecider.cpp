#include "desktop/NotificationDecider.h"

namespace pelmar {

namespace {

QString notificationDeciderKey(const QString& agentId, AgentNotifications::Kind kind)
{
    return agentId + u':' + AgentNotifications::rawValue(kind);
}

} // namespace

QList<NotificationDecider::Transition> NotificationDecider::admit(const QList<Transition>& candidates,
                                                                  bool suppressed, double nowMs)
{
    QList<Transition> admitted;
    for (const Transition& candidate : candidates) {
        if (candidate.kind == AgentNotifications::Kind::done) {
            if (!candidate.lastMessageId)
                continue;
            const auto accounted = m_accountedMessageId.constFind(candidate.agentId);
            if (accounted != m_accountedMessageId.constEnd() && accounted->has_value() &&
                **accounted == *candidate.lastMessageId)
                continue;
        }
        m_accountedMessageId.insert(candidate.agentId, candidate.lastMessageId);
        const QString key = notificationDeciderKey(candidate.agentId, candidate.kind);
        const auto last = m_lastNotifiedAtMs.constFind(key);
        const std::optional<double> lastAt =
            last == m_lastNotifiedAtMs.constEnd() ? std::nullopt : std::optional<double>(*last);
        if (!AgentNotifications::shouldNotify(candidate.isHidden, candidate.notifyEnabled, suppressed, lastAt, nowMs,
                                              m_throttleWindowMs))
            continue;
        m_lastNotifiedAtMs.insert(key, nowMs);
        admitted.append(candidate);
    }
    return admitted;
}

QList<NotificationDecider::Transition> NotificationDecider::observe(const QList<Snapshot>& snapshots, bool suppressed,
                                                                    double nowMs)
{
    const QList<Transition> result = admit(AgentNotifications::transitions(m_previous, snapshots), suppressed, nowMs);
    QHash<QString, Snapshot> next;
    next.reserve(snapshots.size());
    for (const Snapshot& snapshot : snapshots)
        next.insert(snapshot.id, snapshot);
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        if (!m_accountedMessageId.contains(it.key()))
            m_accountedMessageId.insert(it.key(), it->lastMessageId);
    }
    m_previous = std::move(next);
    return result;
}

QList<NotificationDecider::Transition> NotificationDecider::observeOne(const Snapshot& snapshot, bool suppressed,
                                                                       double nowMs)
{
    const QList<Transition> result = admit(AgentNotifications::transitions(m_previous, {snapshot}), suppressed, nowMs);
    noteAccounted(snapshot);
    m_previous.insert(snapshot.id, snapshot);
    return result;
}

void NotificationDecider::seed(const QList<Snapshot>& snapshots)
{
    for (const Snapshot& snapshot : snapshots) {
        if (!m_previous.contains(snapshot.id))
            m_previous.insert(snapshot.id, snapshot);
        noteAccounted(snapshot);
    }
}

void NotificationDecider::seedOne(const Snapshot& snapshot)
{
    noteAccounted(snapshot);
    m_previous.insert(snapshot.id, snapshot);
}

void NotificationDecider::forget(const QString& agentId)
{
    m_previous.remove(agentId);
    m_accountedMessageId.remove(agentId);
    m_lastNotifiedAtMs.remove(notificationDeciderKey(agentId, AgentNotifications::Kind::needsInput));
    m_lastNotifiedAtMs.remove(notificationDeciderKey(agentId, AgentNotifications::Kind::done));
}

void NotificationDecider::noteAccounted(const Snapshot& snapshot)
{
    if (!m_accountedMessageId.contains(snapshot.id))
        m_accountedMessageId.insert(snapshot.id, snapshot.lastMessageId);
}

} // namespace pelmar
