/*
 * Maps install modes to and from their raw strings; rawValue and fromRawValue are inverses for the
 * three modes, so a new mode needs a branch in both.
 */
#include "core/plugins/PluginInstallMode.h"

#include <QHashFunctions>

namespace pelmar {

namespace PluginInstallModes {

std::optional<PluginInstallMode> fromRawValue(QStringView raw)
{
    if (raw == u"team-required")
        return PluginInstallMode::teamRequired;
    if (raw == u"team-default")
        return PluginInstallMode::teamDefault;
    if (raw == u"user")
        return PluginInstallMode::user;
    return std::nullopt;
}

QString rawValue(PluginInstallMode mode)
{
    switch (mode) {
    case PluginInstallMode::teamRequired:
        return QStringLiteral("team-required");
    case PluginInstallMode::teamDefault:
        return QStringLiteral("team-default");
    case PluginInstallMode::user:
        // Shares the return below, which a value outside the enumerators reaches too.
        break;
    }
    return QStringLiteral("user");
}

} // namespace PluginInstallModes

size_t qHash(PluginInstallMode mode, size_t seed)
{
    // Equal modes share one string and so one hash.
    return qHash(PluginInstallModes::rawValue(mode), seed);
}

} // namespace pelmar
