#include "core/routines/RoutineStrings.h"

#include "core/common/L10n.h"

namespace pelmar::RoutineStrings {

QString keyed(const char* key, const char* english)
{
    // A key without an entry comes back unchanged.
    const QString found = L10n::string(key);
    if (found == QLatin1StringView(key))
        return QString::fromUtf8(english);
    return found;
}

} // namespace pelmar::RoutineStrings
