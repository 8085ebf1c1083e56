#pragma once

#include "core/routines/Routine.h"

#include <QSet>

namespace pelmar {

// The spec objects that create and update a routine: {"name", "prompt",
// "trigger", "isEnabled"}.
namespace RoutineDraft {

// Trimmed name and prompt; none when either is empty or there is no trigger.
std::optional<JSON> createSpec(const QString& name, const QString& prompt, const std::optional<JSON>& trigger,
                               bool isEnabled);
// Always a spec: an empty name or prompt, or a missing trigger, keeps the
// routine's own (JSON null for a routine without a trigger).
JSON updateSpec(const Routine& routine, const QString& name, const QString& prompt,
                const std::optional<JSON>& trigger);
JSON updateSpecWithEnabled(const Routine& routine, const QString& name, const QString& prompt,
                           const std::optional<JSON>& trigger, bool isEnabled);
// Whether the routine already carries the spec's name, prompt and trigger
// (the enabled flag is not compared).
bool matches(const Routine& routine, const JSON& spec);
// The routine a create call made: among those whose ids are new, the ones
// with the name sent (else all of them), the latest created.
std::optional<Routine> createdRoutine(const QList<Routine>& routines, const QSet<QString>& earlierIds,
                                      const QString& name);

} // namespace RoutineDraft

} // namespace pelmar
