#pragma once

#include "core/wire/JSON.h"

#include <QList>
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

// "backing-up", "creating", "moving", "cleaning-up", "wiping", "done",
// "failed"; any other text names no phase.
QString rawValue(MigrationPhase phase);
std::optional<MigrationPhase> migrationPhaseFromRaw(QStringView raw);
size_t qHash(MigrationPhase phase, size_t seed = 0);
// The service's numbers: 1 backingUp … 7 failed; 0 and the rest name none.
int wireNumber(MigrationPhase phase);
std::optional<MigrationPhase> migrationPhaseFromWire(qint64 number);

// One progress report of a migration.
struct MigrationEvent {
    std::optional<QString> operationId; // never empty
    MigrationPhase phase = MigrationPhase::backingUp;
    QString detail;

    // An event when `value` is an object whose "phase" names a known phase,
    // as a number (rounded to a whole one, halves away from zero) or as its
    // text.
    static std::optional<MigrationEvent> decode(const JSON& value);

    bool operator==(const MigrationEvent&) const = default;
};

// What the rebuild driver has seen of the service's migrations: the last
// event, and the in-progress phases of the operation being followed.
struct MigrationRecord {
    std::optional<MigrationEvent> last;
    std::optional<QString> operationId;
    // In order of arrival, no two equal phases next to each other; terminal
    // phases never enter it.
    QList<MigrationPhase> phases;

    // Records an event (none lets the last one go). An event of another
    // operation, or one without an id after an operation with one, begins a
    // new collection; a terminal event ends nothing by itself.
    void record(const std::optional<MigrationEvent>& event);
    // The phase `operationId` has reached while it runs; none once it ended
    // or for another operation.
    std::optional<MigrationPhase> currentPhase(const std::optional<QString>& operationId) const;
    QList<MigrationPhase> phasesFor(const std::optional<QString>& operationId) const;

    bool operator==(const MigrationRecord&) const = default;
};

} // namespace pelmar
