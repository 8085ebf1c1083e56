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
    return AppTool{*name, JSONRead::text(value, u"title"), JSONRead::text(value, u"description"),
                   JSONRead::boolean(value, u"isDisabled").value_or(false)};
}

std::optional<CatalogApp> CatalogApp::decode(const JSON& value)
{
    std::optional<QString> id = JSONRead::text(value, u"id");
    if (!id)
        id = JSONRead::text(value, u"pluginId");
    if (!id)
        return std::nullopt;
    CatalogApp app;
    app.id = *id;
    app.name = JSONRead::stringOr(value, u"name", *id);
    app.title = JSONRead::text(value, u"displayName").value_or(JSONRead::text(value, u"name").value_or(*id));
    app.summary = JSONRead::stringOr(value, u"description");
    app.category = JSONRead::stringOr(value, u"category");
    app.comingSoon = JSONRead::boolean(value, u"comingSoon").value_or(false);
    app.serverURL = JSONRead::text(value, u"vendorMcpUrl");
    app.composioToolkit = JSONRead::text(value, u"composioToolkit");
    return app;
}

} // namespace pelmar
