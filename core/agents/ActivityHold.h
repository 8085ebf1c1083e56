#pragma once

#include "core/agents/ActivityLine.h"

#include <optional>

namespace pelmar {

class Clock;

// Keeps an activity line on screen for at least `minimumOnScreen`, so fast
// tool changes do not flicker. Times are seconds on the caller's clock.
struct ActivityHold {
    static constexpr double minimumOnScreen = 0.8;

    std::optional<ActivityLine> shown;
    double shownAt = 0;
    // A different line waiting for the minimum time to pass.
    std::optional<ActivityLine> queued;

    ActivityHold() = default;
    ActivityHold(std::optional<ActivityLine> line, double now) : shown(std::move(line)), shownAt(now) {}

    // Seconds on `clock`, for callers that keep time with an injected clock.
    static double now(const Clock& clock);

    // Offers the newest line: shown at once when the shown one has stood long
    // enough (or is the same line), else queued.
    void update(const std::optional<ActivityLine>& offered, double now);
    // When the queued line may replace the shown one; none when nothing waits.
    std::optional<double> queuedDueAt() const;
    // How long the shown line has stood, in words.
    std::optional<QString> elapsedWords(double now) const;
    // The next moment the elapsed wording changes.
    std::optional<double> nextMinuteTick(double now) const;

    bool operator==(const ActivityHold&) const = default;
};

} // namespace pelmar
