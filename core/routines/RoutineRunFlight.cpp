/*
 * Moves a test run's flight forward by comparing its phase with the routine's runs. awaitingNext
 * notes the manual run known at the request; advance then looks for a different one and, once it
 * is running, for its end. Nothing here leaves Cooldown.
 */
#include "core/routines/RoutineRunFlight.h"

#include "core/routines/Routine.h"

namespace pelmar {

namespace {

const RoutineRun* firstManualRun(const Routine& routine)
{
    for (const RoutineRun& run : routine.runs) {
        if (run.trigger == u"manual")
            return &run;
    }
    return nullptr;
}

} // namespace

RoutineRunFlight RoutineRunFlight::awaitingNext(const Routine* routine)
{
    return RoutineRunFlight{Awaiting{Routine::latestManualRunId(routine)}};
}

bool RoutineRunFlight::advance(const Routine* routine)
{
    if (!routine)
        return false;
    if (const auto* awaiting = std::get_if<Awaiting>(&phase)) {
        const RoutineRun* manual = firstManualRun(*routine);
        // With no previous run, any manual run counts. One that has already ended when first seen
        // goes straight to Cooldown.
        if (manual && (!awaiting->previous || *awaiting->previous != manual->id)) {
            if (manual->status == u"running")
                phase = Running{manual->id};
            else
                phase = Cooldown{};
        }
    } else if (const auto* running = std::get_if<Running>(&phase)) {
        for (const RoutineRun& run : routine->runs) {
            if (run.id == running->runId && run.status != u"running") {
                phase = Cooldown{};
                // `running` points into the phase just replaced, so the loop must stop here.
                break;
            }
        }
    }
    return true;
}

void RoutineRunFlight::stopWaiting()
{
    if (std::holds_alternative<Awaiting>(phase))
        phase = Cooldown{};
}

} // namespace pelmar
