#pragma once

#include "core/computer/MigrationEvent.h"
#include "core/computer/RebuildLock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The numbered step list of a running update, reset or recover, with its
// active step and overall progress.
struct RebuildSteps {
    enum class State { done, active, pending };

    struct Step {
        QString label;
        State state = State::pending;
        bool operator==(const Step&) const = default;
    };

    QList<Step> steps;
    int activeIndex = 0;
    double progress = 0; // 0…1

    RebuildSteps() = default;
    // From the lock's kind and stage, the running operation's current
    // migration phase and recorded phases, and the computer's pull percent.
    RebuildSteps(RebuildLock::Kind kind, std::optional<RebuildLock::Stage> stage,
                 std::optional<MigrationPhase> current, const QList<MigrationPhase>& recorded,
                 std::optional<double> pullPercent);

    static const QStringList& updateLabels();
    static const QStringList& resetLabels();
    static const QStringList& recoverLabels();
    static const QStringList& labels(RebuildLock::Kind kind);

    static int stageIndex(RebuildLock::Kind kind, std::optional<RebuildLock::Stage> stage);
    static std::optional<int> migrationIndex(RebuildLock::Kind kind, std::optional<RebuildLock::Stage> stage,
                                             std::optional<MigrationPhase> current,
                                             const QList<MigrationPhase>& recorded);
    static double pullFraction(RebuildLock::Kind kind, std::optional<RebuildLock::Stage> stage,
                               std::optional<double> pullPercent);

    bool operator==(const RebuildSteps&) const = default;
};

QString rawValue(RebuildSteps::State state);
std::optional<RebuildSteps::State> rebuildStepStateFromRaw(QStringView raw);

} // namespace pelmar
