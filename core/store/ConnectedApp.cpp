/*
 * Turns single elements of the service's JSON lists into app and tool values; only a missing
 * identifying text rejects an element, other gaps become unset fields or defaults.
 */
#include "core/store/ConnectedApp.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

std::optional<ConnectedApp> ConnectedApp::decode(const JSON& value)
{
    const std::optional<QString> serverId = JSONRead::text(value, u"id");
    if (!serverId)
        return std::nullopt;
    ConnectedApp app;
    app.serverId = *serverId;
    app.name = JSONRead::stringOr(value, u"name", *serverId);
    app.pluginId = JSONRead::text(value, u"pluginId");
    app.accountKey = JSONRead::text(value, u"accountKey").value_or(QStringLiteral("default"));
    app.status = JSONRead::stringOr(value, u"status");
    app.toolCount = JSONRead::whole(value, u"toolCount").value_or(0);
    // Needs the name resolved above: an element holding only the id "a1" gets "a1" as name and as
    // server identifier.
    app.serverIdentifier = JSONRead::text(value, u"serverIdentifier").value_or(app.name);
    app.url = JSONRead::text(value, u"url");
    app.isTeamServer = JSONRead::boolean(value, u"isTeamServer").value_or(false);
    return app;
}

std::optional<AppTool> AppTool::decode(const JSON& value)
{
    const std::optional<QString> name = JSONRead::text(value, u"name");
    if (!name)
        return std::nullopt;
    // Filled by position, so the order must match the fields of AppTool; "description" lands in
    // summary.
    return AppTool{*name, JSONRead::text(value, u"title"), JSONRead::text(value, u"description"),
                   JSONRead::boolean(value, u"isDisabled").value_or(false)};
}

} // namespace pelmar
