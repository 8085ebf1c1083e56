#pragma once

#include "core/base/Channel.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// What the store keeps of the first run for the signed-in session, so that
// a retried setup resumes: the first agent once made (a retry only starts
// it), and whether the name step is over, with the setups waiting for it.
// Main thread only.
class FirstRunState {
public:
    FirstRunState() = default;
    // Waiters still waiting learn that the state went away.
    ~FirstRunState();
    FirstRunState(const FirstRunState&) = delete;
    FirstRunState& operator=(const FirstRunState&) = delete;

    // The first agent, once created; survives a failed setup.
    std::optional<QString> agentId;
    bool named() const { return m_named; }

    // Returns once the name step is over: true, or false when this state
    // was destroyed first. Touches nothing of the state after resuming.
    QCoro::Task<bool> nameStepOver();
    // Ends the name step and resumes every waiter, each exactly once.
    void finishNameStep();
    int waiterCount() const { return int(m_waiters.size()); }

private:
    bool m_named = false;
    QList<Channel<bool>> m_waiters;
};

} // namespace pelmar
