/*
 * Runs the first-run check, the setup coroutine and the name step against a scripted store, a fake
 * backend and a virtual clock. The check decides whether the setup is needed, and the setup then
 * counts agents, waits for the name step and creates or restarts the first agent. Tests start the
 * setup without waiting for it, move the clock by hand and compare the recorded backend calls in
 * order. The name step is shared through the store's state, so saving a name in the test is what
 * lets a waiting setup continue. The last test covers the wording and the name cleaning, which
 * need no backend.
 */
#include "core/common/AppLanguage.h"
#include "core/gateway/GatewayError.h"
#include "core/onboarding/Onboarding.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/wire/JSONRead.h"

#include "ScriptedStore.h"
#include "support/EventLoop.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace OnboardingTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

class FirstRunTest : public ::testing::Test {
protected:
    // Declared before the backend, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the fixture's own hold on the backend.
    VirtualTime time;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&time);
    ScriptedStore store;
    // Counts how often the setup reports that the computer answered; it stays 0 when the agent
    // count never succeeds.
    int readyCalls = 0;

    void SetUp() override { store.current = backend; }

    // Lets every call and pause still under way finish while the clock
    // exists.
    void TearDown() override
    {
        // Draining events can resume a coroutine that then starts another pause, and the second
        // round releases that one too.
        for (int round = 0; round < 2; ++round) {
            while (time.advanceToNext()) {
            }
            drainEvents();
        }
    }

    std::shared_ptr<Outcome<std::optional<QString>>> startSetUp()
    {
        // The virtual clock fills both time parameters, so the setup reads and waits on the same
        // time and no test really sleeps. The callback captures the fixture, which must outlive
        // the running setup.
        return launch(Onboarding::setUp(QStringLiteral("linux"), [this] { ++readyCalls; }, time, time, store));
    }

    // Handles events and moves the virtual time on whenever a pause waits,
    // until `done` holds.
    bool pump(const std::function<bool()>& done)
    {
        // Each poll releases at most one step of waiting, and none once the condition holds. Time
        // therefore stops exactly where the work finished, which the tests that compare elapsed
        // milliseconds depend on.
        return waitUntil([&] {
            if (!done() && time.sleeperCount() > 0)
                time.advanceToNext();
            return done();
        });
    }

    // Rethrows the coroutine's own exception inside the test, so an unexpected failure shows up
    // with its real cause instead of as a missing value.
    template <typename T>
    T finish(const std::shared_ptr<Outcome<T>>& outcome)
    {
        EXPECT_TRUE(pump([&] { return outcome->done; }));
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return *outcome->value;
    }

    // Catches gateway failures and nothing else; another exception type escapes and fails the
    // test. A setup that succeeds yields a fixed text which matches none of the expected messages.
    QString gatewayFailure(const std::shared_ptr<Outcome<std::optional<QString>>>& outcome)
    {
        EXPECT_TRUE(pump([&] { return outcome->done; }));
        try {
            if (outcome->error)
                std::rethrow_exception(outcome->error);
        } catch (const GatewayError& error) {
            return error.message();
        }
        return QStringLiteral("no gateway failure");
    }

    // Keeps the calls whose name starts with the four characters rpc: and strips them. Service
    // calls under api: do not appear, so their order relative to these has to be checked
    // separately.
    QStringList rpcNames() const
    {
        QStringList names;
        for (const QString& name : backend->callNames()) {
            if (name.startsWith(u"rpc:"))
                names.append(name.mid(4));
        }
        return names;
    }
};

} // namespace

TEST_F(FirstRunTest, CountsAgentsFromANumberOrItsCount)
{
    // A bare number is rounded, so 2.6 counts as 3. A count sent as text, a plain string and a
    // number too large for 64 bits all give 0 instead of an error.
    const std::pair<JSON, qint64> cases[] = {
        {2.6, 3}, {JSON::parseData(R"({"count":4})"), 4}, {JSON::parseData(R"({"count":"4"})"), 0}, {"x", 0}, {1e300, 0},
    };
    for (const auto& [answer, count] : cases) {
        backend->answer("rpc:countAgents", answer);
        EXPECT_EQ(run(Onboarding::countAgents(backend)), count) << answer.encodedData().constData();
    }
}

