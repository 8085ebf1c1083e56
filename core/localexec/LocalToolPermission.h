#pragma once

#include "core/wire/JSON.h"

#include <QString>

#include <optional>

namespace pelmar {

// How far agents may act on this computer: always, ask (each action waits
// for the person) or never. The person picks a choice; the team's admin may
// set a ceiling; the stricter of the two is in effect.
enum class LocalToolPermission { Always, Ask, Never };

namespace LocalToolPermissions {

inline constexpr LocalToolPermission all[] = {LocalToolPermission::Always, LocalToolPermission::Ask,
                                              LocalToolPermission::Never};

// "always", "ask", "never", matched exactly.
std::optional<LocalToolPermission> fromRaw(const QString& raw);
QString rawValue(LocalToolPermission permission);
LocalToolPermission storedOrAsk(const std::optional<QString>& raw);
int permissiveness(LocalToolPermission permission);
LocalToolPermission effective(LocalToolPermission choice, std::optional<LocalToolPermission> ceiling);
bool isCapped(LocalToolPermission choice, std::optional<LocalToolPermission> ceiling);
QString label(LocalToolPermission permission);
// "Your team's admin allows at most "…"".
QString ceilingNotice(LocalToolPermission ceiling);
// The ceiling named by the team-admin settings' "localToolControls"
// ."permissionCeiling" (1 never, 2 ask, 3 always); none for anything else.
std::optional<LocalToolPermission> teamCeiling(const std::optional<JSON>& teamSettings);

} // namespace LocalToolPermissions

} // namespace pelmar
