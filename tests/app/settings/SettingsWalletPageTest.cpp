/*
 * Checks how the wallet settings page matches the user's connected apps to its two fixed wallets,
 * and what a click on a wallet does. Showing the page makes two backend calls of the same name,
 * first for the rows and then for the catalogue, so answers must be queued in that order. Later
 * reloads change the lines in place, which lets a test keep its pointers to them. The last test
 * runs the page inside the whole settings layer to check that settings close before the connectors
 * open.
 */
#include "app/settings/private/SettingsWalletPage.h"

#include "../AppHarness.h"
#include "app/kit/AppLogoTile.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/ViewParts.h"
#include "app/state/PluginsState.h"
#include "app/state/SettingsState.h"
#include "core/connectors/CatalogApp.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AppCatalog.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

namespace {

// The `s-` id is unlike any catalogue id, so a match in these tests comes from the name or from a
// `pluginId` passed in `extra`. The fixed keys are inserted last and win over the same keys in
// `extra`.
JSON walletPageServer(const QString& name, const QString& status, JSON::Object extra = {})
{
    extra.insert("id", QString("s-" + name));
    extra.insert("name", name);
    extra.insert("status", status);
    return JSON(extra);
}

} // namespace

class SettingsWalletPageTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    void SetUp() override
    {
        // The apps load that connecting starts finds the computer resting.
        backend->fail("rpcIfAwake:desktopMcp", GatewayError("Pelmar's computer is asleep.", true));
        // Both failures are queued before `connect`, since connecting is what starts the load that
        // meets them.
        backend->fail("rpcIfAwake:desktopMcp", GatewayError("Pelmar's computer is asleep.", true));
        run(h.service().connect(backend));
        h.advance(0ms);
    }
    void TearDown() override { backend.reset(); }

    // A page whose showing reads these rows and this catalogue.
    std::unique_ptr<SettingsWalletPage> page(const JSON& servers, const JSON& catalogue = JSON(JSON::Array()))
    {
        // The rows have to be queued first: both calls share one name, so only the order tells the
        // two answers apart.
        backend->answer("rpc:desktopMcp", JSON::object({{"servers", servers}}));
        backend->answer("rpc:desktopMcp", catalogue);
        auto made = std::make_unique<SettingsWalletPage>(h.context->theme(), h.apps(),
                                                         h.context->settingsState(), h.context->plugins());
        made->resize(700, 500);
        made->show();
        h.advance(0ms);
        return made;
    }
    // The rows read again, the catalogue kept.
    void rows(const JSON& servers)
    {
        // One answer is enough here, because this reload asks for the rows and not for the
        // catalogue.
        backend->answer("rpc:desktopMcp", JSON::object({{"servers", servers}}));
        run(h.apps().loadApps(true));
        h.advance(0ms);
    }
};

// A row counts as connected when its name matches in any letter case and its status is
// "connected". A matching name with "needs-auth" still reads "Add".
TEST_F(SettingsWalletPageTest, TwoWalletsAddOrConnectedByName)
{
    auto shown = page(JSON(JSON::Array()));
    // One call for the rows and one for the catalogue.
    EXPECT_EQ(backend->count("rpc:desktopMcp"), 2) << "the page reads the rows on showing";
    const QList<WalletLine*> lines = shown->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(shown->group()->titleLabel()->text(), "Payment methods");
    EXPECT_EQ(lines[0]->name(), "Link by Stripe");
    EXPECT_EQ(lines[1]->name(), "Shop Pay");
    EXPECT_FALSE(lines[0]->divided());
    EXPECT_TRUE(lines[1]->divided());
    for (WalletLine* line : lines) {
        EXPECT_EQ(line->displayName(), line->name()) << "an empty catalogue keeps the fixed names";
        EXPECT_EQ(line->stateText(), "Add");
        EXPECT_EQ(line->accessibleName(), "Add " + line->name());
        EXPECT_TRUE(line->findChild<QLabel*>()->isVisible());
    }

    const struct {
        const char* name;
        JSON servers;
        bool link;
        bool shop;
    } cases[] = {
        {"other case, connected", JSON::array({walletPageServer("LINK BY STRIPE", "connected")}), true, false},
        {"other status", JSON::array({walletPageServer("link by stripe", "needs-auth")}), false, false},
        {"both", JSON::array({walletPageServer("Link by Stripe", "connected"), walletPageServer("shop pay", "connected")}),
         true, true},
        {"none", JSON(JSON::Array()), false, false},
    };
    // The same lines are updated from case to case, and "none" follows "both", so a connected
    // wallet also has to fall back to "Add".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows(c.servers);
        EXPECT_EQ(lines[0]->isConnected(), c.link);
        EXPECT_EQ(lines[1]->isConnected(), c.shop);
        EXPECT_EQ(lines[0]->stateText(), c.link ? "Connected" : "Add");
        EXPECT_EQ(lines[0]->accessibleName(), c.link ? "Link by Stripe, connected" : "Add Link by Stripe");
    }
}

