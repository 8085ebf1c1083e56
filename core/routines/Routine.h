#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// One run of a routine as the gateway reports it. Times are milliseconds
// since 1970, as the JSON gives them.
struct RoutineRun {
    // The gateway's id, or one made of the start time and the status.
    QString id;
    // What started it; "manual" for a run started by hand.
    QString trigger;
    std::optional<double> at;
    std::optional<double> finishedAt;
    // "running", "ok", anything else counts as failed; may be empty.
    QString status;
    std::optional<QString> detail; // never empty when present
    std::optional<QString> event;  // never empty when present

    bool operator==(const RoutineRun&) const = default;

    // None for a value with neither a time nor a status.
    static std::optional<RoutineRun> decode(const JSON& value);
    // The line under the run: its detail when short and plain, a fixed
    // sentence in place of a long or technical one, else its event.
    QString detailText() const;
};

// A recurring task an agent runs on its own, as the gateway last reported
// it. The client never stores routines on disk.
struct Routine {
    QString id; // never empty
    QString name;
    QString prompt;
    // Cron text of its schedule, empty when it has none.
    QString schedule;
    // One line saying when it runs.
    QString summary;
    // The trigger exactly as the gateway describes it.
    std::optional<JSON> trigger;
    bool isEnabled = true;
    std::optional<double> createdAt;
    std::optional<double> lastRunAt;
    std::optional<double> nextRunAt;
    // Newest first.
    QList<RoutineRun> runs;

    bool operator==(const Routine&) const;

    // None without a non-empty text id; every other member falls back.
    static std::optional<Routine> decode(const JSON& value);
    // In English the service's description (the fallback) as it is; in any
    // other language the trigger rows worded here, joined with " · ".
    static std::optional<QString> localizedSummary(const std::optional<JSON>& trigger,
                                                   const std::optional<QString>& fallback);
    // The newest run is running.
    bool isRunning() const;
    // The summary, or "Paused".
    QString statusText() const;
    // Enabled routines first, each part in its given order.
    static QList<Routine> enabledFirst(const QList<Routine>& routines);
    static const QString& introText();

    // The spec that creates or saves this whole routine.
    JSON spec() const;
    // A routine made here on a cron schedule.
    static Routine withSchedule(const QString& id, const QString& name, const QString& prompt, const QString& cron,
                                bool isEnabled);
    // The id of the newest run started by hand.
    static std::optional<QString> latestManualRunId(const Routine* routine);
    // "Couldn't save this routine."
    static const QString& saveFailedText();

    // Defined in Routine.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    Routine();
    Routine(const Routine& other);
    Routine(Routine&& other) noexcept;
    Routine& operator=(const Routine& other);
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();
};

// {"type": "cron", "schedule": text}.
JSON cronTrigger(const QString& schedule);

size_t qHash(const RoutineRun& run, size_t seed = 0);
size_t qHash(const Routine& routine, size_t seed = 0);

} // namespace pelmar
