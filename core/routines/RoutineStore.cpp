#include "core/routines/RoutineStore.h"

namespace pelmar {

RoutineStore::~RoutineStore() = default;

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
