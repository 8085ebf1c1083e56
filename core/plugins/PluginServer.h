#pragma once

#include "core/plugins/PluginInstallMode.h"

#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// One row of an MCP server for one account. A server with several accounts
// has several rows that share its id, so a row has no identity of its own.
struct PluginServer {
    QString id;
    QString name;
    std::optional<QString> url;
    std::optional<QString> command;
    QString transport;
    // "connected", "disconnected", "initializing", "needsAuth", "error",
    // "disabledByTeamAdminPolicy"; carried through as the service sends it.
    QString status;
    std::optional<QString> statusDetail;
    qint64 toolCount = 0;
    QString serverIdentifier;
    QString rowServerIdentifier;
    QString accountKey;
    std::optional<QString> pluginId;
    bool isTeamServer = false;
    bool isRequired = false;
    bool managedByTeamPluginPolicy = false;

    bool operator==(const PluginServer&) const = default;

    // The account key of a server's default account.
    static const QString& defaultAccountKey();

    // None unless `value` is an object with a non-empty "id".
    static std::optional<PluginServer> decode(const JSON& value);

    // teamRequired when the team provides, requires or governs the row;
    // otherwise user (a row is never teamDefault).
    PluginInstallMode installMode() const;
    bool isDefaultAccount() const { return accountKey == defaultAccountKey(); }
};

} // namespace pelmar
