/*
 * Checks the calls that recreate a computer, how their answers are read, and how an accepted
 * answer arms the migration relay. A scripted client supplies the replies and records each call,
 * so both directions can be compared without a network.
 */
#include "core/account/PelmarAPIError.h"
#include "core/computer/ComputerRecreate.h"
#include "core/computer/MigrationRelay.h"

#include "support/EventLoop.h"
#include "support/ScriptedAccountClient.h"

#include <gtest/gtest.h>

namespace ComputerRecreateTests {

using namespace pelmar;

TEST(ComputerRecreate, SendsTheRequestsAndReadsTheirAnswers)
{
    test::ScriptedAccountClient api;
    api.answer(QStringLiteral("RecreateTarnBox"), JSON::object({{"started", true}, {"operationId", "op-1"}}));
    api.answer(QStringLiteral("ForceRecreateTarnBox"), JSON::object({{"started", false}, {"reason", "busy"}}));

    EXPECT_EQ(test::run(ComputerRecreate::update(&api, true)), RecreateAnswer::started(QStringLiteral("op-1")));
    EXPECT_EQ(test::run(ComputerRecreate::reset(&api)),
              RecreateAnswer::rejected(QStringLiteral("Couldn't reset the computer (busy). It is unchanged.")));
    ASSERT_EQ(api.calls.size(), 2);
    // Updating sends both fields, while a reset sends an empty object; the order of the recorded
    // calls follows the two runs above.
    EXPECT_EQ(api.calls[0].body, JSON::object({{"preserveData", true}, {"force", true}}));
    EXPECT_EQ(api.calls[1].body, JSON::object({}));
    EXPECT_EQ(api.calls[1].service, u"pelmar.v1.ComputerService");

    // Without a client the reset reports its failure as an exception, not as a rejected answer, so
    // callers must handle both.
    try {
        test::run(ComputerRecreate::reset(nullptr));
        FAIL() << "a reset without an account client must fail";
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.message(), u"Sign in to Pelmar first.");
        EXPECT_EQ(error.status(), 401);
    }
}

TEST(ComputerRecreate, OnlyAcceptedRequestsAreExpected)
{
    VirtualTime time;
    MigrationRelay relay([](const QString&) { return JSONStream(); }, time, time);
    relay.start();
    // A rejected request starts no operation, so there is nothing to wait for and the relay must
    // stay unarmed.
    ComputerRecreate::expectAfter(relay, RecreateAnswer::rejected(QStringLiteral("no")));
    EXPECT_FALSE(relay.isWatching());
    ComputerRecreate::expectAfter(relay, RecreateAnswer::started(QStringLiteral("op-1")));
    EXPECT_EQ(relay.owed(), u"op-1");
    relay.stop();
    relay.start();
    // An untrackable answer carries no operation id: the relay watches, yet owes no particular
    // operation.
    ComputerRecreate::expectAfter(relay, RecreateAnswer::untrackable());
    EXPECT_TRUE(relay.isWatching());
    EXPECT_FALSE(relay.owed());
    relay.stop();
    test::drainEvents();
}

} // namespace ComputerRecreateTests
