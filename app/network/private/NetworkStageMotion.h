#pragma once

// How the network stage fades its lit lines and nodes in and out.

#include <QHash>
#include <QString>

#include <optional>

namespace pelmar {

// Moves every value of `now` from `from` towards 1 for `target` and 0 for
// the rest; drops the ones that reached 0.
inline void networkStageBlend(QHash<QString, double>& now, const QHash<QString, double>& from,
                              const std::optional<QString>& target, double progress)
{
    now.clear();
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        const double goal = target && *target == it.key() ? 1.0 : 0.0;
        const double value = it.value() + (goal - it.value()) * progress;
        if (value > 0.001)
            now.insert(it.key(), value);
    }
    if (target && !from.contains(*target) && progress > 0)
        now.insert(*target, progress);
}

} // namespace pelmar
