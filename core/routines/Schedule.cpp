/*
 * Reads cron text into one of a few plain schedules and writes it back as cron text or as a
 * sentence. parse splits the text into fields and tries the shapes from the most open to the most
 * specific, and whatever fits none of them is kept whole as Custom. cron, wording and qHash each
 * visit the variant and choose a branch by its type, so a new alternative needs a branch in all
 * three. Clock times, ordinals and weekday names come from RoutineWords.
 */
#include "core/routines/Schedule.h"

#include "core/common/L10n.h"
#include "core/routines/RoutineWords.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace pelmar {

namespace {

// A decimal integer with an optional sign that fits in 64 bits.
std::optional<qint64> readInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) {
        negative = text.at(0) == u'-';
        ++i;
    }
    // Empty text and a lone sign both end here, as neither has a digit.
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches the 64-bit minimum.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        // Compared with the ASCII digits directly, so digits of other scripts are refused.
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, because signed overflow is undefined. The division truncates
        // toward zero, which gives the exact bound: at -922337203685477580 a further 8 still fits
        // and lands on the minimum, while a further 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

// The count after "*/", when the field is one.
std::optional<qint64> stepOf(QStringView field)
{
    if (!field.startsWith(u"*/") || field.size() == 2)
        return std::nullopt;
    return readInteger(field.mid(2));
}

QString n(qint64 value)
{
    return QString::number(value);
}

} // namespace

