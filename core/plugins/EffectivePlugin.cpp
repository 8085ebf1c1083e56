/*
 * Decodes one installed plugin from a service answer, refusing it without a plugin id.
 */
#include "core/plugins/EffectivePlugin.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<EffectivePlugin> EffectivePlugin::decode(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    std::optional<QString> pluginId = text(value, u"pluginId");
    if (!pluginId)
        return std::nullopt;
    // A missing mode ends up like an unknown word, as a user install. `displayName` stays absent
    // when there is none, leaving the fallback to the caller.
    const QString* mode = string(value, u"installMode");
    return EffectivePlugin{
        .pluginId = *pluginId,
        .displayName = text(value, u"displayName"),
        .isEnabled = flag(value, u"isEnabled"),
        .installMode = (mode ? PluginInstallModes::fromRawValue(*mode) : std::nullopt).value_or(PluginInstallMode::user),
        .hasTeamConfiguredVariables = flag(value, u"hasTeamConfiguredVariables"),
    };
}

} // namespace pelmar
