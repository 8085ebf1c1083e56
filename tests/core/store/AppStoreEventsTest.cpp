/*
 * Feeds the store backend events and checks three things: the state it then shows, the listeners
 * it calls and the requests it sends. Nearly every test connects first, because connecting already
 * reads the roster and other data. Request counts are therefore mostly compared with a number
 * taken just before the step under test. Answers, failures and held calls are scripted on the
 * backend before the action that uses them up.
 */
#include "StoreFixture.h"

#include "core/account/PelmarAPIError.h"
#include "core/computer/RebuildDriver.h"
#include "core/gateway/GatewayError.h"
#include "core/routines/Routine.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreEventsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreEvents : public StoreFixture {};

// Gives the same complete object for the same id, so two events built from it carry equal routines
// and only a real difference could cause a second announcement.
JSON routine(const QString& id)
{
    return JSON::object({{"id", id}, {"name", "Check"}, {"prompt", "p"}, {"schedule", "0 9 * * 1"}, {"isEnabled", true}});
}

} // namespace

TEST_F(AppStoreEvents, AStepStopsOnlyWithItsOwnId)
{
    connect();
    emit(BackendEvent::Step{"a1", "s2", "Reading mail", true});
    // The listeners are attached after the step has started, so their counts hold only what the
    // two stop events cause.
    test::Heard steps(*store, &ChatBook::onStepChanged);
    test::Heard changed(*store, &ServiceLink::onChanged);
    emit(BackendEvent::Step{"a1", "s1", "", false});
    EXPECT_EQ(store->step("a1"), QStringLiteral("Reading mail"));
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(changed.count(), 0) << "a stop of another step changes nothing";
    emit(BackendEvent::Step{"a1", "s2", "", false});
    EXPECT_EQ(store->step("a1"), std::nullopt);
    EXPECT_EQ(steps.count(), 1);
}

TEST_F(AppStoreEvents, ChangedSettingsReadWhatChanged)
{
    connect();
    struct Case {
        QStringList names;
        int pinReads; // both reads use "getHostSettings"
    };
    // An empty list of names does not say what changed, so both reads run. A pin or section change
    // runs one of them, and a language change runs neither.
    const Case cases[] = {
        {{}, 2},
        {{"pinnedAgentIds"}, 1},
        {{"sidebarSections"}, 1},
        {{"userLanguage"}, 0},
    };
    // The store stays connected through all cases and the backend keeps counting, so each case is
    // judged by the difference from its own starting count.
    for (const Case& c : cases) {
        const int before = backend->count("rpcIfAwake:getHostSettings");
        emit(BackendEvent::SettingsChanged{c.names});
        EXPECT_EQ(backend->count("rpcIfAwake:getHostSettings") - before, c.pinReads) << c.names.join(',').toStdString();
    }
}

TEST_F(AppStoreEvents, ARosterEventDuringAHardLockIsHeldAndReadAgainWhenItEnds)
{
    store->setFollowsRebuild(true);
    QList<RosterNews> news;
    store->rosterNews = [&](const RosterNews& item) { news.append(item); };
    // The fallback serves every roster read without an answer of its own, so the store keeps one
    // agent until the two-agent answer below is queued.
    backend->setFallback("listAgents", {roster({"a1"})});
    connect();
    store->setWindowSelection(QStringLiteral("a1"));
    emit(BackendEvent::Connection{true});
    // Drops the news that connecting caused, so the size check below counts only the event sent
    // during the lock.
    news.clear();

    emit(BackendEvent::Migration{MigrationEvent{QStringLiteral("m1"), MigrationPhase::backingUp, {}}});
    ASSERT_TRUE(store->rebuild().isHardLocked());
    EXPECT_TRUE(store->sendingPaused());
    // The event names two agents. The news callback hears of it at once, while the visible roster
    // stays at one until the lock is over.
    emit(BackendEvent::Agents{{agent("a1", 5), agent("a2", 4)}});
    ASSERT_EQ(news.size(), 1);
    EXPECT_EQ(news[0].kind, RosterNews::Kind::roster);
    EXPECT_EQ(store->agents().size(), 1) << "held back";

    const int reads = backend->count("listAgents");
    // Queued before the lock ends, because the store reads the roster by itself at that moment.
    // The count of reads + 1 shows that the second agent comes with a new read and not just from
    // the held event.
    backend->answer("listAgents", roster({"a1", "a2"}));
    emit(BackendEvent::Migration{MigrationEvent{QStringLiteral("m1"), MigrationPhase::done, {}}});
    // The lock may outlast the done phase, so time moves on in steps of one second. The limit of
    // 30 steps keeps a lock that never ends from hanging the test, and the assertion after the
    // loop then reports it.
    for (int i = 0; i < 30 && store->rebuild().isHardLocked(); ++i)
        advance(1s);
    ASSERT_FALSE(store->rebuild().isHardLocked());
    EXPECT_FALSE(store->sendingPaused());
    EXPECT_EQ(backend->count("listAgents"), reads + 1);
    EXPECT_EQ(store->agents().size(), 2);

    // A lock that ends with nothing held reads nothing.
    emit(BackendEvent::Migration{MigrationEvent{QStringLiteral("m2"), MigrationPhase::backingUp, {}}});
    ASSERT_TRUE(store->rebuild().isHardLocked());
    emit(BackendEvent::Migration{MigrationEvent{QStringLiteral("m2"), MigrationPhase::done, {}}});
    for (int i = 0; i < 30 && store->rebuild().isHardLocked(); ++i)
        advance(1s);
    EXPECT_EQ(backend->count("listAgents"), reads + 1);
}

