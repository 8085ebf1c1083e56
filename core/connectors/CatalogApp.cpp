/*
 * Builds one catalogue entry from a JSON element: a missing identifier rejects the element, while
 * the other fields fall back to a default or stay unset.
 */
#include "core/connectors/CatalogApp.h"

#include "core/wire/JSON.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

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
    // With id "notes" and name "My Notes" but no "displayName" the title is "My Notes"; without
    // either text it is "notes".
    app.title = JSONRead::text(value, u"displayName").value_or(JSONRead::text(value, u"name").value_or(*id));
    app.summary = JSONRead::stringOr(value, u"description");
    app.category = JSONRead::stringOr(value, u"category");
    app.comingSoon = JSONRead::boolean(value, u"comingSoon").value_or(false);
    app.serverURL = JSONRead::text(value, u"vendorMcpUrl");
    app.composioToolkit = JSONRead::text(value, u"composioToolkit");
    return app;
}

} // namespace pelmar
