#include "core/account/PelmarAPIError.h"
#include "core/gateway/GatewayError.h"
#include "core/gateway/SavedGateway.h"
#include "support/GatewayFixture.h"

namespace GatewayWakeTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

const QString runState = QStringLiteral("GetTarnBoxRunState");

JSON state(JSON value, std::optional<bool> letsSleep = true)
{
    JSON answer = JSON::object({{QStringLiteral("state"), std::move(value)}});
    return letsSleep ? answer.setting(QStringLiteral("letsSleep"), *letsSleep) : answer;
}

class GatewayWakeTest : public GatewayFixture {};

} // namespace

TEST_F(GatewayWakeTest, ProbeDecidesWhetherTheComputerIsAsleep)
{
    struct Case {
        JSON state;
        bool asleep;
    };
    const Case cases[] = {
        {"TARN_BOX_RUN_STATE_HIBERNATED", true}, {2, true}, {1.6, true}, {"TARN_BOX_RUN_STATE_ABSENT", true},
        {1, true}, {"TARN_BOX_RUN_STATE_RUNNING", false}, {3, false}, {JSON(), false}, {2.6, false},
    };
    for (const Case& c : cases) {
        auto gw = Gateway::create(api, http, http, nullptr, time, time);
        api->answer(runState, state(JSON::object({})));  // launch check: running
        api->answer(runState, state(c.state));
        bool asleep = false;
        try {
            run(gw->ensureAwake(true));
        } catch (const GatewayError& error) {
            asleep = error.resting();
            EXPECT_EQ(error.message(), QStringLiteral("Pelmar's computer is asleep."));
        }
        EXPECT_EQ(asleep, c.asleep) << c.state.encodedData().toStdString();
    }
}

TEST_F(GatewayWakeTest, FailedProbeLetsTheCallGoAheadAndNoSleepMeansNoCheck)
{
    api->answer(runState, state(JSON()));
    api->fail(runState, PelmarAPIError(QStringLiteral("down"), 503));
    EXPECT_NO_THROW(run(gateway->ensureAwake(true)));

    // The service says the computer never sleeps: no check, even when a rest
    // state is known.
    auto gw = Gateway::create(api, http, http, nullptr, time, time);
    api->answer(runState, state(2, false));
    EXPECT_NO_THROW(run(gw->ensureAwake(true)));
    EXPECT_FALSE(run(gw->currentRest()));
}

TEST_F(GatewayWakeTest, SavedRecordThatNeverSleepsSkipsTheLaunchProbe)
{
    saved->save(SavedGateway::encode(GatewayConnection::fromJSON(box()), QStringLiteral("user-1"), time.now()));
    run(gateway->ensureAwake(false));
    run(gateway->runLaunchCheck());
    EXPECT_EQ(api->callCount(runState), 0);
}

TEST_F(GatewayWakeTest, WaitForWakePollsAndReprobesEveryFifteenSeconds)
{
    api->answer(runState, state("TARN_BOX_RUN_STATE_HIBERNATED"));
    api->setFallback(runState, {state(2)});
    QList<bool> waits;
    auto waited = launch(gateway->waitForWake(&receiver, [&](bool value) { waits.append(value); }, false));
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(nextDelay(), 1s) << i;
        time.advance(1s);
    }
    EXPECT_EQ(api->callCount(runState), 2); // the launch check and one re-probe
    api->setFallback(runState, {state(JSON())});
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(nextDelay(), 1s) << i;
        time.advance(1s);
    }
    ASSERT_TRUE(waitUntil([&] { return waited->done; }));
    EXPECT_EQ(waited->value, true);
    EXPECT_EQ(waits, QList<bool>{true});
    EXPECT_FALSE(gateway->rest());
}

TEST_F(GatewayWakeTest, CallWhenAwakeSendsNothingUntilTheRestClears)
{
    api->answer(runState, state(2));
    api->setFallback(QStringLiteral("EnsureTarnBox"), {box(QStringLiteral("tok"), true)});
    server.answer(QStringLiteral("listAgents"), {200, R"({"agents":[]})"});
    auto call = launch(gateway->callWhenAwake(QStringLiteral("listAgents"), JSON::Object{}));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(nextDelay(), 1s);
        time.advance(1s);
    }
    EXPECT_EQ(server.count(QStringLiteral("/api/listAgents")), 0);
    gateway->clearRest();
    time.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return call->done; }));
    EXPECT_EQ(call->value, JSON::object({{"agents", JSON::array({})}}));
    EXPECT_EQ(server.count(QStringLiteral("/api/listAgents")), 1);
    EXPECT_EQ(headerValue(server.requests().last().headers, u"x-pelmar-lets-sleep"), QStringLiteral("1"));

    // Cancelling the wait stops it with the cancellation error.
    api->answer(runState, state(2));
    auto gw = Gateway::create(api, http, http, nullptr, time, time);
    CancelToken token;
    auto cancelled = launch(gw->callWhenAwake(QStringLiteral("listAgents"), JSON::Object{}, token));
    ASSERT_EQ(nextDelay(), 1s);
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }));
    EXPECT_THROW(std::rethrow_exception(cancelled->error), CancelledError);
}

} // namespace GatewayWakeTests