TEST_F(AppStoreEvents, TwoLiveReportsCatchUpOnce)
{
    connect();
    // Both starting counts are taken after connecting, so the reads made by the connection itself
    // do not blur the single catch-up expected from the two reports.
    const int trays = backend->count("rpcIfAwake:getTrays");
    const int rosters = backend->count("listAgents");
    emit(BackendEvent::Connection{true});
    emit(BackendEvent::Connection{true});
    EXPECT_EQ(backend->count("rpcIfAwake:getTrays"), trays + 1);
    EXPECT_EQ(backend->count("listAgents"), rosters + 1);
    EXPECT_TRUE(backend->argsOf("rpcIfAwake:setHostSettings").constLast().find(u"userLanguage"))
        << "the language is written again when the stream returns";
}

TEST_F(AppStoreEvents, OverlappingRosterReadsLeaveTheNewerRoster)
{
    connect();
    // Held calls are handed out in the order they were set up: the first refresh waits on older,
    // the second on newer. Answering them in reverse makes the outdated roster arrive last, and it
    // must not replace the newer one.
    auto older = backend->hold("listAgents");
    auto newer = backend->hold("listAgents");
    auto first = store->refreshRoster();
    auto second = store->refreshRoster();
    newer->answer(roster({"new"}));
    settle();
    older->answer(roster({"old"}));
    settle();
    ASSERT_EQ(store->agents().size(), 1);
    EXPECT_EQ(store->agents().constFirst().id, u"new");
}

TEST_F(AppStoreEvents, RosterFailures)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        bool reports;
        bool failed;
        bool blocked;
        bool banner;
    };
    // A 403 blocks access and raises no banner. A gateway failure counts as failed in both network
    // cases but raises the banner only when reporting is on. A sleeping backend is not a failure
    // at all, even with reporting on.
    const Case cases[] = {
        {"refused 403", [this] { backend->fail("listAgents", PelmarAPIError("Forbidden", 403)); }, true, true, true, false},
        {"network", [this] { backend->fail("listAgents", GatewayError("gateway listAgents failed: down", false)); }, true,
         true, false, true},
        {"network, unreported", [this] { backend->fail("listAgents", GatewayError("down", false)); }, false, true, false,
         false},
        {"resting", [this] { backend->fail("listAgents", GatewayError::asleep()); }, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset store with no problem set, so no flag carries over from
        // the case before. The script runs before connecting because the roster read made by
        // connecting is the one that has to fail.
        store->reset(true);
        store->setProblem(std::nullopt);
        store->setReportsRosterFailure(c.reports);
        c.script();
        connect();
        EXPECT_EQ(store->rosterFailed(), c.failed) << c.name;
        EXPECT_EQ(store->accessBlocked(), c.blocked) << c.name;
        EXPECT_EQ(store->problem().has_value(), c.banner) << c.name;
        if (c.banner) {
            EXPECT_TRUE(store->problem()->startsWith(u"Couldn't reach your agents: ")) << c.name;
        }
    }
    // A later failure of another kind clears the blocked state.
    backend->fail("listAgents", PelmarAPIError("Forbidden", 403));
    // No reset happens between these two refreshes, so the second failure itself has to clear the
    // blocked state left by the first.
    run(store->refreshRoster());
    EXPECT_TRUE(store->accessBlocked());
    backend->fail("listAgents", GatewayError("down", false));
    run(store->refreshRoster());
    EXPECT_FALSE(store->accessBlocked());
}

