/*
 * Reads routines and their runs from the gateway's JSON, writes them back as specs, and derives
 * the texts shown for them. Routine::decode settles the trigger first, because the schedule and
 * the summary are both worked out from it, and then hands each element of "runs" to
 * RoutineRun::decode. The order of the runs is kept as received, and isRunning and
 * latestManualRunId depend on it being newest first. Equality and the hashes cover the same
 * members.
 */
#include "core/routines/Routine.h"

#include "core/agents/PlainWords.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/routines/Schedule.h"
#include "core/routines/TriggerRow.h"
#include "core/wire/JSONRead.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace pelmar {

namespace {

// The shortest decimal that reads back as the same double, in plain
// digits (never an exponent), with ".0" after a whole number: 125 is
// "125.0", 1.7e12 is "1700000000000.0".
QString plainDecimal(double value)
{
    // The longest fixed form of a double (the smallest subnormal) is 326
    // characters.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc())
        return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(u'.'))
        text += u".0";
    return text;
}

// The order of the keys is their priority: a key that gives no number is passed over and the next
// one is tried.
std::optional<double> firstNumber(const JSON& value, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        if (std::optional<double> number = JSONRead::number(value, key))
            return number;
    }
    return std::nullopt;
}

// The presence flag is hashed beside the value, so an absent time and a time of 0 feed different
// input to the hash.
void hashOptional(size_t& seed, const std::optional<double>& value)
{
    seed = qHashMulti(seed, value.has_value(), value.value_or(0.0));
}

} // namespace

JSON cronTrigger(const QString& schedule)
{
    return JSON::object({{"type", "cron"}, {"schedule", schedule}});
}

std::optional<RoutineRun> RoutineRun::decode(const JSON& value)
{
    RoutineRun run;
    // "finishedAt" comes last, so it serves as the run's time only when no other key gives one:
    // {"finishedAt": 5000} sets both at and finishedAt to 5000.
    run.at = firstNumber(value, {u"startedAt", u"at", u"timestampMs", u"finishedAt"});
    run.finishedAt = JSONRead::number(value, u"finishedAt");
    if (const QString* status = JSONRead::string(value, u"status"))
        run.status = *status;
    else
        run.status = JSONRead::stringOr(value, u"outcome");
    run.detail = JSONRead::text(value, u"detail");
    if (!run.detail)
        run.detail = JSONRead::text(value, u"error");
    run.event = JSONRead::text(value, u"event");
    run.trigger = JSONRead::stringOr(value, u"trigger");
    if (!run.at && run.status.isEmpty())
        return std::nullopt;
    // Without an id, one is built from time and status: 1.7e12 and "ok" give "1700000000000.0-ok",
    // and a run with only a status gets "0.0-ok". Runs that share both get the same id.
    if (std::optional<QString> id = JSONRead::text(value, u"id"))
        run.id = std::move(*id);
    else
        run.id = plainDecimal(run.at.value_or(0.0)) + u'-' + run.status;
    return run;
}

QString RoutineRun::detailText() const
{
    // The event stands in only for an absent detail; a detail of nothing but white space gives an
    // empty line.
    if (!detail)
        return event.value_or(QString());
    const QString trimmed = detail->trimmed();
    if (trimmed.isEmpty())
        return {};
    // Longer than 220 user-perceived characters, or technical.
    if (PlainWords::looksTechnical(trimmed))
        return L10n::string("This run didn’t finish. It will try again at its next time.");
    return trimmed;
}

std::optional<Routine> Routine::decode(const JSON& value)
{
    std::optional<QString> id = value.objectPtr() ? JSONRead::text(value, u"id") : std::nullopt;
    if (!id)
        return std::nullopt;
    Routine routine;
    routine.id = std::move(*id);
    routine.name = JSONRead::stringOr(value, u"name", QStringLiteral("Routine"));
    routine.prompt = JSONRead::stringOr(value, u"prompt");

    const QString* schedule = JSONRead::string(value, u"schedule");
    // A JSON null counts as no trigger. Then {"id": "a", "schedule": "0 9 * * *"} gets the trigger
    // {"type": "cron", "schedule": "0 9 * * *"}, so later code can work from the trigger alone.
    if (const JSON* trigger = value.find(u"trigger"); trigger && !trigger->isNull())
        routine.trigger = *trigger;
    else if (schedule && !schedule->isEmpty())
        routine.trigger = cronTrigger(*schedule);

    // A "schedule" string is taken as it is, even when empty. Only without one do the trigger's
    // rows supply it, and the first cron row wins when there are several.
    if (schedule) {
        routine.schedule = *schedule;
    } else {
        for (const TriggerRow& row : TriggerRow::rows(routine.trigger)) {
            if (const auto* cron = std::get_if<TriggerRow::Schedule>(&row.value)) {
                routine.schedule = cron->expression;
                break;
            }
        }
    }

    // Needs the trigger and schedule set above. When neither a description nor worded rows are to
    // be had, the cron text is put into words instead.
    const std::optional<QString> described = localizedSummary(routine.trigger, JSONRead::text(value, u"triggerDescription"));
    routine.summary = described ? *described : Schedule::parse(routine.schedule).wording();

    const JSON* enabled = value.find(u"isEnabled");
    // Missing or not a boolean counts as enabled.
    routine.isEnabled = enabled && enabled->boolValue() ? *enabled->boolValue() : true;
    routine.createdAt = JSONRead::number(value, u"createdAt");
    routine.lastRunAt = JSONRead::number(value, u"lastRunAt");
    routine.nextRunAt = JSONRead::number(value, u"nextRunAt");
    // An element that does not decode is dropped without rejecting the routine, and the rest keep
    // their order.
    if (const JSON* runs = value.find(u"runs"); runs && runs->arrayPtr()) {
        for (const JSON& element : *runs->arrayPtr()) {
            if (std::optional<RoutineRun> run = RoutineRun::decode(element))
                routine.runs.append(std::move(*run));
        }
    }
    return routine;
}

