#pragma once

#include "core/agents/Agent.h"
#include "desktop/NotificationDecider.h"

#include <QList>

namespace pelmar {

// Hands the store's roster news to a notification decider. Single-agent
// updates that come before the first roster are held back and replayed
// right after it. Main thread only.
class NotificationFeed final {
public:
    using Transition = AgentNotifications::Transition;

    // The saved roster at start.
    QList<Transition> seed(const QList<Agent>& agents, bool suppressed, double nowMs);
    // A roster read from the service.
    QList<Transition> roster(const QList<Agent>& agents, bool suppressed, double nowMs);
    // One changed agent.
    QList<Transition> update(const Agent& agent, bool suppressed, double nowMs);
    QList<Transition> replayWaiting(bool suppressed, double nowMs);
    // Back to the start: a fresh decider, nothing held back.
    void reset();

    bool seeded() const { return m_seeded; }
    const NotificationDecider& decider() const { return m_decider; }

private:
    NotificationDecider m_decider{5000};
    bool m_seeded = false;
    QList<Agent> m_waiting;
};

} // namespace pelmar