TEST_F(FirstRunTest, CheckAnswersFromTheRestingStateFirst)
{
    // Without a backend there is nobody to ask, and the answer is Unknown rather than Needed, so a
    // signed-out start is not mistaken for a new account.
    ScriptedStore empty;
    EXPECT_EQ(run(Onboarding::checkFirstRun(empty)), FirstRun::Unknown);

    // With the computer absent, the local roster alone decides: empty means Needed, one id means
    // Seen. No remote call is made for either.
    backend->rest = Gateway::Rest::Absent;
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Needed);
    store.roster = {"a"};
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Seen);
    EXPECT_TRUE(rpcNames().isEmpty());

    backend->rest = Gateway::Rest::Asleep;
    store.roster.clear();
    // With a server copy available, listing fills the roster from it, and the two ids found there
    // are enough for Seen.
    store.serverCopy = true;
    store.serverRoster = {"a", "b"};
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Seen);
    EXPECT_TRUE(rpcNames().isEmpty()); // the sleeping computer is not asked
}

TEST_F(FirstRunTest, CheckReadsTheHostSettingThenCounts)
{
    backend->answer("rpc:getHostSettings", JSON::parseData(R"({"hasSeenOnboarding":true})"));
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Seen);
    // A true setting settles the matter, so the agents are not counted at all.
    EXPECT_EQ(rpcNames(), QStringList{"getHostSettings"});

    backend->calls.clear();
    // The text "true" is not the boolean true, so the check goes on to count. Two agents mean
    // Seen, and the check tries to store that for next time; the failure of that write does not
    // change the answer.
    backend->answer("rpc:getHostSettings", JSON::parseData(R"({"hasSeenOnboarding":"true"})"));
    backend->answer("rpc:countAgents", 2);
    backend->fail("rpc:setHostSettings", GatewayError("down", false));
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Seen);
    EXPECT_EQ(rpcNames(), (QStringList{"getHostSettings", "countAgents", "setHostSettings"}));
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::parseData(R"({"hasSeenOnboarding":true})"));

    backend->answer("rpc:countAgents", 0);
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Needed);

    // A failed count alone gives Unknown, but an id already in the local roster turns the same
    // failure into Seen.
    backend->fail("rpc:countAgents", GatewayError("down", false));
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Unknown);
    store.roster = {"a"};
    backend->fail("rpc:countAgents", GatewayError("down", false));
    EXPECT_EQ(run(Onboarding::checkFirstRun(store)), FirstRun::Seen);
}

TEST_F(FirstRunTest, AReturningUserSeesTheSetupForAtLeastASecondAndAHalf)
{
    backend->answer("rpc:countAgents", 2);
    // The name step is finished beforehand, so the measured time contains no waiting for the
    // person, just the setup's own minimum.
    store.state.finishNameStep();
    const double start = time.nowMs();
    const auto outcome = startSetUp();
    // No agent id comes back because two agents already exist and none is created.
    EXPECT_EQ(finish(outcome), std::nullopt);
    EXPECT_EQ(time.nowMs() - start, 1500);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(rpcNames(), (QStringList{"countAgents", "getHostSettings", "setHostSettings"}));
    EXPECT_EQ(store.rosterRefreshes, 1);
}

TEST_F(FirstRunTest, ANewAccountGetsItsLanguageAndItsFirstAgent)
{
    backend->answer("rpc:countAgents", 0);
    backend->answer("rpc:getHostSettings", JSON::object({}));
    backend->answer("rpc:createAgent", JSON::parseData(R"({"agent":{"id":"cos"}})"));
    const auto outcome = startSetUp();
    // One waiter means the setup has reached the name step and is parked there. Saving the name
    // earlier would test a different path, in which the setup never has to wait.
    EXPECT_TRUE(pump([&] { return store.state.waiterCount() == 1; }));
    EXPECT_FALSE(outcome->done);
    run(Onboarding::saveName(QStringLiteral("  River \t Stone "), store));
    EXPECT_EQ(finish(outcome), u"cos");

    // Host settings are written twice on purpose: the language goes out before the agent exists,
    // and the seen mark goes out last. A setup that breaks off in between therefore leaves the
    // account unmarked.
    EXPECT_EQ(rpcNames(), (QStringList{"countAgents", "getHostSettings", "setHostSettings", "refreshUserName",
                                       "createAgent", "kickstartAgent", "setHostSettings"}));
    const QList<JSON> settings = backend->argsOf("rpc:setHostSettings");
    EXPECT_EQ(settings.first(), JSON::object({{"userLanguage", AppLanguage::currentCode()}}));
    EXPECT_EQ(settings.last(), JSON::parseData(R"({"hasSeenOnboarding":true})"));
    EXPECT_EQ(backend->lastArgs("rpc:kickstartAgent"), JSON::object({{"id", "cos"}}));

    // The nonce differs on each run, so it is read back from the sent call, checked for its form
    // and then used to build the expected parameters. Its prefix carries the platform name given
    // to the setup.
    const JSON params = backend->lastArgs("rpc:createAgent");
    const QString nonce = *JSONRead::text(params, u"clientNonce");
    EXPECT_TRUE(QRegularExpression("^linux-onboarding-[0-9a-f-]{36}$").match(nonce).hasMatch()) << nonce.toStdString();
    EXPECT_EQ(params, Onboarding::chiefOfStaffParams(nonce));
    EXPECT_EQ(JSONRead::text(params, u"templateId"), u"chief-of-staff");
    // The key has to be present with a null value; a missing key would make find return a null
    // pointer here.
    EXPECT_TRUE(params.find(u"avatarPngBase64")->isNull());

    EXPECT_EQ(backend->lastArgs("api:user/name"),
              JSON::parseData(R"({"method":"POST","body":{"name":"River Stone"}})"));
    EXPECT_EQ(store.accountName, u"River Stone");
    EXPECT_EQ(store.state.agentId, u"cos");
}

