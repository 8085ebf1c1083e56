#pragma once

#include "desktop/AgentNotifications.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// The memory behind agent notifications: the last snapshot of each agent,
// the latest message already accounted for (so one finished run notifies
// once), and when each agent last notified of each kind (so a burst is
// throttled). Main thread only.
class NotificationDecider final {
public:
    using Snapshot = AgentNotifications::Snapshot;
    using Transition = AgentNotifications::Transition;

    explicit NotificationDecider(double throttleWindowMs = 5000) : m_throttleWindowMs(throttleWindowMs) {}

    // A full roster: its transitions against the last one, which it replaces.
    QList<Transition> observe(const QList<Snapshot>& snapshots, bool suppressed, double nowMs);
    // One changed agent.
    QList<Transition> observeOne(const Snapshot& snapshot, bool suppressed, double nowMs);
    // The candidates that may be posted now; every candidate that gets past
    // the message check accounts its message, posted or not.
    QList<Transition> admit(const QList<Transition>& candidates, bool suppressed, double nowMs);
    // Baselines: agents not known yet are taken as they are.
    void seed(const QList<Snapshot>& snapshots);
    void seedOne(const Snapshot& snapshot);
    void forget(const QString& agentId);
    // Accounts the snapshot's latest message unless one is accounted already.
    void noteAccounted(const Snapshot& snapshot);

    double throttleWindowMs() const { return m_throttleWindowMs; }
    const QHash<QString, Snapshot>& previous() const { return m_previous; }
    const QHash<QString, std::optional<QString>>& accountedMessageId() const { return m_accountedMessageId; }
    const QHash<QString, double>& lastNotifiedAtMs() const { return m_lastNotifiedAtMs; }

private:
    QHash<QString, Snapshot> m_previous;
    QHash<QString, double> m_lastNotifiedAtMs;
    QHash<QString, std::optional<QString>> m_accountedMessageId;
    double m_throttleWindowMs;
};

} // namespace pelmar
