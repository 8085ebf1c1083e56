/*
 * Gives each waiting setup its own channel: a value received means the name step ended, a channel
 * closed without one that the state was destroyed.
 */
#include "core/onboarding/FirstRunState.h"

namespace pelmar {

FirstRunState::~FirstRunState()
{
    for (const Channel<bool>& waiter : std::as_const(m_waiters))
        waiter.close();
}

QCoro::Task<bool> FirstRunState::nameStepOver()
{
    if (m_named)
        co_return true;
    const Channel<bool> waiter;
    m_waiters.append(waiter);
    auto wait = waiter.receive();
    const std::optional<bool> over = co_await std::move(wait);
    co_return over.has_value();
}

void FirstRunState::finishNameStep()
{
    m_named = true;
    // The list is taken out first, so nothing resumed in the loop can change it.
    const QList<Channel<bool>> waiters = std::exchange(m_waiters, {});
    for (const Channel<bool>& waiter : waiters) {
        waiter.send(true);
        waiter.close();
    }
}

} // namespace pelmar
