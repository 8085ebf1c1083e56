/*
 * Drives the connector adapter that the store hands out, with FakeBackend scripted behind it, and
 * checks what lands in the store. Scripted answers are set before the call that asks for them;
 * run() takes the call to its end, and the result is read back through the store or the adapter.
 * The adapter is held by shared_ptr, so it can outlive its store, and one test destroys the store
 * first to see how the adapter then behaves. The last test uses the store as a
 * LocalPermissionStore and feeds what it reads into LocalToolSettings.
 */
#include "StoreFixture.h"

#include "core/connectors/AppAccounts.h"
#include "core/connectors/ConnectorCalls.h"
#include "core/connectors/ConnectorStore.h"
#include "core/gateway/GatewayError.h"
#include "core/localexec/LocalToolSettings.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace pelmar::test {
namespace {

using AppStoreConnectors = StoreFixture;

// The second account has an id and no name, and the limit of 3 differs from the two accounts
// listed, so a mix-up of count and limit would show.
JSON twoAccounts()
{
    return JSON::object({{"accounts", JSON::array({JSON::object({{"id", "u1"}, {"name", "Work"}}),
                                                   JSON::object({{"id", "u2"}})})},
                         {"max", 3}});
}

TEST_F(AppStoreConnectors, AccountOperationsReachTheBackendAndLandInTheStore)
{
    connect();
    const std::shared_ptr<ConnectorStore> connectors = store->connectors();
    EXPECT_EQ(connectors, store->connectors()) << "one adapter per store";
    EXPECT_TRUE(connectors->hasBackend());

    // Made after connect(), so what the connect itself announces isn't among the changes heard.
    test::Heard changes(*store, &ServiceLink::onChanged);
    backend->answer("api:apps/gmail/accounts", twoAccounts());
    EXPECT_TRUE(run(ConnectorCalls::loadAppAccounts(connectors, "gmail")));
    settle();
    ASSERT_TRUE(store->appAccounts("gmail"));
    EXPECT_EQ(store->appAccounts("gmail")->accounts.size(), 2);
    EXPECT_EQ(store->appAccounts("gmail")->max, 3);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_TRUE(changes.last().first().value<StoreChanges>().testFlag(StoreChange::Apps));

    // A failed change shows in the store's banner and keeps the accounts.
    backend->fail("api:apps/gmail/accounts/u2", GatewayError("no", false, 500));
    // Index 1 is u2, which is why the failure is scripted on the path ending in u2. The banner's
    // text ends in the error's own "no".
    run(ConnectorCalls::removeAppAccount(connectors, "gmail", store->appAccounts("gmail")->accounts.at(1)));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't remove the account: no"));
    EXPECT_EQ(store->appAccounts("gmail")->accounts.size(), 2);

    // Gateway calls go through the store's backend.
    backend->answer("rpc:listDesktopMcp", JSON::object({{"ok", true}}));
    EXPECT_EQ(run(connectors->rpc("listDesktopMcp", JSON(JSON::Object()))), JSON::object({{"ok", true}}));
    EXPECT_EQ(&connectors->sleeper(), static_cast<Sleeper*>(&time)) << "the store's own sleeper";
}

TEST_F(AppStoreConnectors, ASignInWaitingForItsReturnIsForgottenAtReset)
{
    connect();
    const std::shared_ptr<ConnectorStore> connectors = store->connectors();
    // One moment serves both the finish and the completion after the reset, so the refusal there
    // can't come from the sign-in's age.
    const QDateTime now = time.now();
    backend->answer("api:mcp-oauth/return", JSON(JSON::Object()));
    EXPECT_TRUE(run(ConnectorCalls::finishAppSignIn(connectors, "s1", "pelmar://back", "Gmail", now)));
    EXPECT_TRUE(connectors->returnedSignIns().contains("s1"));

    backend->answer("api:apps/gmail/accounts", twoAccounts());
    // Gives the reset accounts to drop; without them the check on appAccounts() below would pass
    // on a store that never had any.
    run(ConnectorCalls::loadAppAccounts(connectors, "gmail"));
    store->reset(false);
    EXPECT_TRUE(connectors->returnedSignIns().isEmpty());
    EXPECT_FALSE(store->appAccounts("gmail"));
    EXPECT_FALSE(run(ConnectorCalls::completeAppSignIn(connectors, LoopbackSignIn::Answer{"s1", "code", {}, {}}, now)));
}

TEST_F(AppStoreConnectors, TheAdapterOutlivingTheStoreHasNoBackendAndIgnoresWrites)
{
    connect();
    const std::shared_ptr<ConnectorStore> connectors = store->connectors();
    // This is the unique_ptr's reset, which destroys the store, unlike store->reset(false) in the
    // test above, which keeps it.
    store.reset();

    EXPECT_EQ(connectors->backend(), nullptr);
    EXPECT_FALSE(connectors->hasBackend());
    // The fixture still holds the backend, so an unchanged call count shows that neither operation
    // reached it.
    const int calls = backend->calls.size();
    EXPECT_FALSE(run(ConnectorCalls::loadAppAccounts(connectors, "gmail")));
    EXPECT_FALSE(run(ConnectorCalls::finishAppSignIn(connectors, "s1", "b", "Gmail", time.now())));
    EXPECT_EQ(backend->calls.size(), calls);
    // The two operations above report false, but a bare rpc throws, so a caller that may outlive
    // the store has to catch it.
    EXPECT_THROW(run(connectors->rpc("listDesktopMcp", JSON(JSON::Object()))), Error);

    connectors->setProblem("late");
    connectors->setAppAccounts("gmail", AppAccounts{});
    EXPECT_FALSE(connectors->appAccounts("gmail"));
    EXPECT_TRUE(connectors->catalog().isEmpty());
    // The adapter must still return something that can be inserted into; the next call gives an
    // empty result, so the entry isn't kept.
    connectors->returnedSignIns().insert("s2", ReturnedSignIn{"Gmail", time.now()});
    EXPECT_TRUE(connectors->returnedSignIns().isEmpty());
    run(connectors->loadApps(true));
    EXPECT_EQ(&connectors->sleeper(), static_cast<Sleeper*>(&time));
}

TEST_F(AppStoreConnectors, LocalToolSettingsReadTheTeamCeilingThroughTheStore)
{
    LocalPermissionStore& permissions = *store;
    EXPECT_EQ(run(permissions.getTeamAdminSettings()), std::nullopt) << "no backend, no team settings";
    // Launched and not run to its end, because the waits between retries are in virtual time,
    // which the advance() below moves on.
    auto unsent = launch(permissions.setHostSetting("localToolPermission", JSON("ask")));
    advance(std::chrono::seconds(1)); // its retries wait before giving up
    ASSERT_TRUE(unsent->done);
    EXPECT_EQ(unsent->value, false);

    connect();
    LocalToolSettings settings(dir.filePath("local.ini"));
    settings.bindAccount("ann@example.com");
    settings.setChoice(LocalToolPermission::Always);
    backend->answer("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam",
                    JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", 2}})}}));
    settings.applyTeamSettings(run(permissions.getTeamAdminSettings()));
    EXPECT_TRUE(settings.ceilingSettled());
    // The choice was Always; the ceiling of 2 brings what takes effect down to Ask.
    EXPECT_EQ(settings.effective(), LocalToolPermission::Ask);

    // A failed read settles nothing.
    LocalToolSettings other(dir.filePath("other.ini"));
    // Another file and another account, so the ceiling settled above can't answer for this one.
    other.bindAccount("bob@example.com");
    backend->fail("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", GatewayError("no dashboard", false, 404));
    other.applyTeamSettings(run(permissions.getTeamAdminSettings()));
    EXPECT_FALSE(other.ceilingSettled());

    // The write is confirmed by reading it back.
    backend->answer("rpc:getHostSettings", JSON::object({{"localToolPermission", "ask"}}));
    EXPECT_TRUE(run(permissions.setHostSetting("localToolPermission", JSON("ask"))));
    // The write carries just the one key that was set.
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"localToolPermission", "ask"}}));
}

} // namespace
} // namespace pelmar::test
