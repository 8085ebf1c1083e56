#pragma once

#include "core/wire/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The account's time-zone setting: "userTimeZoneOverride" holds the chosen
// zone id, or the empty string for automatic detection; "userTimeZone" the
// zone the client reports.
namespace TimeZoneChoices {

// The choice that stands for automatic detection.
inline constexpr char16_t automatic[] = u"auto";

// The saved override in the whole host-settings object: the trimmed
// "userTimeZoneOverride" string; none when it is missing, not a string or
// blank (automatic). The id is not looked up.
std::optional<QString> override(const std::optional<JSON>& settings);
// "auto", then the override when `known` lacks it, then `known` in order.
QStringList list(const std::optional<QString>& override, const QStringList& known);
// The id with "_" read as a blank: "America/New York".
QString displayName(const QString& identifier);
// "Auto-detect (America/Los Angeles)", or "Auto-detect" without a zone.
QString autoLabel(const std::optional<QString>& detected);
// The override's display name, else the automatic label.
QString label(const std::optional<QString>& override, const std::optional<QString>& detected);
// The time at `at` in each zone in `locale` (an ICU/Qt locale id such as
// "de_DE"; the window passes `formattingLocale`): "3:05 PM" whenever the
// locale's language is English (en_GB too), else the locale's own clock
// ("15:05" in de_DE); none for a zone the system does not know.
QList<std::optional<QString>> clockTimes(const QStringList& identifiers, const QDateTime& at, const QString& locale);
std::optional<QString> clockTime(const QString& identifier, const QDateTime& at, const QString& locale);

} // namespace TimeZoneChoices

} // namespace pelmar
