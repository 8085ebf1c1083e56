#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// An app of the service's app catalogue. The connect flow reads the
// connector key, the display name, the description, the app's own MCP
// server address and the Composio toolkit (present when the app signs in
// through Composio); the store keeps the rest for its lists.
struct CatalogApp {
    QString id;
    QString name;
    QString title;
    QString summary;
    QString category;
    bool comingSoon = false;
    std::optional<QString> serverURL;
    std::optional<QString> composioToolkit;

    bool operator==(const CatalogApp&) const = default;

    // One element of the catalogue answer: none unless an object with a
    // non-empty "id" or "pluginId". The name falls back to the id, the
    // title ("displayName", else a non-empty "name") to the id.
    static std::optional<CatalogApp> decode(const JSON& value);
};

} // namespace pelmar
