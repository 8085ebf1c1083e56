#pragma once

#include "core/plugins/PluginInstallMode.h"

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// A catalogue plugin as installed for the user's agents (the account's
// install, read without an agent).
struct EffectivePlugin {
    QString pluginId;
    std::optional<QString> displayName;
    bool isEnabled = false;
    PluginInstallMode installMode = PluginInstallMode::user;
    // The user's team has filled in the plugin's setup values.
    bool hasTeamConfiguredVariables = false;

    bool operator==(const EffectivePlugin&) const = default;

    // None unless `value` is an object with a non-empty "pluginId"; an
    // unknown install mode reads as a user install.
    static std::optional<EffectivePlugin> decode(const JSON& value);
};

} // namespace pelmar