std::optional<QString> Routine::localizedSummary(const std::optional<JSON>& trigger,
                                                 const std::optional<QString>& fallback)
{
    if (AppLanguage::isEnglish(AppLanguage::currentCode()))
        return fallback;
    const QList<TriggerRow> rows = TriggerRow::rows(trigger);
    // A trigger that yields no rows has nothing to word, so even outside English the service's own
    // text is shown.
    if (rows.isEmpty())
        return fallback;
    QStringList lines;
    for (const TriggerRow& row : rows) {
        const RoutineWords::LeadAndRest words = row.summary();
        lines.append(words.rest.isEmpty() ? words.lead : words.lead + u' ' + words.rest);
    }
    return lines.join(u" · ");
}

bool Routine::isRunning() const
{
    return !runs.isEmpty() && runs.first().status == u"running";
}

QString Routine::statusText() const
{
    return isEnabled ? summary : L10n::string("Paused");
}

QList<Routine> Routine::enabledFirst(const QList<Routine>& routines)
{
    // Works on a copy and leaves the caller's list alone. With A off, B on, C off and D on, the
    // result is B, D, A, C.
    QList<Routine> ordered = routines;
    std::stable_partition(ordered.begin(), ordered.end(), [](const Routine& r) { return r.isEnabled; });
    return ordered;
}

const QString& Routine::introText()
{
    // Looked up at the first call and kept, so the returned reference stays valid.
    static const QString text = L10n::string("Routines are recurring tasks this agent runs on a schedule.");
    return text;
}

const QString& Routine::saveFailedText()
{
    static const QString text = L10n::string("Couldn't save this routine.");
    return text;
}

JSON Routine::spec() const
{
    // Without a trigger the cron text is wrapped into one, where the update specs in RoutineDraft
    // carry JSON null.
    return JSON::object({{"name", name}, {"prompt", prompt}, {"trigger", trigger.value_or(cronTrigger(schedule))},
        {"isEnabled", isEnabled}});
}

Routine Routine::withSchedule(const QString& id, const QString& name, const QString& prompt, const QString& cron,
                              bool isEnabled)
{
    Routine routine;
    routine.id = id;
    routine.name = name;
    routine.prompt = prompt;
    // Schedule, summary and trigger all come from the same cron text, so they agree from the
    // start. Times and runs stay empty.
    routine.schedule = cron;
    routine.summary = Schedule::parse(cron).wording();
    routine.trigger = cronTrigger(cron);
    routine.isEnabled = isEnabled;
    return routine;
}

std::optional<QString> Routine::latestManualRunId(const Routine* routine)
{
    if (!routine)
        return std::nullopt;
    // Runs are newest first, so the first match is the newest.
    for (const RoutineRun& run : routine->runs) {
        if (run.trigger == u"manual")
            return run.id;
    }
    return std::nullopt;
}

size_t qHash(const RoutineRun& run, size_t seed)
{
    seed = qHashMulti(seed, run.id, run.trigger);
    hashOptional(seed, run.at);
    hashOptional(seed, run.finishedAt);
    seed = qHashMulti(seed, run.status, run.detail.has_value(), run.detail.value_or(QString()), run.event.has_value(),
        run.event.value_or(QString()));
    return seed;
}

// Equal routines must hash alike, so only members that operator== compares may go in here.
size_t qHash(const Routine& routine, size_t seed)
{
    seed = qHashMulti(seed, routine.id, routine.name, routine.prompt, routine.schedule, routine.summary,
        routine.trigger.has_value());
    if (routine.trigger)
        seed = qHash(*routine.trigger, seed);
    seed = qHashMulti(seed, routine.isEnabled);
    hashOptional(seed, routine.createdAt);
    hashOptional(seed, routine.lastRunAt);
    hashOptional(seed, routine.nextRunAt);
    for (const RoutineRun& run : routine.runs)
        seed = qHash(run, seed);
    return seed;
}

Routine::Routine() = default;
Routine::Routine(const Routine& other) = default;
Routine::Routine(Routine&& other) noexcept = default;
Routine& Routine::operator=(const Routine& other) = default;
Routine& Routine::operator=(Routine&& other) noexcept = default;
Routine::~Routine() = default;
bool Routine::operator==(const Routine& other) const = default;

} // namespace pelmar
