#include "Scenes.h"

#include "app/connectors/private/DetailPages.h"
#include "app/connectors/PluginsPanel.h"
#include "app/connectors/private/SetupPage.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopConnector.h"
#include "app/state/DesktopSession.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginEntry.h"
#include "core/store/AgentRoster.h"
#include "core/wire/JSON.h"

#include <functional>

namespace pelmar::screens {

namespace {

void connectorScenesOpen(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().plugins().open();
    stage.advance(std::chrono::milliseconds(1500));
}

// The window opened on one of its detail pages, with an agent chosen so
// skills have an owner. The window is opened on its list first and loads,
// then retargeted, as a click in the list would: an opening from closed
// drops a page whose server or skill hasn't been read yet.
void connectorScenesPage(Stage& stage, PluginsState::Target::Kind kind, const QString& value,
                         const std::function<void(PluginsModel&)>& seed = {})
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    AppStore& store = stage.context().store();
    AgentRoster& roster = stage.context().roster();
    for (const Agent& agent : roster.agents()) {
        if (!agent.isGroup) {
            stage.context().window().select(agent.id, store);
            break;
        }
    }
    stage.advance(std::chrono::milliseconds(300));
    stage.context().plugins().open();
    stage.advance(std::chrono::milliseconds(1500));
    if (seed)
        seed(stage.context().plugins().model());
    stage.context().plugins().open(PluginsState::Target{kind, value});
    stage.advance(std::chrono::milliseconds(600));
}

// The demo's catalogue holds only apps that connect: the coming-soon page
// gets one of the apps the service doesn't connect yet added to it.
void connectorScenesAddComingSoon(PluginsModel& model)
{
    QList<PluginEntry> catalog = model.catalog();
    if (std::optional<PluginEntry> soon = PluginEntry::decode(JSON::object({{"id", "shopify"},
                                                                            {"name", "Shopify"},
                                                                            {"displayName", "Shopify"},
                                                                            {"description", "Orders, products and stores."},
                                                                            {"category", "Sales"}})))
        catalog.append(*soon);
    model.setCatalog(catalog);
}

// Slack's plus mark: the consent sheet, and when `confirmed` the add past it.
void connectorScenesConnect(Stage& stage, bool confirmed)
{
    connectorScenesOpen(stage);
    PluginsModel& model = stage.context().plugins().model();
    for (const PluginEntry& entry : model.marketplaceEntries()) {
        if (entry.id == QLatin1String("slack"))
            model.connectEntry(entry, stage.context().window().selected());
    }
    if (confirmed)
        stage.context().connector().confirm();
    stage.advance(std::chrono::milliseconds(100));
}

// Adding an app that asks for its keys first, and pressing its pill with
// the required ones left blank.
void connectorScenesSetupError(Stage& stage)
{
    connectorScenesOpen(stage);
    PluginsModel& model = stage.context().plugins().model();
    for (const PluginEntry& entry : model.catalog()) {
        if (entry.id == QLatin1String("stripe"))
            runDetached(model.addEntry(entry, stage.context().window().selected()));
    }
    stage.advance(std::chrono::milliseconds(300));
    auto* panel = stage.window().findChild<PluginsPanel*>();
    auto* page = panel && panel->pages() ? panel->pages()->findChild<SetupPage*>() : nullptr;
    if (!page)
        return;
    for (SetupField* field : page->fields()) {
        if (field->field().key == QLatin1String("nickname")) {
            field->insert(QStringLiteral("Shop payments"));
        }
    }
    page->submit();
    stage.advance(std::chrono::milliseconds(100));
}

} // namespace

QList<Scene> connectorScenes()
{
    return {
        {"connectors-window-after-demo-load", connectorScenesOpen, {}},
        {"connectors-yours", [](Stage& s) {
             connectorScenesOpen(s);
             s.context().plugins().model().setTab(PluginsModel::Tab::yours);
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        // A connected app's page: its account and its tools.
        {"connectors-installed-page", [](Stage& s) {
             connectorScenesPage(s, PluginsState::Target::Kind::installed, QStringLiteral("demo-gmail"));
         }, {}},
        // An app the service does not connect yet.
        {"connectors-coming-soon-page", [](Stage& s) {
             connectorScenesPage(s, PluginsState::Target::Kind::plugin, QStringLiteral("shopify"),
                                 connectorScenesAddComingSoon);
         }, {}},
        {"connectors-skill-page", [](Stage& s) {
             connectorScenesPage(s, PluginsState::Target::Kind::skill, QStringLiteral("demo-skill-weekly"));
         }, {}},
        // Slack's plus mark asks first.
        {"connectors-consent", [](Stage& s) { connectorScenesConnect(s, false); }, {}},
        // In the smallest window the consent card takes the window less its
        // margins, its close button and "Connect" inside.
        {"connectors-consent-512", [](Stage& s) {
             s.window().resize(512, 520);
             connectorScenesConnect(s, false);
         }, {}},
        // Past the consent: added, its check and the green notice.
        {"connectors-added", [](Stage& s) { connectorScenesConnect(s, true); }, {}},
        {"connectors-setup-error", connectorScenesSetupError, {}},
        // A failed read shows its notice over the list.
        {"connectors-error-notice", [](Stage& s) {
             connectorScenesOpen(s);
             s.context().plugins().model().showNotice(
                 Plugins::Notice{true, QStringLiteral("Couldn't connect Slack. Try again in a moment.")});
             s.advance(std::chrono::milliseconds(100));
         }, {}},
    };
}

} // namespace pelmar::screens