TEST_F(FirstRunTest, ARetryStartsTheAgentAlreadyMade)
{
    backend->answer("rpc:countAgents", 0);
    // The id sits at the top level here, while the previous test nests it under agent; the setup
    // accepts both forms.
    backend->answer("rpc:createAgent", JSON::object({{"id", "cos"}}));
    backend->fail("rpc:kickstartAgent", GatewayError("busy", true, 503, QStringLiteral("kickstartAgent")));
    store.state.finishNameStep();
    EXPECT_EQ(gatewayFailure(startSetUp()), u"busy");
    // The id is kept although the setup failed after creation. Without it a retry would create a
    // second agent.
    EXPECT_EQ(store.state.agentId, u"cos");

    // Even with the name step not over, the retry does not wait for it.
    backend->calls.clear();
    ScriptedStore retried;
    retried.current = backend;
    // A fresh store with just the id set stands for the retry. The call list below contains
    // neither createAgent nor a wait for the name.
    retried.state.agentId = QStringLiteral("cos");
    EXPECT_EQ(finish(launch(Onboarding::setUp("linux", {}, time, time, retried))), u"cos");
    EXPECT_EQ(rpcNames(), (QStringList{"countAgents", "kickstartAgent", "setHostSettings"}));
    EXPECT_EQ(backend->lastArgs("rpc:kickstartAgent"), JSON::object({{"id", "cos"}}));
}

TEST_F(FirstRunTest, ABackendSwappedDuringTheNameStepEndsTheSetup)
{
    backend->answer("rpc:countAgents", 0);
    const auto outcome = startSetUp();
    EXPECT_TRUE(pump([&] { return store.state.waiterCount() == 1; }));
    // The replacement happens while the setup is parked. When it resumes it notices that the
    // store's backend is no longer the one it began with, and stops before creating an agent on
    // either the old or the new one.
    store.current = std::make_shared<FakeBackend>(&time);
    run(Onboarding::saveName(QString(), store));
    EXPECT_EQ(gatewayFailure(outcome), u"Can't reach your computer right now. Check your connection and try again.");
    EXPECT_EQ(backend->count("rpc:createAgent"), 0);

    // A store with no backend from the start fails with the same words.
    ScriptedStore signedOut;
    EXPECT_EQ(gatewayFailure(launch(Onboarding::setUp("linux", {}, time, time, signedOut))),
              u"Can't reach your computer right now. Check your connection and try again.");
}

