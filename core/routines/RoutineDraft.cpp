/*
 * Builds the JSON specs for creating and updating a routine, and recognises routines that come
 * back from the service. createSpec refuses incomplete input, while the update functions fill each
 * gap from the routine they are given. matches tells whether an update would change anything but
 * the switch, and createdRoutine finds a new routine by the ids known before.
 */
#include "core/routines/RoutineDraft.h"

#include "core/wire/JSONRead.h"

namespace pelmar::RoutineDraft {

std::optional<JSON> createSpec(const QString& name, const QString& prompt, const std::optional<JSON>& trigger,
                               bool isEnabled)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedPrompt = prompt.trimmed();
    if (trimmedName.isEmpty() || trimmedPrompt.isEmpty() || !trigger)
        return std::nullopt;
    return JSON::object({{"name", trimmedName}, {"prompt", trimmedPrompt}, {"trigger", *trigger}, {"isEnabled", isEnabled}});
}

JSON updateSpec(const Routine& routine, const QString& name, const QString& prompt, const std::optional<JSON>& trigger)
{
    return updateSpecWithEnabled(routine, name, prompt, trigger, routine.isEnabled);
}

JSON updateSpecWithEnabled(const Routine& routine, const QString& name, const QString& prompt,
                           const std::optional<JSON>& trigger, bool isEnabled)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedPrompt = prompt.trimmed();
    // Text of only spaces counts as empty: "  " for a routine named "Digest" sends "Digest".
    return JSON::object({{"name", trimmedName.isEmpty() ? routine.name : trimmedName},
        {"prompt", trimmedPrompt.isEmpty() ? routine.prompt : trimmedPrompt},
        {"trigger", trigger ? *trigger : routine.trigger.value_or(JSON())}, {"isEnabled", isEnabled}});
}

bool matches(const Routine& routine, const JSON& spec)
{
    if (!spec.objectPtr())
        return false;
    const QString* name = JSONRead::string(spec, u"name");
    const QString* prompt = JSONRead::string(spec, u"prompt");
    const JSON* trigger = spec.find(u"trigger");
    // A spec lacking the trigger key does not match, but a JSON null trigger matches a routine
    // without one.
    return name && *name == routine.name && prompt && *prompt == routine.prompt && trigger
           && *trigger == routine.trigger.value_or(JSON());
}

std::optional<Routine> createdRoutine(const QList<Routine>& routines, const QSet<QString>& earlierIds,
                                      const QString& name)
{
    // Both lists point into routines; the chosen one is copied on return.
    QList<const Routine*> fresh;
    QList<const Routine*> named;
    for (const Routine& routine : routines) {
        if (earlierIds.contains(routine.id))
            continue;
        fresh.append(&routine);
        if (routine.name == name)
            named.append(&routine);
    }
    const QList<const Routine*>& pool = named.isEmpty() ? fresh : named;
    const Routine* best = nullptr;
    for (const Routine* routine : pool) {
        // A missing time counts as 0, and on a tie the earlier in the list stays: none, 5, 5 picks
        // the second.
        if (!best || routine->createdAt.value_or(0) > best->createdAt.value_or(0))
            best = routine;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace pelmar::RoutineDraft
