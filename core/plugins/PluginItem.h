#pragma once

#include "core/plugins/EffectivePlugin.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginServer.h"

#include <QList>

#include <optional>
#include <variant>

namespace pelmar {

// One row of the installed list: a catalogue plugin with the server rows
// that belong to it, or a server row that belongs to no listed plugin.
struct PluginItem {
    struct Plugin {
        PluginEntry entry;
        PluginInstallMode installMode = PluginInstallMode::user;
        QList<PluginServer> connectors;

        bool operator==(const Plugin&) const = default;
    };
    struct Connector {
        PluginServer server;
        PluginInstallMode installMode = PluginInstallMode::user;

        bool operator==(const Connector&) const = default;
    };

    std::variant<Plugin, Connector> value;

    PluginItem(Plugin plugin) : value(std::move(plugin)) {}
    PluginItem(Connector connector) : value(std::move(connector)) {}

    const Plugin* plugin() const { return std::get_if<Plugin>(&value); }
    const Connector* connector() const { return std::get_if<Connector>(&value); }
    PluginInstallMode installMode() const
    {
        return plugin() ? plugin()->installMode : connector()->installMode;
    }

    bool operator==(const PluginItem&) const = default;
};

namespace Plugins {

// The install state of a catalogue entry.
struct Installed {
    bool isInstalled = false;
    std::optional<EffectivePlugin> plugin;
    std::optional<PluginServer> server;

    bool operator==(const Installed&) const = default;
};

} // namespace Plugins

} // namespace pelmar
