/*
 * Supplies the add-trigger menu with source titles, schedule presets and the cron text for a
 * chosen time of day. A preset with a dayField has no cron of its own; that field goes to
 * dailyCron together with the time.
 */
#include "core/common/L10n.h"
#include "core/routines/RoutineEditing.h"
#include "core/routines/RoutineSchedule.h"

namespace pelmar {

QString RoutineEditing::sourceTitle(const QString& sourceId)
{
    if (sourceId == u"schedule")
        return L10n::string("On a schedule");
    for (const auto& [id, title] : TriggerRow::sources()) {
        if (id == sourceId)
            return title;
    }
    // An id without a title is shown as it stands.
    return sourceId;
}

const QList<RoutineEditing::SchedulePreset>& RoutineEditing::schedulePresets()
{
    // Built on the first call and kept, so the labels stay as L10n returned them then.
    static const QList<SchedulePreset> presets = [] {
        using RoutineSchedule::Shape;
        // With no current shape, switched uses its defaults: "weekly" gives "0 8 * * 1" and
        // "monthly" gives "0 8 1 * *".
        const auto defaultCron = [](const char* kind) {
            return Shape::switched(QString::fromLatin1(kind), std::nullopt).cron();
        };
        return QList<SchedulePreset>{
            {L10n::string("Every hour"), QStringLiteral("0 * * * *"), std::nullopt, false},
            {L10n::string("Every day"), std::nullopt, QStringLiteral("*"), false},
            {L10n::string("Weekdays"), std::nullopt, QStringLiteral("1-5"), false},
            {L10n::string("Every week"), defaultCron("weekly"), std::nullopt, true},
            {L10n::string("Every month"), defaultCron("monthly"), std::nullopt, true},
            {L10n::string("Interval"), defaultCron("interval"), std::nullopt, true},
            {L10n::string("Advanced…"), defaultCron("advanced"), std::nullopt, true},
        };
    }();
    return presets;
}

QString RoutineEditing::dailyCron(int hour, int minute, const QString& dayField)
{
    // Cron puts the minute first: hour 9, minute 30 and "1-5" give "30 9 * * 1-5".
    return QString::number(minute) + u' ' + QString::number(hour) + u" * * " + dayField;
}

} // namespace pelmar
