#include "core/agents/ActivityHold.h"

#include "core/base/Clock.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

double ActivityHold::now(const Clock& clock)
{
    return clock.nowMs() / 1000.0;
}

void ActivityHold::update(const std::optional<ActivityLine>& offered, double now)
{
    if (ActivityLine::sameLine(shown, offered)) {
        shown = offered;
        queued.reset();
    } else if (shown && now < shownAt + minimumOnScreen) {
        // Compared against the same sum `queuedDueAt` gives, so a caller that
        // wakes exactly then is never held by a rounding error.
        queued = offered;
    } else {
        shown = offered;
        shownAt = now;
        queued.reset();
    }
}

std::optional<double> ActivityHold::queuedDueAt() const
{
    if (!queued)
        return std::nullopt;
    return shownAt + minimumOnScreen;
}

std::optional<QString> ActivityHold::elapsedWords(double now) const
{
    if (!shown)
        return std::nullopt;
    return ActivityLine::elapsedWords(now - shownAt);
}

std::optional<double> ActivityHold::nextMinuteTick(double now) const
{
    if (!shown)
        return std::nullopt;
    return shownAt + 60 * std::max(std::floor((now - shownAt) / 60) + 1, 1.0);
}

} // namespace pelmar
