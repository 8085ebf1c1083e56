#pragma once

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One desktop MCP server row of the account: one app and one signed-in
// account of it. Rows of the same server differ by their account key.
struct ConnectedApp {
    QString serverId;
    QString name;
    std::optional<QString> pluginId;
    QString accountKey = QStringLiteral("default");
    // "connected", "needs-auth" or whatever else the service says.
    QString status;
    qint64 toolCount = 0;
    QString serverIdentifier;
    std::optional<QString> url;
    bool isTeamServer = false;

    // The server id and the account key joined by U+001F.
    QString id() const { return serverId + QChar(0x1F) + accountKey; }

    bool operator==(const ConnectedApp&) const = default;

    // One element of a server list: none unless it is an object with a
    // non-empty "id". The name falls back to the id, the server identifier
    // to the name.
    static std::optional<ConnectedApp> decode(const JSON& value);
};

// One tool of a server, named uniquely within it.
struct AppTool {
    QString name;
    std::optional<QString> title;
    std::optional<QString> summary;
    bool isDisabled = false;

    const QString& id() const { return name; }

    bool operator==(const AppTool&) const = default;

    // None unless the element is an object with a non-empty "name".
    static std::optional<AppTool> decode(const JSON& value);
};

} // namespace pelmar
