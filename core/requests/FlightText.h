#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelmar {

// The compact wording of the service's flight texts ("2:30 PM" → "2:30pm",
// "2h 05m" → "2h05m"). Texts that do not have the expected shape pass
// through unchanged or are left out; nothing here fails.
namespace FlightText {

// "2:30 PM" → "2:30pm"; with `keepDayMark` "6:40 AM +1" → "6:40am+1". Any
// other shape comes back unchanged.
QString clock(const QString& text, bool keepDayMark);
// The text up to the first " · ".
QString firstPart(const QString& text);
// "2h 40m" → 160, "45m" → 45, "3h" → 180; none for any other shape. No
// journey lasts thousands of years: a total beyond what 32 bits count
// ("99999999999999999h") is no duration either, rather than a number that
// wrapped around.
std::optional<qint64> minutes(const QString& text);
// The minutes when a 32-bit count holds them, else none: the one bound of
// every duration and sum of durations here.
std::optional<qint64> bounded(qint64 minutes);
// 45 → "45m", 125 → "2h05m", 180 → "3h".
QString duration(qint64 minutes);
// The compact duration of a duration text, else the text unchanged.
QString durationLabel(const QString& text);
// The first part of a stops text; "" for "Nonstop".
QString stopsLabel(const QString& text);
// The subtitle cut at every " · ", empty pieces dropped.
QStringList subtitleParts(const QString& subtitle);
// "Sat, Oct 10 at 2:30pm"; without a day the clock with its day mark.
QString dayAndTime(const QString& day, const QString& clockText);
// "1h 05m in Sacramento" → "1h 05m layover in Sacramento".
QString layoverLine(const QString& text);

} // namespace FlightText

// The size of an airline's logo inside its round mark.
namespace AirlineLogo {

// Width and height at which a `width` × `height` picture fits a round mark
// of `side`, its diagonal 0.92 of the side; (0, 0) for an empty picture.
std::pair<double, double> fit(double width, double height, double side);

} // namespace AirlineLogo

} // namespace pelmar
