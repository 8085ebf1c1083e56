/*
 * Timers are detached coroutines that sleep and then run an action, with a shared cancel token as
 * the one link back to the caller.
 */
#include "core/computer/RebuildClock.h"

#include "core/base/Error.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pelmar {

namespace {

QCoro::Task<> runAfter(Sleeper& sleeper, std::chrono::milliseconds delay, CancelToken token,
                       RebuildClock::Action action)
{
    try {
        auto sleep = sleeper.sleep(delay, token);
        co_await std::move(sleep);
    } catch (const CancelledError&) {
    }
    // Checked again after the sleep, since a cancel may come when the sleep has already run out.
    if (!token.isCancelled())
        action();
}

} // namespace

RebuildClock::RebuildClock(const Clock& clock, Sleeper& sleeper) : m_clock(clock), m_sleeper(sleeper) {}

RebuildClock::~RebuildClock() = default;

double RebuildClock::nowMs() const
{
    return m_clock.nowMs();
}

RebuildClock::Cancel RebuildClock::after(double delayMs, Action action)
{
    // Whole milliseconds, rounded up so an action never runs before its
    // time; bounded far beyond any delay the driver uses.
    constexpr double longest = 1e12;
    // NaN is caught first because clamp would pass it on, and converting it to an integer is
    // undefined. A delay of 0.2 becomes 1 ms.
    const double bounded = std::isnan(delayMs) ? 0.0 : std::clamp(delayMs, 0.0, longest);
    const auto delay = std::chrono::milliseconds(qint64(std::ceil(bounded)));
    CancelToken token;
    runAfter(m_sleeper, delay, token, std::move(action));
    return [token] { token.cancel(); };
}

SystemRebuildClock::SystemRebuildClock() : RebuildClock(Clock::system(), Sleeper::system()) {}

} // namespace pelmar
