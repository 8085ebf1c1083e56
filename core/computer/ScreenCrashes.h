#pragma once

#include <QDateTime>

#include <optional>

namespace pelmar {

// How often the screen page's renderer crashed: the page is reloaded after
// each of up to three crashes that follow each other within a minute; the
// fourth gives up until `reset`.
struct ScreenCrashes {
    int count = 0;
    std::optional<QDateTime> last;
    bool gaveUp = false;

    // Whether to reload the page after a crash at `at`.
    bool record(const QDateTime& at);
    void reset() { *this = ScreenCrashes{}; }

    bool operator==(const ScreenCrashes&) const = default;
};

} // namespace pelmar
