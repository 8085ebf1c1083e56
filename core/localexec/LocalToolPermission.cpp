/*
 * Converts the permission setting to and from its stored string and combines the person's choice
 * with the team's ceiling. The comparison runs on a numeric rank, and the stricter side wins.
 * Values that cannot be read fall back to asking for the person's choice, and to no ceiling for
 * the team's.
 */
#include "core/localexec/LocalToolPermission.h"

#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar::LocalToolPermissions {

std::optional<LocalToolPermission> fromRaw(const QString& raw)
{
    if (raw == u"always")
        return LocalToolPermission::Always;
    if (raw == u"ask")
        return LocalToolPermission::Ask;
    if (raw == u"never")
        return LocalToolPermission::Never;
    return std::nullopt;
}

QString rawValue(LocalToolPermission permission)
{
    switch (permission) {
    case LocalToolPermission::Always:
        return QStringLiteral("always");
    case LocalToolPermission::Ask:
        return QStringLiteral("ask");
    case LocalToolPermission::Never:
        break;
    }
    return QStringLiteral("never");
}

// A missing setting and an unknown string both become Ask, so neither grants Always by accident.
LocalToolPermission storedOrAsk(const std::optional<QString>& raw)
{
    return raw ? fromRaw(*raw).value_or(LocalToolPermission::Ask) : LocalToolPermission::Ask;
}

// Only the order of these ranks matters. They are not the numbers of the team settings, where 1
// means Never and not Ask.
int permissiveness(LocalToolPermission permission)
{
    switch (permission) {
    case LocalToolPermission::Always:
        return 2;
    case LocalToolPermission::Ask:
        return 1;
    case LocalToolPermission::Never:
        break;
    }
    return 0;
}

LocalToolPermission effective(LocalToolPermission choice, std::optional<LocalToolPermission> ceiling)
{
    // Being capped implies that a ceiling is set, so reading it is valid. Always under a ceiling
    // of Ask gives Ask; Never under a ceiling of Always stays Never.
    return isCapped(choice, ceiling) ? *ceiling : choice;
}

bool isCapped(LocalToolPermission choice, std::optional<LocalToolPermission> ceiling)
{
    // A choice equal to the ceiling is not capped.
    return ceiling && permissiveness(*ceiling) < permissiveness(choice);
}

QString label(LocalToolPermission permission)
{
    switch (permission) {
    case LocalToolPermission::Always:
        return L10n::string("Always allow");
    case LocalToolPermission::Ask:
        return L10n::string("Ask every time");
    case LocalToolPermission::Never:
        break;
    }
    return L10n::string("Never allow");
}

QString ceilingNotice(LocalToolPermission ceiling)
{
    return L10n::string("Your team's admin allows at most \"%1\"").arg(label(ceiling));
}

std::optional<LocalToolPermission> teamCeiling(const std::optional<JSON>& teamSettings)
{
    if (!teamSettings)
        return std::nullopt;
    const auto level = JSONRead::whole(JSONRead::at(*teamSettings, u"localToolControls"), u"permissionCeiling");
    // An absent level becomes 0 and takes the default branch, like any number outside 1 to 3.
    switch (level.value_or(0)) {
    case 1:
        return LocalToolPermission::Never;
    case 2:
        return LocalToolPermission::Ask;
    case 3:
        return LocalToolPermission::Always;
    default:
        return std::nullopt;
    }
}

} // namespace pelmar::LocalToolPermissions
