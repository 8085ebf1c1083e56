/*
 * Checks how the store's general state behaves as backends come and go: account, roster, loading
 * flag, problem text, composer notice, drafts and the current call. Most tests change the state
 * once, attach a Heard listener or note a count, change it again, and check that only real changes
 * are announced. Time moves by advance() and replies can be held, so the states in between can be
 * looked at. Tests that need a roster or a backend connect for themselves, after scripting what
 * connecting will read. The account decoder is tested alone, without a store.
 */
#include "StoreFixture.h"

#include "core/account/Account.h"
#include "core/agents/Mentions.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/InitialValues.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreStateTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreState : public StoreFixture {};

} // namespace

TEST(AccountDecode, ReadsAProfileAnswer)
{
    struct Case {
        const char* profile;
        std::optional<Account> expected;
    };
    const Case cases[] = {
        {R"({"email":"ann@x.io"})", Account{"ann", "ann@x.io", std::nullopt, std::nullopt}},
        {R"({"email":"ann@x.io","name":"","nickname":"Annie","id":"u1"})",
         Account{"Annie", "ann@x.io", std::nullopt, QStringLiteral("u1")}},
        {R"({"preferredName":"Ann","name":"Ann Smith","avatarUrl":"https://x.io/a.png"})",
         Account{"Ann", "", QUrl("https://x.io/a.png"), std::nullopt}},
        // A picture fetched in the clear is not kept.
        {R"({"name":"Ann","avatarUrl":"http://x.io/a.png"})", Account{"Ann", "", std::nullopt, std::nullopt}},
        {R"({"id":"u1"})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Account::decode(JSON::parseText(QString::fromUtf8(c.profile))), c.expected) << c.profile;
    // The badge's letters come from the name, else from the e-mail (whose
    // first and last words are "zoe" and "io").
    EXPECT_EQ((Account{"river stone", "ann@x.io", std::nullopt, std::nullopt}.initials()), u"RS");
    EXPECT_EQ((Account{"", "zoe@x.io", std::nullopt, std::nullopt}.initials()), u"ZI");
}

TEST_F(AppStoreState, DraftsLoseOnlyTheirNonTextValues)
{
    // This destroys the store itself, unlike store->reset(). The settings are then written while
    // no store is there, and makeStore() builds one that reads them from the start. The number
    // under b is dropped without costing the text under a.
    store.reset();
    settings->setValue(InitialValues::draftsKey, QVariantMap{{"a", "hi"}, {"b", 3}});
    makeStore();
    EXPECT_EQ(store->drafts(), (QHash<QString, QString>{{"a", "hi"}}));
}

TEST_F(AppStoreState, AnEqualRosterNotifiesNobodyAndTheFactsFollowTheRoster)
{
    // One group and one hidden agent are enough to tell the derived facts apart: g1 appears among
    // the groups but not among the names to mention, and Ada's name is trimmed of its spaces and
    // tabs.
    backend->answer("listAgents", JSON::object({{"agents", JSON::array({
                                                               JSON::object({{"id", "g1"}, {"name", "Team"}, {"isGroup", true}}),
                                                               JSON::object({{"id", "a1"}, {"name", " \tAda \t"}, {"isHiddenFromSidebar", true}}),
                                                           })}}));
    connect();
    ASSERT_EQ(store->agents().size(), 2);
    EXPECT_EQ(store->groupIds(), QSet<QString>{"g1"});
    ASSERT_EQ(store->mentionNames().size(), 1);
    EXPECT_EQ(store->mentionNames().constFirst().name, u"Ada");
    EXPECT_TRUE(store->hasHidden());

    // The listeners are attached after the first roster has arrived, so they count only what the
    // second, equal one causes.
    test::Heard order(*store, &AgentRoster::onAgentsChanged);
    test::Heard one(*store, &AgentRoster::onAgentChanged);
    test::Heard hidden(*store, &AgentRoster::onHasHiddenChanged);
    backend->answer("listAgents", JSON::object({{"agents", JSON::array({
                                                               JSON::object({{"id", "g1"}, {"name", "Team"}, {"isGroup", true}}),
                                                               JSON::object({{"id", "a1"}, {"name", " \tAda \t"}, {"isHiddenFromSidebar", true}}),
                                                           })}}));
    run(store->refreshRoster());
    EXPECT_EQ(order.count(), 0);
    EXPECT_EQ(one.count(), 0);
    EXPECT_EQ(hidden.count(), 0);

    // Row 1 is a1. Changing its profile announces that one agent by id, and the list as a whole
    // stays silent because no row came, went or moved.
    store->setAgentProfileAt(1, "Ada", "", std::nullopt);
    EXPECT_EQ(order.count(), 0);
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.at(0).at(0).toString(), u"a1");
}

TEST_F(AppStoreState, ReconnectingTheSameBackendKeepsTheAccountAndTheCall)
{
    // The engine counts its hang-ups, which shows whether a connect ended the call. Connecting the
    // same backend again must leave that count at 0, and only a different backend raises it to 1.
    auto engine = std::make_shared<CountingCallEngine>();
    backend->engine = engine;
    connect();
    store->setAccount(Account{"Ann", "ann@x.io", std::nullopt, QStringLiteral("u1")});
    test::Heard account(*store, &ServiceLink::onAccountChanged);

    connect();
    EXPECT_EQ(store->account()->name, u"Ann");
    EXPECT_EQ(engine->hangUps, 0);

    auto other = std::make_shared<FakeBackend>(&time);
    connect(other);
    EXPECT_EQ(engine->hangUps, 1);
    EXPECT_EQ(store->account()->name, u"Ann") << "the account survives every connect";
    EXPECT_EQ(backend->openStreams(), 0) << "the old backend's stream is let go";
    EXPECT_EQ(other->openStreams(), 1);
}

TEST_F(AppStoreState, OnListShownRunsOnceDuringConnect)
{
    int shown = 0;
    run(store->connect(backend, [&] { ++shown; }));
    settle();
    EXPECT_EQ(shown, 1);
    // A later refresh brings the roster again but does not call the callback, which belongs to the
    // one connect.
    run(store->refreshRoster());
    EXPECT_EQ(shown, 1);
}

TEST_F(AppStoreState, LoadingHoldsWhileTheRosterIsAwaitedAndEventsAlreadyApply)
{
    // Holding the roster's answer stops connect halfway, so the loading flag and the handling of
    // events can be checked before the task is ready.
    auto held = backend->hold("listAgents");
    auto task = store->connect(backend);
    settle();
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(store->isLoading());
    emit(BackendEvent::Step{"a1", "s1", "Working", true});
    EXPECT_EQ(store->step("a1"), QStringLiteral("Working")) << "the listener runs while connect waits";
    held->answer(roster(QStringList{"a1"}));
    settle();
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(store->agents().size(), 1);
}

TEST_F(AppStoreState, ProblemWords)
{
    // No problem gives nullopt, while a problem of blanks gives an empty string, so the two can be
    // told apart.
    EXPECT_EQ(store->problemWords(), std::nullopt);
    store->setProblem(QStringLiteral("   "));
    EXPECT_EQ(store->problemWords(), QString());
    // What stands before the colon is kept, and the technical part after it gives way to general
    // advice.
    store->setProblem(QStringLiteral("Couldn't pin it: HTTP 502 from https://gw.internal/rpc (upstream_timeout)"));
    EXPECT_EQ(store->problemWords(), QStringLiteral("Couldn't pin it. Try again in a little while."));
}

TEST_F(AppStoreState, ANewerNoticeOutlivesTheOlderTimer)
{
    // The first notice would end at 6 s. The second is posted at 3 s and so lasts until 9 s. The
    // check at 6 s fails if the first timer clears whatever notice is showing, and the one at 9 s
    // shows that the second still ends on time.
    store->postComposerNotice("a1", "first", 6);
    advance(3s);
    store->postComposerNotice("a1", "second", 6);
    advance(3s);
    ASSERT_TRUE(store->composerNotice());
    EXPECT_EQ(store->composerNotice()->text, u"second");
    advance(3s);
    EXPECT_FALSE(store->composerNotice());
}

TEST_F(AppStoreState, AResetCountsTheTranscriptsUpAndKeepsDrafts)
{
    connect();
    store->saveDraft("hello", "a1");
    // The version is compared with its value just before the reset, so the test does not depend on
    // how far connecting had already raised it.
    const qint64 version = store->transcriptsVersion();
    store->reset(false);
    EXPECT_EQ(store->transcriptsVersion(), version + 1);
    EXPECT_EQ(store->draft("a1"), u"hello");
    EXPECT_FALSE(store->hasBackend());
}

TEST_F(AppStoreState, ACallStateOlderThanTheOneHeldIsDropped)
{
    CallState live;
    live.phase = CallState::Phase::live;
    live.levels = {0.5};
    CallState ended = live;
    ended.phase = CallState::Phase::ended;
    ended.levels = {};
    // The number orders the states. After 8, a state numbered 7 is late and is dropped, so an
    // ended call does not turn live again. The same holds after the call is cleared with 9: the
    // late 7 must not bring it back.
    store->applyCallState(ended, 8);
    store->applyCallState(live, 7); // a level tick taken before the end
    ASSERT_TRUE(store->call().has_value());
    EXPECT_EQ(store->call()->phase, CallState::Phase::ended);
    store->applyCallState(std::nullopt, 9);
    store->applyCallState(live, 7);
    EXPECT_FALSE(store->call().has_value());
    store->applyCallState(std::nullopt); // a reset forgets the numbers
    store->applyCallState(live, 1);
    EXPECT_TRUE(store->call().has_value());
}

// Levels are announced by a signal of their own and left out of call(), whose levels stay empty. A
// change from 0.1, 0.2 to 0.3, 0.4 therefore does not disturb those who listen for the call
// itself.
TEST_F(AppStoreState, ACallStateWhoseLevelsAloneChangedTouchesOnlyTheLevels)
{
    CallState state;
    state.agentId = "a1";
    state.levels = {0.1, 0.2};
    store->applyCallState(state);
    test::Heard call(*store, &CallStore::onCallChanged);
    test::Heard levels(*store, &CallStore::onCallLevelsChanged);
    state.levels = {0.3, 0.4};
    store->applyCallState(state);
    EXPECT_EQ(call.count(), 0);
    EXPECT_EQ(levels.count(), 1);
    EXPECT_TRUE(store->call()->levels.isEmpty());
}

} // namespace AppStoreStateTests
