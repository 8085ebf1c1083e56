/*
 * Reads schedule text into values, either an interval through parseEvery or five cron fields
 * through Cron::parse. Cron::parse cuts off a zone prefix, swaps a macro for its fields, has
 * parseField expand each field into a set of numbers and checks the zone last. A failure in one
 * step gives none for the whole text, so callers get no half-read schedule. parseEvery expects
 * normalized text, while isValid and Cron::parse normalize for themselves.
 */
#include "core/routines/RoutineSchedule.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace pelmar::RoutineSchedule {

namespace {

struct Bounds {
    int lowest;
    int highest;
};

// In the order of the text: minute, hour, day of month, month, day of week. The last goes up to 7
// so that Sunday can be written as 0 or 7; Cron::parse folds the 7 afterwards.
constexpr std::array<Bounds, 5> fieldBounds{{{0, 59}, {0, 23}, {1, 31}, {1, 12}, {0, 7}}};

// A number as the C locale writes it ("5", "05", "+5", "5.0"), whole and
// below 10^15 in magnitude. The C locale keeps a user's decimal comma from
// changing what a schedule means.
std::optional<qint64> readNumber(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // Below 1e15 a double holds every whole number exactly, so the cast to qint64 loses nothing.
    // Infinity and NaN must be turned away before it.
    if (!ok || !std::isfinite(value) || value != std::floor(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    return qint64(value);
}

const QRegularExpression& zonePrefix()
{
    // White space must follow the zone, so "TZ=UTC" alone does not match and later fails the count
    // of five fields.
    static const QRegularExpression re(QStringLiteral(R"(^(?:CRON_TZ|TZ)=(\S+)\s+)"));
    return re;
}

const QRegularExpression& everyPattern()
{
    // \z matches only at the very end, where $ would also allow a final line break.
    static const QRegularExpression re(QStringLiteral(R"(^@every\s+(\d+)\s*(s|m|h|d)\z)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A zone of the system's time-zone database. Qt also makes zones of its own
// from offsets ("UTC+05:00", "utc"); the service knows none of those, so a
// schedule written with one would be accepted here and refused there.
// The database also opens its files by path, so "./UTC", "/UTC" or
// "Europe//Berlin" would reach a zone that the service, which looks names up
// exactly, does not know: each part of the name must be a plain name.
bool isKnownZone(const QString& id)
{
    if (id.startsWith(u"UTC", Qt::CaseInsensitive) && id != u"UTC")
        return false;
    for (const QStringView part : QStringView(id).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (const QChar c : part) {
            // isLetterOrNumber accepts letters of any script, hence the ASCII test beside it.
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_' && c != u'-' && c != u'+' && c != u'.')
                return false;
        }
    }
    return QTimeZone(id.toUtf8()).isValid();
}

} // namespace

const QHash<QString, QString>& cronMacros()
{
    static const QHash<QString, QString> macros{
        {QStringLiteral("@hourly"), QStringLiteral("0 * * * *")},
        {QStringLiteral("@daily"), QStringLiteral("0 0 * * *")},
        {QStringLiteral("@midnight"), QStringLiteral("0 0 * * *")},
        {QStringLiteral("@weekly"), QStringLiteral("0 0 * * 0")},
        {QStringLiteral("@monthly"), QStringLiteral("0 0 1 * *")},
        {QStringLiteral("@yearly"), QStringLiteral("0 0 1 1 *")},
        {QStringLiteral("@annually"), QStringLiteral("0 0 1 1 *")},
    };
    return macros;
}

QString normalize(const QString& text)
{
    return text.simplified();
}

std::optional<Every> parseEvery(const QString& text)
{
    const QRegularExpressionMatch match = everyPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 amount = match.capturedView(1).toLongLong(&ok);
    // An amount too large for qint64 clears `ok` and is turned away just like 0.
    if (!ok || amount < 1)
        return std::nullopt;
    return Every{amount, match.captured(2).toLower()};
}

bool isValid(const QString& text)
{
    const QString normalized = normalize(text);
    return parseEvery(normalized).has_value() || Cron::parse(normalized).has_value();
}

// Unites the values of the comma-separated items, each a range with an optional step: "10-20/5,40"
// gives 10, 15, 20 and 40. Overlapping items merge in the set, and one bad item fails the field.
std::optional<std::set<int>> Cron::parseField(QStringView field, int lowest, int highest)
{
    std::set<int> values;
    for (QStringView item : field.split(u',')) {
        const QList<QStringView> pieces = item.split(u'/');
        if (pieces.size() > 2)
            return std::nullopt;
        qint64 step = 1;
        if (pieces.size() == 2) {
            const std::optional<qint64> read = readNumber(pieces.at(1));
            if (!read || *read < 1)
                return std::nullopt;
            step = *read;
        }
        const QStringView range = pieces.at(0);
        qint64 first = 0;
        qint64 last = 0;
        if (range.isEmpty() || range == u"*") {
            first = lowest;
            last = highest;
        } else if (range.contains(u'-')) {
            const QList<QStringView> bounds = range.split(u'-');
            const std::optional<qint64> low = readNumber(bounds.at(0));
            const std::optional<qint64> high = readNumber(bounds.size() > 1 ? bounds.at(1) : QStringView());
            if (!low || !high)
                return std::nullopt;
            first = *low;
            last = *high;
        } else {
            const std::optional<qint64> number = readNumber(range);
            if (!number)
                return std::nullopt;
            first = *number;
            // A single number with a step runs on to the end of the field: "5/15" in the minutes
            // gives 5, 20, 35 and 50.
            last = pieces.size() == 2 ? highest : *number;
        }
        // Ranges do not wrap, so "22-4" fails. Past this check the loop adds at least `first`,
        // which keeps the sets from being empty, and each value fits an int.
        if (first < lowest || last > highest || last < first)
            return std::nullopt;
        for (qint64 value = first; value <= last; value += step)
            values.insert(int(value));
    }
    return values;
}

std::optional<Cron> Cron::parse(const QString& text)
{
    QString rest = normalize(text);
    std::optional<QString> zone;
    if (const QRegularExpressionMatch match = zonePrefix().match(rest); match.hasMatch()) {
        zone = match.captured(1);
        rest = rest.mid(match.capturedEnd(0));
    }
    // Comes after the zone is cut off, so "TZ=UTC @daily" is read as well.
    if (const auto macro = cronMacros().constFind(rest.toLower()); macro != cronMacros().constEnd())
        rest = *macro;

    // Normalizing left single spaces, so no field is empty; empty text gives one piece and fails
    // the count.
    const QStringList fields = rest.split(u' ');
    if (fields.size() != 5)
        return std::nullopt;
    std::array<std::set<int>, 5> sets;
    for (qsizetype i = 0; i < 5; ++i) {
        std::optional<std::set<int>> values = parseField(fields.at(i), fieldBounds[i].lowest, fieldBounds[i].highest);
        if (!values)
            return std::nullopt;
        sets[i] = std::move(*values);
    }
    if (zone && !isKnownZone(*zone))
        return std::nullopt;
    // Must follow the range check in parseField: "5-7" is read as 5, 6, 7 and stored as 0, 5, 6.
    // For "*" this leaves seven days, not eight.
    if (sets[4].erase(7) > 0)
        sets[4].insert(0);

    Cron cron;
    cron.minute = std::move(sets[0]);
    cron.hour = std::move(sets[1]);
    cron.dayOfMonth = std::move(sets[2]);
    cron.month = std::move(sets[3]);
    cron.dayOfWeek = std::move(sets[4]);
    // `fields` holds the text after macro expansion, so "@monthly" has "1" here and counts as
    // restricted.
    cron.isDayOfMonthRestricted = fields.at(2) != u"*";
    cron.isDayOfWeekRestricted = fields.at(4) != u"*";
    cron.timeZone = std::move(zone);
    return cron;
}

} // namespace pelmar::RoutineSchedule
