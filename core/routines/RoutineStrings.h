#pragma once

#include <QString>

namespace pelmar {

// Lookups of the routine texts beside `L10n::string` (which takes the
// English text as its key): texts filed under a named key.
namespace RoutineStrings {

// The entry under a named key ("schedule.onWeekdays"), or `english` when the
// string table has none. Placeholders are Qt's %1, %2.
QString keyed(const char* key, const char* english);

} // namespace RoutineStrings

} // namespace pelmar
