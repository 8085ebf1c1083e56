#pragma once

namespace pelmar {

class AppCatalog;
class AppStore;
class DesktopConnector;
class PluginsState;
class ServiceLink;
class Theme;
struct ViewHooks;
class WindowState;

// The window's models the connectors' panel reads: the store and the
// chosen agent its lists follow, the panel's own state, the look, and the
// presenter that connects an app's accounts.
struct PluginsParts {
    AppStore& store;
    Theme& theme;
    PluginsState& plugins;
    WindowState& window;
    DesktopConnector& connector;
    // The window's hooks: where a page's links open.
    const ViewHooks& hooks;
    // The store's announcements and its connected apps, for a plugin's page
    // and its accounts cards.
    const ServiceLink& service;
    AppCatalog& apps;
};

} // namespace pelmar
