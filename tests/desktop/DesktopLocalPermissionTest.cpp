/*
 * Checks how the user's choice, the team's ceiling and the account combine into the permission in
 * effect, and what the service is told of it. The scripted store answers a team read at once or
 * holds it until released, which lets a test act while a read is under way. The choice is kept
 * apart from the ceiling: a cap changes what is sent, while the choice stays as made.
 */
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolAsk.h"
#include "desktop/DesktopLocalPermission.h"
#include "support/EventLoop.h"
#include "support/ScriptedPermissionStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace DesktopLocalPermissionTests {

using namespace pelmar;
using namespace pelmar::test;
using enum LocalToolPermission;

namespace {

// A team reply with its ceiling as a number; in the tests below 1 caps at never and 2 at ask.
JSON team(int ceiling)
{
    return JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", ceiling}})}});
}

JSON setting(const char* value)
{
    return JSON(QString::fromLatin1(value));
}

class DesktopLocalPermissionTest : public ::testing::Test {
protected:
    // Declared before permission, so the folder outlives the object whose files are in it.
    TempDir dir;
    DesktopLocalPermission permission{LocalToolSettings(dir.filePath("Pelmar.conf")),
                                      std::make_shared<LocalToolApprovals>(dir.filePath(".pelmar"))};
    ScriptedPermissionStore store;
};

} // namespace

TEST_F(DesktopLocalPermissionTest, AlwaysStaysOffUntilTheTeamIsReadForTheAccount)
{
    EXPECT_EQ(permission.alwaysBlockedReason(), LocalToolAsk::alwaysLoading());
    // A failed first read: known, but the team's limit is not, so always
    // caps at ask and stays off.
    store.answerTeam(std::nullopt);
    run(permission.refresh(QStringLiteral("a@x.io"), store));
    EXPECT_TRUE(permission.ceilingKnown());
    EXPECT_EQ(permission.alwaysBlockedReason(), LocalToolAsk::alwaysLoading());
    // The result is the capped value that was sent, not the choice: Always goes in, Ask comes out,
    // and Always is still what is stored.
    EXPECT_EQ(run(permission.choose(Always, store)), Ask);
    EXPECT_EQ(store.hostSettings.last(), std::make_pair(QStringLiteral("localToolPermission"), setting("ask")));
    EXPECT_EQ(permission.settings().choice(), Always);

    // A good read without team controls opens it; the service hears of the
    // change.
    store.answerTeam(JSON::object({{"teamName", "Acme"}}));
    // The same account again, so the stored Always survives and takes effect without a new choose;
    // the refresh itself sends it.
    run(permission.refresh(QStringLiteral("a@x.io"), store));
    EXPECT_EQ(permission.alwaysBlockedReason(), std::nullopt);
    EXPECT_EQ(permission.settings().effective(), Always);
    EXPECT_EQ(store.hostSettings.last(), std::make_pair(QStringLiteral("localToolPermission"), setting("always")));

    // Another account starts over.
    store.holdTeam();
    // Launched rather than run, because the read is held: the old account's choice and ceiling
    // must be gone before the new answer comes.
    auto reading = launch(permission.refresh(QStringLiteral("b@x.io"), store));
    EXPECT_EQ(permission.alwaysBlockedReason(), LocalToolAsk::alwaysLoading());
    EXPECT_EQ(permission.settings().choice(), Ask);
    store.release(team(2));
    ASSERT_TRUE(waitUntil([&] { return reading->done; }));
    EXPECT_EQ(permission.ceiling(), Ask);
    // The reason moves from loading to blocked, as the limit is now known to be ask.
    EXPECT_EQ(permission.alwaysBlockedReason(), LocalToolAsk::alwaysBlocked());
}

TEST_F(DesktopLocalPermissionTest, ChoosingAlwaysUnderANeverCeilingSendsNever)
{
    store.answerTeam(team(1));
    run(permission.refresh(QStringLiteral("a@x.io"), store));
    EXPECT_EQ(run(permission.choose(Always, store)), Never);
    EXPECT_EQ(store.hostSettings.last(), std::make_pair(QStringLiteral("localToolPermission"), setting("never")));
    EXPECT_EQ(permission.settings().choice(), Always);
}

TEST_F(DesktopLocalPermissionTest, ReadAnsweredAfterAResetChangesNothing)
{
    store.answerTeam(team(3));
    run(permission.refresh(QStringLiteral("a@x.io"), store));
    store.holdTeam();
    auto reading = launch(permission.refresh(std::nullopt, store));
    // The reset falls between the request and its answer. If the late ceiling of 1 were still
    // applied, the checks below would find Never in place of no ceiling.
    permission.reset();
    store.release(team(1));
    ASSERT_TRUE(waitUntil([&] { return reading->done; }));
    EXPECT_EQ(permission.ceiling(), std::nullopt);
    EXPECT_FALSE(permission.ceilingKnown());
    EXPECT_EQ(permission.settings().account(), std::nullopt);
}

TEST_F(DesktopLocalPermissionTest, PublishSendsThePermissionInEffectOnce)
{
    // The send fails, and the count of 1 below shows that it is not tried again.
    store.fakeBackend->fail("rpc:setHostSettings", std::runtime_error("offline"));
    run(permission.publish(store.fakeBackend));
    EXPECT_EQ(store.fakeBackend->lastArgs("rpc:setHostSettings"),
              JSON::object({{"localToolPermission", "ask"}}));
    EXPECT_EQ(store.fakeBackend->count("rpc:setHostSettings"), 1);
}

} // namespace DesktopLocalPermissionTests
