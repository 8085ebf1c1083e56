/*
 * Moves the usage state through numbered refreshes: begin() issues a number, and succeed() or
 * fail() changes the state only if that number is still the latest.
 */
#include "core/account/UsageLoad.h"

namespace pelmar {

quint64 UsageRefresh::begin()
{
    // Taken before m_load is replaced, since fail() puts this summary back.
    m_previous = m_load.summary();
    m_load = UsageLoad::loading(m_previous);
    return ++m_count;
}

void UsageRefresh::clear()
{
    ++m_count; // whatever is still running is overtaken
    m_load = UsageLoad::empty();
    m_previous.reset();
}

bool UsageRefresh::succeed(quint64 refresh, UsageSummary summary, double nowMs)
{
    if (refresh != m_count)
        return false;
    m_load = UsageLoad::ready(std::move(summary));
    m_readAtMs = nowMs;
    return true;
}

bool UsageRefresh::fail(quint64 refresh)
{
    if (refresh != m_count)
        return false;
    m_load = UsageLoad::failed(m_previous);
    return true;
}

bool UsageRefresh::isStale(double nowMs) const
{
    if (m_load.isLoading())
        return false;
    // A failed or empty state is stale at once, whatever the time.
    if (m_load.kind() == UsageLoad::Kind::Ready && m_readAtMs && nowMs - *m_readAtMs < 30'000)
        return false;
    return true;
}

} // namespace pelmar
