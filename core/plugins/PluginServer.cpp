/*
 * Turns one JSON object into a server row and derives from its team flags how it counts as
 * installed. Missing fields borrow from fields read before them, so the order of the assignments
 * in decode matters. A row without an account key gets the default one, which is what
 * isDefaultAccount compares against.
 */
#include "core/plugins/PluginServer.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

const QString& PluginServer::defaultAccountKey()
{
    static const QString key = QStringLiteral("default");
    return key;
}

std::optional<PluginServer> PluginServer::decode(const JSON& value)
{
    using namespace JSONRead;
    if (!value.objectPtr())
        return std::nullopt;
    std::optional<QString> id = text(value, u"id");
    if (!id)
        return std::nullopt;
    PluginServer server;
    server.id = *id;
    server.name = stringOr(value, u"name", server.id);
    server.url = text(value, u"url");
    server.command = text(value, u"command");
    server.transport = stringOr(value, u"transport");
    server.status = stringOr(value, u"status");
    server.statusDetail = text(value, u"statusDetail");
    server.toolCount = whole(value, u"toolCount").value_or(0);
    // The fallbacks chain: with only the id "a" given, name, serverIdentifier and
    // rowServerIdentifier all become "a"; a given serverIdentifier "b" also becomes the row's.
    server.serverIdentifier = stringOr(value, u"serverIdentifier", server.id);
    server.rowServerIdentifier = stringOr(value, u"rowServerIdentifier", server.serverIdentifier);
    server.accountKey = text(value, u"accountKey").value_or(defaultAccountKey());
    server.pluginId = text(value, u"pluginId");
    server.isTeamServer = flag(value, u"isTeamServer");
    server.isRequired = flag(value, u"isRequired");
    server.managedByTeamPluginPolicy = flag(value, u"managedByTeamPluginPolicy");
    return server;
}

PluginInstallMode PluginServer::installMode() const
{
    // One flag is enough for teamRequired.
    return isTeamServer || isRequired || managedByTeamPluginPolicy ? PluginInstallMode::teamRequired
                                                                   : PluginInstallMode::user;
}

} // namespace pelmar