Schedule Schedule::parse(const QString& text)
{
    QList<QStringView> fields;
    const QStringView view(text);
    qsizetype start = -1;
    // Runs one step past the end and treats that position as a blank, so a field that touches the
    // end of the text is still closed. Runs of blanks produce no empty fields.
    for (qsizetype i = 0; i <= view.size(); ++i) {
        const bool blank = i == view.size() || view.at(i).isSpace();
        if (blank && start >= 0) {
            fields.append(view.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    const Schedule custom{Custom{text}};
    // Empty text has no fields and so becomes a Custom holding it, which wording() shows as "No
    // schedule".
    if (fields.size() != 5)
        return custom;
    const QStringView minute = fields.at(0), hour = fields.at(1), dayOfMonth = fields.at(2), month = fields.at(3),
                     dayOfWeek = fields.at(4);
    const auto star = [](QStringView field) { return field == u"*"; };

    if (!star(month))
        return custom;
    if (const auto count = stepOf(minute); count && star(hour) && star(dayOfMonth) && star(dayOfWeek))
        return Schedule{EveryMinutes{*count}};
    const std::optional<qint64> m = readInteger(minute);
    if (!m)
        return custom;
    if (const auto count = stepOf(hour); count && star(dayOfMonth) && star(dayOfWeek) && *m == 0)
        return Schedule{EveryHours{*count}};
    if (star(hour) && star(dayOfMonth) && star(dayOfWeek))
        return Schedule{Hourly{*m}};
    const std::optional<qint64> h = readInteger(hour);
    if (!h)
        return custom;
    if (star(dayOfMonth) && star(dayOfWeek))
        return Schedule{Daily{*h, *m}};
    // Matched as exact text, so an equal range written another way, such as "1,2,3,4,5", stays
    // Custom.
    if (star(dayOfMonth) && dayOfWeek == u"1-5")
        return Schedule{Weekdays{*h, *m}};
    if (star(dayOfMonth)) {
        // Cron accepts both 0 and 7 for Sunday. Folding 7 into 0 makes the two compare equal, and
        // "0 9 * * 7" is written back as "0 9 * * 0".
        if (const auto w = readInteger(dayOfWeek); w && *w >= 0 && *w <= 7)
            return Schedule{Weekly{*w == 7 ? 0 : *w, *h, *m}};
        return custom;
    }
    // A text that sets both the day of the month and the day of the week matches neither branch
    // and stays Custom.
    if (star(dayOfWeek)) {
        if (const auto d = readInteger(dayOfMonth); d && *d >= 1 && *d <= 31)
            return Schedule{Monthly{*d, *h, *m}};
    }
    return custom;
}

// Writes the normal form rather than the text that was parsed: " +5  9 * * *" comes back as "5 9 *
// * *". Custom text is returned untouched.
QString Schedule::cron() const
{
    return std::visit(
        [](const auto& s) -> QString {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Hourly>)
                return n(s.minute) + u" * * * *";
            else if constexpr (std::is_same_v<T, Daily>)
                return n(s.minute) + u' ' + n(s.hour) + u" * * *";
            else if constexpr (std::is_same_v<T, Weekdays>)
                return n(s.minute) + u' ' + n(s.hour) + u" * * 1-5";
            else if constexpr (std::is_same_v<T, Weekly>)
                return n(s.minute) + u' ' + n(s.hour) + u" * * " + n(s.weekday);
            else if constexpr (std::is_same_v<T, Monthly>)
                return n(s.minute) + u' ' + n(s.hour) + u' ' + n(s.day) + u" * *";
            else if constexpr (std::is_same_v<T, EveryMinutes>)
                return u"*/" + n(std::max<qint64>(s.count, 1)) + u" * * * *";
            else if constexpr (std::is_same_v<T, EveryHours>)
                return u"0 */" + n(std::max<qint64>(s.count, 1)) + u" * * *";
            else
                return s.text;
        },
        value);
}

QString Schedule::wording() const
{
    return std::visit(
        [](const auto& s) -> QString {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Hourly>) {
                if (s.minute == 0)
                    return L10n::string("Every hour");
                // Pads to two digits, so minute 5 reads ":05".
                return L10n::string("Every hour at %1").arg(QString::asprintf(":%02lld", s.minute));
            } else if constexpr (std::is_same_v<T, Daily>)
                return L10n::string("Every day at %1").arg(timeText(s.hour, s.minute));
            else if constexpr (std::is_same_v<T, Weekdays>)
                return L10n::string("Weekdays at %1").arg(timeText(s.hour, s.minute));
            else if constexpr (std::is_same_v<T, Weekly>)
                return L10n::string("Every %1 at %2")
                    .arg(weekdayNames().at(((s.weekday % 7) + 7) % 7), timeText(s.hour, s.minute));
            else if constexpr (std::is_same_v<T, Monthly>)
                return L10n::string("Every month on the %1 at %2").arg(dayText(s.day), timeText(s.hour, s.minute));
            else if constexpr (std::is_same_v<T, EveryMinutes>)
                return s.count == 1 ? L10n::string("Every minute") : L10n::string("Every %1 minutes").arg(s.count);
            else if constexpr (std::is_same_v<T, EveryHours>)
                return s.count == 1 ? L10n::string("Every hour") : L10n::string("Every %1 hours").arg(s.count);
            else
                return s.text.isEmpty() ? L10n::string("No schedule") : L10n::string("Custom (%1)").arg(s.text);
        },
        value);
}

QString Schedule::timeText(qint64 hour, qint64 minute)
{
    return RoutineWords::timeText(hour, minute);
}

QString Schedule::dayText(qint64 day)
{
    return RoutineWords::ordinal(day);
}

const QStringList& Schedule::weekdayNames()
{
    return RoutineWords::dayNames();
}

size_t qHash(const Schedule& schedule, size_t seed)
{
    // The alternative's index goes in first, so that Daily and Weekdays at the same time, or 2
    // minutes and 2 hours, start from different seeds.
    seed = qHashMulti(seed, schedule.value.index());
    return std::visit(
        [seed](const auto& s) -> size_t {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Schedule::Hourly>)
                return qHashMulti(seed, s.minute);
            else if constexpr (std::is_same_v<T, Schedule::Daily> || std::is_same_v<T, Schedule::Weekdays>)
                return qHashMulti(seed, s.hour, s.minute);
            else if constexpr (std::is_same_v<T, Schedule::Weekly>)
                return qHashMulti(seed, s.weekday, s.hour, s.minute);
            else if constexpr (std::is_same_v<T, Schedule::Monthly>)
                return qHashMulti(seed, s.day, s.hour, s.minute);
            else if constexpr (std::is_same_v<T, Schedule::Custom>)
                return qHashMulti(seed, s.text);
            else
                return qHashMulti(seed, s.count);
        },
        schedule.value);
}

} // namespace pelmar