TEST_F(FirstRunTest, AnUnansweringComputerIsAskedForAMinute)
{
    // The fallback answers each count that has no scripted answer, so the computer never responds
    // however often it is asked.
    backend->setFallback("rpc:countAgents", {JSON(), std::make_exception_ptr(GatewayError("asleep", false))});
    // An answer without an id makes the creation fail with a recognisable message, which proves
    // the setup still got that far after its minute of asking.
    backend->answer("rpc:createAgent", JSON::object({}));
    store.state.finishNameStep();
    const double start = time.nowMs();
    EXPECT_EQ(gatewayFailure(startSetUp()), u"gateway createAgent failed: no agent in the answer");
    // Asked at 0, 2.5, … 60 s, then once more after the name step.
    EXPECT_EQ(backend->count("rpc:countAgents"), 26);
    EXPECT_EQ(time.nowMs() - start, 60'000);
    EXPECT_EQ(readyCalls, 0);
}

TEST_F(FirstRunTest, EveryWaiterResumesOnceAndAnEmptyNameSendsNothing)
{
    // Two setups run at once on the same store and both need an answer, so a standing fallback
    // replaces counted answers.
    backend->setFallback("rpc:countAgents", {JSON(2), nullptr});
    const auto first = startSetUp();
    const auto second = startSetUp();
    EXPECT_TRUE(pump([&] { return store.state.waiterCount() == 2; }));
    // The text is blank once cleaned, so nothing is sent and no account name is set. The name step
    // still counts as over, and both waiters are released by this one call.
    run(Onboarding::saveName(QStringLiteral(" \n "), store));
    EXPECT_EQ(store.state.waiterCount(), 0);
    EXPECT_EQ(finish(first), std::nullopt);
    EXPECT_EQ(finish(second), std::nullopt);
    EXPECT_EQ(backend->count("api:user/name"), 0);
    EXPECT_FALSE(store.accountName);
    EXPECT_TRUE(store.state.named());

    // The state is held by pointer so that it can be destroyed while a coroutine waits on it. The
    // waiter must then resume with false, as it would otherwise hang for good.
    auto state = std::make_unique<FirstRunState>();
    const auto waiting = launch(state->nameStepOver());
    state.reset();
    EXPECT_TRUE(pump([&] { return waiting->done; }));
    EXPECT_EQ(waiting->value, false);
}

TEST_F(FirstRunTest, TheNameIsSavedEvenWhenTheServiceFails)
{
    backend->fail("api:user/name", GatewayError("down", false));
    // The name is kept locally and the step ends even though the service refused it, so a network
    // failure cannot trap the person at this step.
    run(Onboarding::saveName(QStringLiteral("River"), store));
    EXPECT_EQ(store.accountName, u"River");
    EXPECT_TRUE(store.state.named());

    // A preferred name of blanks counts as missing, and the suggested name is used with its outer
    // white space removed.
    backend->answer("api:user/profile", JSON::parseData(R"({"preferredName":"  ","suggestedName":" Riv \n"})"));
    EXPECT_EQ(run(Onboarding::suggestedName(store)), u"Riv");
    backend->fail("api:user/profile", GatewayError("down", false));
    EXPECT_FALSE(run(Onboarding::suggestedName(store)));
    EXPECT_EQ(Onboarding::suggestedName(JSON::parseData(R"({"preferredName":"Ann","suggestedName":"Bo"})")), u"Ann");
    // A preferred name that is not text is ignored, and with no suggestion beside it there is no
    // name at all.
    EXPECT_FALSE(Onboarding::suggestedName(JSON::parseData(R"({"preferredName":5})")));
}

TEST(OnboardingWords, StepsProgressAndNames)
{
    EXPECT_EQ(Onboarding::steps(false, false), QList<OnboardingStep>{OnboardingStep::Name});
    EXPECT_EQ(Onboarding::steps(false, true), (QList<OnboardingStep>{OnboardingStep::Name, OnboardingStep::Notifications}));
    EXPECT_FALSE(OnboardingSteps::fromRaw(3));
    EXPECT_EQ(OnboardingSteps::title(OnboardingStep::FaceID, "Touch ID"), u"Unlock Pelmar with Touch ID");
    EXPECT_EQ(OnboardingSteps::title(OnboardingStep::Name, "Touch ID"), u"What should we call you?");
    EXPECT_FALSE(OnboardingSteps::subtitle(OnboardingStep::Name));
    EXPECT_EQ(Onboarding::nameLabel(), u"Name");
    EXPECT_EQ(Onboarding::setupFailedTitle(), u"Pelmar couldn’t finish setting up");

    // The first flag wins over everything else, then a known percentage, then the waking flag.
    // That is why 42 is not shown in the second case.
    EXPECT_EQ(Onboarding::progressText(false, 42, false), u"Setting up your Pelmar… 42%");
    EXPECT_EQ(Onboarding::progressText(true, 42, true), u"Getting your team ready…");
    EXPECT_EQ(Onboarding::progressText(false, std::nullopt, true), u"Waking your computer…");
    EXPECT_EQ(Onboarding::progressText(false, std::nullopt, false), u"Setting up your Pelmar…");

    EXPECT_EQ(Onboarding::cleanName(QStringLiteral(u"  River\t\nStone  ")), u"River Stone");
    EXPECT_EQ(Onboarding::cleanName(QString(70, u'a')), QString(60, u'a'));
    // The limit of 60 counts visible characters, not code units. Each family emoji takes 8 UTF-16
    // units, so 61 of them are 488 units and the cleaned name keeps 480, with no emoji cut in
    // half.
    QString emoji;
    for (int i = 0; i < 61; ++i)
        emoji += QStringLiteral(u"👩‍👩‍👧");
    EXPECT_EQ(Onboarding::cleanName(emoji).size(), emoji.size() / 61 * 60);
}

} // namespace OnboardingTests
