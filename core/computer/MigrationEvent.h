#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// The steps of moving, rebuilding or wiping a cloud computer, in order.
enum class MigrationPhase { backingUp, creating, moving, cleaningUp, wiping, done, failed };

// Whether the phase ends an operation (done or failed).
inline bool isTerminal(MigrationPhase phase)
{
    return phase == MigrationPhase::done || phase == MigrationPhase::failed;
}

// One progress report of a migration.
struct MigrationEvent {
    std::optional<QString> operationId;
    MigrationPhase phase = MigrationPhase::backingUp;
    QString detail;

    // An event when `value` is an object whose "phase" names a known phase,
    // as a number (1 backingUp … 7 failed) or a string ("backing-up",
    // "creating", "moving", "cleaning-up", "wiping", "done", "failed").
    static std::optional<MigrationEvent> decode(const JSON& value);

    bool operator==(const MigrationEvent&) const = default;
};

} // namespace pelmar
