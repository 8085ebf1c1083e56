/*
 * Looks a routine up by id in the list the concrete store supplies, and lets outside code
 * subscribe to the protected change signal.
 */
#include "core/routines/RoutineStore.h"

namespace pelmar {

RoutineStore::~RoutineStore() = default;

QMetaObject::Connection RoutineStore::onRoutinesChanged(QObject* context,
                                                        std::function<void(const QString&)> slot) const
{
    return connect(this, &RoutineStore::routinesChanged, context, std::move(slot));
}

// An agent without a list and an unknown id both give none.
std::optional<Routine> RoutineStore::routine(const QString& agentId, const QString& routineId) const
{
    const std::optional<QList<Routine>> list = routines(agentId);
    if (!list)
        return std::nullopt;
    for (const Routine& routine : *list) {
        if (routine.id == routineId)
            return routine;
    }
    return std::nullopt;
}

} // namespace pelmar
