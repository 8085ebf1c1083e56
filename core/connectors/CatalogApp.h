#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// An app of the service's app catalogue: the connector key, the display
// name, the description, the app's own MCP server address and the Composio
// toolkit when the app signs in through Composio; then the catalogue's own
// name, category and whether it is listed but not yet connectable. The
// store fills it from the catalogue answer.
struct CatalogApp {
    QString id;
    QString title;
    QString summary;
    std::optional<QString> serverURL;
    std::optional<QString> composioToolkit;
    QString name;
    QString category;
    bool comingSoon = false;

    bool operator==(const CatalogApp&) const = default;
};

} // namespace pelmar
