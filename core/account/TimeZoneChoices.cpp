/*
 * Turns the saved time-zone setting into menu entries, labels and sample times. The trimmed
 * override read from the settings feeds both the choice list and the current label, while
 * clockTimes words one instant in each zone, first through an ICU calendar and then through Qt's
 * zone database. No state is kept between calls except a static UTC calendar and the cached
 * formatters.
 */
#include "core/account/TimeZoneChoices.h"

#include "core/base/Blanks.h"
#include "core/common/AppLanguage.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <QTimeZone>

namespace pelmar::TimeZoneChoices {

namespace {

QString trimBlanks(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The locale's language is English: its identifier's base code ("en_GB",
// "en-US"), an empty identifier, "Base", or the C and POSIX locales.
bool englishLocale(const QString& locale)
{
    // Encoding and modifier suffixes are cut off first: "C.UTF-8" becomes "C" and "en_GB.UTF-8"
    // becomes "en_GB", so both tests below see the bare code.
    const QString base = trimBlanks(locale).section(u'.', 0, 0).section(u'@', 0, 0);
    if (base == u"C" || base == u"POSIX")
        return true;
    return AppLanguage::isEnglish(AppLanguage::normalize(base));
}

} // namespace

std::optional<QString> override(const std::optional<JSON>& settings)
{
    if (!settings || !settings->objectPtr() || settings->objectPtr()->isEmpty())
        return std::nullopt;
    const QString* text = JSONRead::string(*settings, u"userTimeZoneOverride");
    if (!text)
        return std::nullopt;
    QString identifier = trimBlanks(*text);
    if (identifier.isEmpty())
        return std::nullopt;
    return identifier;
}

QStringList list(const std::optional<QString>& override, const QStringList& known)
{
    QStringList choices{QString::fromUtf16(automatic)};
    // An override outside `known` gets an entry of its own, so the current choice can still be
    // shown; one already in `known` is not repeated. Override X with known A, B gives auto, X, A,
    // B.
    if (override && !known.contains(*override))
        choices.append(*override);
    choices.append(known);
    return choices;
}

QString displayName(const QString& identifier)
{
    QString name = identifier;
    return name.replace(u'_', u' ');
}

QString autoLabel(const std::optional<QString>& detected)
{
    if (detected)
        return L10n::string("Auto-detect (%1)").arg(displayName(*detected));
    return L10n::string("Auto-detect");
}

QString label(const std::optional<QString>& override, const std::optional<QString>& detected)
{
    return override ? displayName(*override) : autoLabel(detected);
}

QList<std::optional<QString>> clockTimes(const QStringList& identifiers, const QDateTime& at, const QString& locale)
{
    static const ChatCalendar utc(QStringLiteral("gregorian"), QStringLiteral("UTC"));
    // English keeps the fixed 12-hour clock with a plain space ("3:05 PM")
    // whatever its region's own; another language its locale's clock.
    const bool english = englishLocale(locale);
    const auto formatter = [&](const ChatCalendar& calendar) {
        return english ? cachedPatternFormatter(QStringLiteral("h:mm a"), calendar, QStringLiteral("en_US"))
                       : cachedDateFormatter(QStringLiteral("jmm"), calendar, locale);
    };
    QList<std::optional<QString>> times;
    times.reserve(identifiers.size());
    for (const QString& identifier : identifiers) {
        // Each identifier adds exactly one entry, even when it has no time, so the results line up
        // by index with `identifiers`; clockTime's first() relies on this too.
        if (identifier.isEmpty()) {
            times.append(std::nullopt);
            continue;
        }
        const ChatCalendar calendar(QStringLiteral("gregorian"), identifier);
        // A different id read back means the calendar is not on the requested zone, and its time
        // would be shown under the wrong name.
        if (calendar.timeZone() == identifier) {
            times.append(formatter(calendar)->format(at));
            continue;
        }
        // A zone newer than ICU's own data (America/Ciudad_Juarez) that the
        // system's database, which the menu lists, knows: its wall time
        // from there, worded on a UTC clock.
        const QByteArray id = identifier.toLatin1();
        if (!QTimeZone::isTimeZoneIdAvailable(id)) {
            times.append(std::nullopt);
            continue;
        }
        const QDateTime local = at.toTimeZone(QTimeZone(id));
        // The wall time is relabelled as UTC, not converted: 15:05 in the zone becomes 15:05 UTC,
        // which the UTC calendar's formatter prints unchanged.
        times.append(formatter(utc)->format(QDateTime(local.date(), local.time(), QTimeZone::utc())));
    }
    return times;
}

std::optional<QString> clockTime(const QString& identifier, const QDateTime& at, const QString& locale)
{
    return clockTimes({identifier}, at, locale).first();
}

} // namespace pelmar::TimeZoneChoices
