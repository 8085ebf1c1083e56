#pragma once

#include "core/base/Clock.h"

#include <functional>

namespace pelmar {

// The rebuild driver's source of time: it stamps every event the driver
// sends to the rebuild lock and runs the driver's timers. Built over the
// base clock and sleeper, so tests drive it with `VirtualTime`.
class RebuildClock {
public:
    using Action = std::function<void()>;
    using Cancel = std::function<void()>;

    RebuildClock(const Clock& clock, Sleeper& sleeper);
    virtual ~RebuildClock();
    RebuildClock(const RebuildClock&) = delete;
    RebuildClock& operator=(const RebuildClock&) = delete;

    // Milliseconds since 1970, with fractions.
    double nowMs() const;
    // Runs `action` once, on this thread, after `delayMs` (a negative delay
    // counts as 0; the action never runs inside `after` itself). The
    // returned closure cancels it; after the action ran it does nothing.
    Cancel after(double delayMs, Action action);

private:
    const Clock& m_clock;
    Sleeper& m_sleeper;
};

// The rebuild clock on the system's clock and timers.
class SystemRebuildClock final : public RebuildClock {
public:
    SystemRebuildClock();
};

} // namespace pelmar
