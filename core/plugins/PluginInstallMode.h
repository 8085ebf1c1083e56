#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// How a plugin came to be installed for the user's agents.
enum class PluginInstallMode : quint8 {
    teamRequired, // "team-required": the team requires it; the user can't remove it
    teamDefault,  // "team-default": the team added it; the user may remove it
    user,         // "user": the user added it
};

namespace PluginInstallModes {

// Exactly one of the three raw strings, case-sensitive; any other gives none.
std::optional<PluginInstallMode> fromRawValue(QStringView raw);
QString rawValue(PluginInstallMode mode);

} // namespace PluginInstallModes

size_t qHash(PluginInstallMode mode, size_t seed = 0);

} // namespace pelmar