TEST_F(AppStoreEvents, OpenChatIsShownReadOnlyWhileInFront)
{
    backend->answer("listAgents", roster({"a1"}));
    connect();
    store->setOpenChat(QStringLiteral("a1"));
    Agent unread = agent("a1", 9);
    unread.hasUnread = true;
    unread.unreadCount = 3;

    // In the background the open chat does not count as seen: the three unread messages stay, and
    // the backend is not told otherwise.
    store->setForeground(false);
    emit(BackendEvent::Agents{{unread}});
    EXPECT_EQ(store->agent("a1")->unreadCount, 3);
    EXPECT_EQ(backend->count("setAgentUnread"), 0);

    store->setForeground(true);
    // A new activity time makes this event differ from the one before. With the app in front
    // again, the store clears the count itself and reports that to the backend once.
    unread.lastActivityAt = 10;
    emit(BackendEvent::Agents{{unread}});
    EXPECT_EQ(store->agent("a1")->unreadCount, 0);
    EXPECT_FALSE(store->agent("a1")->hasUnread);
    EXPECT_EQ(backend->count("setAgentUnread"), 1);
}

TEST_F(AppStoreEvents, EqualRoutinesNotifyNobody)
{
    connect();
    test::Heard routines(*store, &RoutineStore::onRoutinesChanged);
    // The entry that is not an object is dropped, which leaves r1 alone. The next event therefore
    // brings an equal list and the listener count stays at 1.
    emit(BackendEvent::Automations{"a1", {routine("r1"), JSON("not a routine")}});
    emit(BackendEvent::Automations{"a1", {routine("r1")}});
    EXPECT_EQ(routines.count(), 1);
    ASSERT_TRUE(store->routines("a1"));
    EXPECT_EQ(store->routines("a1")->size(), 1);
}

TEST_F(AppStoreEvents, OneBatchOfEventsIsAnnouncedOnce)
{
    connect();
    test::Heard changed(*store, &ServiceLink::onChanged);
    // These events go straight to the backend and the queue is drained only after the third, so
    // all of them are waiting when the store gets to work.
    backend->emit(BackendEvent::Step{"a1", "s1", "Working", true});
    backend->emit(BackendEvent::Connection{true});
    backend->emit(BackendEvent::Tray{JSON::object({{"type", "snapshot"}, {"trays", JSON::array({})}})});
    drainEvents();
    // Further announcements are allowed, but the first one must already carry the flags of all
    // three events.
    ASSERT_GE(changed.count(), 1);
    const auto first = changed.at(0).at(0).value<StoreChanges>();
    EXPECT_TRUE(first.testFlag(StoreChange::Steps));
    EXPECT_TRUE(first.testFlag(StoreChange::Connection));
    EXPECT_TRUE(first.testFlag(StoreChange::Trays));
}

TEST_F(AppStoreEvents, TheStreamDropHandsQueuedChatsToTheServerAndItsReturnSendsThemAll)
{
    store->setReadsServerCopy(true);
    connect();
    emit(BackendEvent::Connection{true});
    emit(BackendEvent::Connection{false});
    EXPECT_TRUE(store->isDown());
    // While the stream is down the message goes out through the chats/send request. When the
    // stream returns it is sent once more as a direct prompt, so each route is used exactly once.
    ASSERT_TRUE(store->sendMessage("while down", "a1"));
    settle();
    EXPECT_EQ(backend->count("api:chats/send"), 1);
    emit(BackendEvent::Connection{true});
    EXPECT_FALSE(store->isDown());
    EXPECT_EQ(backend->count("sendPrompt"), 1);
}

} // namespace AppStoreEventsTests