// A catalogue entry with the wallet's exact id supplies the tile's name and a further name to
// match rows by. The visible label does not follow it.
TEST_F(SettingsWalletPageTest, TheCatalogueTitleDecidesTheTileAndTheMatch)
{
    const JSON catalogue = JSON::array({JSON::object({{"id", "shopify"}, {"displayName", "Shop Pay"}}),
                                        JSON::object({{"id", "link"}, {"displayName", "Link"}})});
    auto shown = page(JSON::array({walletPageServer("Link", "connected")}), catalogue);
    ASSERT_EQ(h.apps().catalog().size(), 2);
    WalletLine* link = shown->lines()[0];
    EXPECT_EQ(link->displayName(), "Link");
    EXPECT_EQ(link->tile()->name(), "Link");
    // The row is called "Link", which is not the fixed name "Link by Stripe", so it can only have
    // matched through the catalogue title.
    EXPECT_TRUE(link->isConnected());
    // The text on screen and the accessible name keep the fixed name.
    EXPECT_EQ(link->accessibleName(), "Link by Stripe, connected");
    EXPECT_EQ(link->findChild<QLabel*>()->text(), "Link by Stripe");
    // Only the exact id counts: "shopify" is not the Shop Pay wallet.
    EXPECT_EQ(shown->lines()[1]->displayName(), "Shop Pay");

    // A row of another name whose plugin id is the entry's id connects too.
    rows(JSON::array({walletPageServer("Stripe Link account", "connected", {{"pluginId", "link"}})}));
    // Neither the name "Stripe Link account" nor the id made from it fits the wallet, which leaves
    // `pluginId` as the only link.
    EXPECT_TRUE(link->isConnected());
}

TEST_F(SettingsWalletPageTest, AClickClosesSettingsThenOpensTheConnectorsOnTheWallet)
{
    QWidget window;
    window.resize(1040, 760);
    // The window is the parent and deletes the layer, so the bare pointer needs no cleanup here.
    auto* layer = new SettingsLayer(settingsParts(*h.context), &window);
    layer->setGeometry(window.rect());
    window.show();
    backend->answer("rpc:desktopMcp", JSON::object({{"servers", JSON::array({walletPageServer("Shop Pay", "connected")})}}));
    SettingsState& settings = h.context->settingsState();
    // Opening this page triggers the read of the rows, so the answer above has to be queued
    // already.
    settings.open(SettingsState::Page::wallet);
    h.advance(0ms);
    auto* shown = layer->panel()->findChild<SettingsWalletPage*>();
    ASSERT_TRUE(shown);
    WalletLine* shop = shown->lines()[1];
    ASSERT_TRUE(shop->isConnected());

    PluginsState& plugins = h.context->plugins();
    bool settingsClosedFirst = false;
    // The end state alone could not show the order, so the flag is taken at the moment the
    // connectors report a change: settings must already be closed by then.
    QObject::connect(&plugins, &PluginsState::isOpenChanged, &window,
                     [&] { settingsClosedFirst = plugins.isOpen() && !settings.isOpen(); });
    QTest::mouseClick(shop, Qt::LeftButton);
    EXPECT_FALSE(settings.isOpen());
    EXPECT_TRUE(plugins.isOpen());
    EXPECT_TRUE(settingsClosedFirst);
    ASSERT_EQ(plugins.model().path().size(), 1);
    // The path carries the wallet's own id "shop", not the row's "s-Shop Pay".
    EXPECT_EQ(plugins.model().path().front(), (PluginsModel::Page{PluginsModel::Page::Kind::plugin, "shop"}));
    // Closing may set the flag again with the connectors shut, so it had to be checked before
    // this.
    plugins.close();
}

} // namespace pelmar::test
