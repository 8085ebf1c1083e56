#pragma once

#include <QStringView>

#include <optional>

namespace pelmar {

// Times the account service sends as ISO 8601 internet date-times
// ("2025-03-05T10:00:00.123Z", "2025-03-05T11:00:00+01:00"): a full date, a
// time with seconds and optional fractional seconds, and a zone, which is
// required. A date alone, a time without a zone, or anything else reads as
// no time.
namespace InternetDate {

// Milliseconds since 1970, rounded to the nearest whole millisecond with
// halves away from zero.
std::optional<double> parseMs(QStringView text);

} // namespace InternetDate

} // namespace pelmar
