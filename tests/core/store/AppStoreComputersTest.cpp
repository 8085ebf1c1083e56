/*
 * Runs the store against a fake backend and a clock that the tests move by hand, and checks which
 * computer reads, starts and pushed events end up in the store's computer book. A test takes a
 * hold on an RPC before the store makes the call, lets queued work run with settle, and answers
 * the hold when it chooses. That makes late, stale and overlapping answers repeatable. The checks
 * then compare the number of calls the backend saw with what the book says about an agent.
 */
#include "StoreFixture.h"

#include "core/computer/AgentPointer.h"
#include "core/computer/BoxStatus.h"
#include "core/computer/ComputerBook.h"
#include "core/computer/ComputerHelper.h"
#include "core/gateway/GatewayError.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreComputersTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreComputers : public StoreFixture {
protected:
    // Leaves every test connected and live with three agents. The roster answer has to be queued
    // before connecting, because connecting reads it. The connection event comes last and switches
    // the store to live, without which watching a computer starts no status read.
    void SetUp() override
    {
        StoreFixture::SetUp();
        backend->answer("listAgents", roster({"a1", "a2", "a3"}));
        connect();
        emit(BackendEvent::Connection{true});
    }

    // Builds one shape for both RPC answers and pushed computer events, so a test can set the two
    // against each other and differ in nothing but their timing.
    static JSON status(const QString& agentId, const QString& state, JSON::Object extra = {})
    {
        JSON::Object object{{"agentId", agentId}, {"state", state}};
        for (const auto& member : extra)
            object.insert(member.key, member.value);
        return JSON(object);
    }

    // Gives nullopt when the book holds no status for the agent, which lets a test tell an answer
    // that was dropped from one that was recorded.
    std::optional<QString> stateOf(const QString& agentId) const
    {
        const auto known = store->computer().status(agentId);
        return known ? std::optional(known->state) : std::nullopt;
    }
};

} // namespace

TEST_F(AppStoreComputers, AReadInFlightIsNotAskedTwice)
{
    auto held = backend->hold("rpc:getZezidudBoxStatus");
    test::Heard keyed(*store, &ComputerStore::onComputerChanged);
    store->readComputerStatus("a1");
    // The first read is still held, so this one has to join it or be dropped; the count below
    // stays at 1.
    store->readComputerStatus("a1");
    settle();
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:getZezidudBoxStatus"), JSON::object({{"id", "a1"}}));
    held->answer(status("a1", "running", {{"vncUrl", "https://screen/1"}}));
    settle();
    EXPECT_EQ(stateOf("a1"), QStringLiteral("running"));
    // Stops the test here if nothing was announced, since last() on an empty list is not valid.
    ASSERT_FALSE(keyed.isEmpty());
    EXPECT_EQ(keyed.last().at(0).toString(), QStringLiteral("a1")) << "announced by the agent's id";
}

TEST_F(AppStoreComputers, ALateStatusCountsUnlessSomethingNewerCame)
{
    // a1: nothing newer; a2: a pushed status meanwhile; a3: a newer read.
    auto late1 = backend->hold("rpc:getZezidudBoxStatus");
    // Holds and reads alternate so that late1, late2 and late3 belong to a1, a2 and a3 in that
    // order.
    store->readComputerStatus("a1");
    auto late2 = backend->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a2");
    auto late3 = backend->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a3");
    settle();
    // By 15 s the store has given up waiting and reports an error, yet the held calls can still be
    // answered.
    advance(15s);
    for (const char* id : {"a1", "a2", "a3"})
        EXPECT_EQ(store->computer().readState(id), ComputerReadState::error) << id;

    emit(BackendEvent::Computer{status("a2", "hibernated")});
    auto newer = backend->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a3");
    settle();
    // Three first reads plus the second one for a3 make 4.
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), 4) << "a timed-out read no longer blocks a new one";

    // 15 s and 5 s put the late answers at 20 s, well after their reads were marked as failed.
    advance(5s);
    late1->answer(status("a1", "running"));
    late2->answer(status("a2", "running"));
    late3->answer(status("a3", "running"));
    settle();
    EXPECT_EQ(stateOf("a1"), QStringLiteral("running")) << "answered at 20 s, still recorded";
    EXPECT_EQ(stateOf("a2"), QStringLiteral("hibernated"));
    // The first a3 answer is dropped because a newer read is out, even though that one has not
    // answered yet. The state stays empty until the newer answer arrives.
    EXPECT_EQ(stateOf("a3"), std::nullopt);
    newer->answer(status("a3", "starting"));
    settle();
    EXPECT_EQ(stateOf("a3"), QStringLiteral("starting"));
}

TEST_F(AppStoreComputers, StartsRecordOnlyForTheirGenerationAndBackend)
{
    auto first = backend->hold("rpc:ensureZezidudBox");
    store->ensureZezidudBox("a1");
    // A start is still running for a1, so this second request sends nothing.
    store->ensureZezidudBox("a1");
    settle();
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), 1);
    EXPECT_TRUE(store->computer().demanded.contains("a1"));
    EXPECT_TRUE(store->computer().isEnsuring(QStringLiteral("a1")));
    // A reconnect of the same backend moves the generation on.
    run(store->connect(backend));
    settle();
    // The answer belongs to the generation before the reconnect: it must leave neither a state nor
    // a start that looks as if it were still running.
    first->answer(status("a1", "running"));
    settle();
    EXPECT_FALSE(store->computer().isEnsuring(QStringLiteral("a1")));
    EXPECT_EQ(stateOf("a1"), std::nullopt);

    // A new backend starts its book afresh: an answer of the old one must
    // not land on the new book's read of the same number.
    auto old = backend->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a2");
    settle();
    auto other = std::make_shared<FakeBackend>(&time);
    other->answer("listAgents", roster({"a1", "a2"}));
    // The old backend's read is still open when the store moves over, so two reads for a2 are
    // pending on different backends.
    connect(other);
    auto current = other->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a2");
    settle();
    // Answered first on purpose: if answers were matched by number alone, this one would be taken
    // for the new backend's read and record "running".
    old->answer(status("a2", "running"));
    settle();
    EXPECT_EQ(stateOf("a2"), std::nullopt);
    current->answer(status("a2", "hibernated"));
    settle();
    EXPECT_EQ(stateOf("a2"), QStringLiteral("hibernated"));
}

TEST_F(AppStoreComputers, ActivationsReEnsureEachTimeAndRefreshOncePerMinute)
{
    // Fallbacks serve any number of calls, which suits a test that counts repeats rather than
    // scripting single answers.
    backend->setFallback("rpc:ensureZezidudBox", FakeBackend::Reply{status("a1", "running"), nullptr, 1s, nullptr});
    backend->setFallback("rpc:getZezidudBoxStatus", FakeBackend::Reply{status("a1", "running"), nullptr, 1s, nullptr});
    store->watchComputer("a1");
    store->ensureZezidudBox("a1");
    advance(61s); // past the minute of the connection's catch-up
    // The counts so far serve as a baseline, so the checks below measure what an activation adds
    // and not what connecting, watching and ensuring already sent.
    const int ensures = backend->count("rpc:ensureZezidudBox");
    const int reads = backend->count("rpc:getZezidudBoxStatus");
    const int rosters = backend->count("listAgents");

    store->refreshComputersOnActivation(false);
    settle();
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), ensures + 1) << "a start still running is not repeated";
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), reads + 1);
    // 30 s later is inside the minute: the start is sent again, while the status read and the
    // roster keep the counts of the first activation.
    advance(30s);
    store->refreshComputersOnActivation(false);
    settle();
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), ensures + 2);
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), reads + 1);
    EXPECT_EQ(backend->count("listAgents"), rosters + 1);

    // A hard lock only re-ensures; not live, nothing at all.
    advance(61s);
    // 91 s have passed since the last refresh, so the minute no longer holds the roster back; the
    // flag alone does.
    store->refreshComputersOnActivation(true);
    settle();
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), ensures + 3);
    EXPECT_EQ(backend->count("listAgents"), rosters + 1);
    // Once the connection is down, even the start that every earlier activation sent is left out,
    // so the count stays at ensures + 3.
    emit(BackendEvent::Connection{false});
    advance(61s);
    store->refreshComputersOnActivation(false);
    settle();
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), ensures + 3);
}

TEST_F(AppStoreComputers, WatchingCatchUpAndSubagents)
{
    // Goes offline before watching, to separate what a watch does at once from what waits for the
    // connection.
    emit(BackendEvent::Connection{false});
    backend->answer("rpc:getSubagents", JSON::object({{"subagents", JSON::array({JSON::object({{"subagentId", "s"}})})}}));
    store->watchComputer("a1");
    settle();
    store->watchComputer("a1");
    // Two watches and one unwatch leave one watcher, so a1 must still be watched. A plain on/off
    // flag would have lost it here.
    store->unwatchComputer("a1");
    settle();
    EXPECT_TRUE(store->computer().isWatched("a1"));
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), 0) << "not live: no read";
    // The subagents are read even while offline, and once for both watches.
    EXPECT_EQ(backend->count("rpc:getSubagents"), 1);
    EXPECT_EQ(store->subagents("a1")->size(), 1);

    // Coming back live abandons a read in flight and starts a new one.
    auto abandoned = backend->hold("rpc:getZezidudBoxStatus");
    emit(BackendEvent::Connection{true});
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), 1);
    auto fresh = backend->hold("rpc:getZezidudBoxStatus");
    // Dropping and returning while the first read is held makes the store start a second one,
    // which takes the fresh hold.
    emit(BackendEvent::Connection{false});
    emit(BackendEvent::Connection{true});
    EXPECT_EQ(backend->count("rpc:getZezidudBoxStatus"), 2);
    // No time has passed, so this answer is not refused for being late but because its read was
    // given up on reconnecting.
    abandoned->answer(status("a1", "running"));
    settle();
    EXPECT_EQ(stateOf("a1"), std::nullopt);
    fresh->answer(status("a1", "hibernated"));
    settle();
    EXPECT_EQ(stateOf("a1"), QStringLiteral("hibernated"));
}

TEST_F(AppStoreComputers, PushedEvents)
{
    // No agent: nothing filed.
    const ComputerBook before = store->computer();
    emit(BackendEvent::Computer{JSON::object({{"state", "running"}})});
    EXPECT_EQ(store->computer(), before);

    // A pushed status makes a read in flight stale.
    auto held = backend->hold("rpc:getZezidudBoxStatus");
    store->readComputerStatus("a1");
    settle();
    emit(BackendEvent::Computer{status("a1", "running", {{"vncUrl", "https://screen/a1"}})});
    // The failure arrives after the pushed status. It must not turn the known state into an error.
    held->fail(GatewayError("gateway getZezidudBoxStatus failed: no", true));
    settle();
    EXPECT_EQ(store->computer().readState(QStringLiteral("a1")), ComputerReadState::known);

    // Attached after the computer events above, so it hears disk pressure alone. The second, equal
    // event changes nothing and is not announced, which keeps the count at 1.
    test::Heard book(*store, &ComputerStore::onComputersChanged);
    const JSON pressure = JSON::object({{"level", "high"}});
    emit(BackendEvent::DiskPressure{pressure});
    emit(BackendEvent::DiskPressure{pressure});
    EXPECT_EQ(book.count(), 1);
    EXPECT_EQ(store->diskPressureLevel(), QStringLiteral("high"));
    // A null value clears the level instead of keeping "high".
    emit(BackendEvent::DiskPressure{JSON()});
    EXPECT_EQ(store->diskPressureLevel(), std::nullopt);

    // The event carries no type, and the pointer then counts as a "move".
    emit(BackendEvent::ComputerAction{JSON::object({{"agentId", "a1"}, {"x", 3}, {"y", 4}})});
    ASSERT_TRUE(store->pointer("a1"));
    EXPECT_EQ(store->pointer("a1")->type, QStringLiteral("move"));
    // An empty agent id, an x given as a string, and no members at all. The second one names a2,
    // which must end up without a pointer.
    for (const JSON& bad : {JSON::object({{"agentId", ""}, {"x", 1}, {"y", 1}}),
                            JSON::object({{"agentId", "a2"}, {"x", "1"}, {"y", 1}}), JSON(JSON::Object())})
        emit(BackendEvent::ComputerAction{bad});
    EXPECT_FALSE(store->pointer("a2"));

    // The same helper counts for a1 and not for a2: a1 was pushed as running with a screen address
    // earlier in this test, while a2 has no status.
    const JSON helper = JSON::object({{"status", "running"}, {"subagentType", "computerUse"}, {"subagentId", "h1"}});
    emit(BackendEvent::Subagents{"a1", {helper}});
    emit(BackendEvent::Subagents{"a2", {helper}});
    emit(BackendEvent::Subagents{"a3", {}});
    EXPECT_EQ(store->runningSubagents("a1").size(), 1);
    EXPECT_TRUE(store->runningSubagents("a2").isEmpty()) << "no running computer with a screen";
    EXPECT_EQ(store->subagents("a3"), QList<JSON>()) << "an empty list is stored";
}

TEST_F(AppStoreComputers, TypingFocusControlAndStop)
{
    // An empty string means no field, and an unknown word falls back to text. A focus that is
    // missing or not a string gives no answer at all, which is different from none.
    const struct {
        JSON answer;
        std::optional<TypingField> field;
    } focuses[] = {
        {JSON::object({{"focus", "email"}}), TypingField::email},
        {JSON::object({{"focus", ""}}), TypingField::none},
        {JSON::object({{"focus", "weird"}}), TypingField::text},
        {JSON::object({{"focus", 3}}), std::nullopt},
        {JSON(JSON::Object()), std::nullopt},
    };
    for (const auto& c : focuses) {
        backend->answer("rpc:typingFocus", c.answer);
        EXPECT_EQ(run(store->typingFocus("a1")), c.field) << c.answer.encodedData().toStdString();
    }
    // Preparing uses the same RPC as asking for the focus; the prepare flag is what sets them
    // apart.
    run(store->prepareTyping("a1"));
    EXPECT_EQ(backend->lastArgs("rpc:typingFocus"), JSON::object({{"id", "a1"}, {"prepare", true}}));

    // The string "true" is not accepted; control counts as taken when handoff is a real boolean.
    backend->answer("rpc:takeComputerControl", JSON::object({{"handoff", "true"}}));
    EXPECT_FALSE(run(store->takeComputerControl("a1")));
    backend->answer("rpc:takeComputerControl", JSON::object({{"handoff", true}}));
    EXPECT_TRUE(run(store->takeComputerControl("a1")));
    // A refused stop comes back as false rather than as an exception, so callers need no handler
    // for it.
    backend->fail("rpc:stopAgentTask", GatewayError("gateway stopAgentTask failed: no", true));
    EXPECT_FALSE(run(store->stopAgentTask("a1")));
    backend->answer("rpc:stopAgentTask", JSON::object({{"stopped", true}}));
    EXPECT_TRUE(run(store->stopAgentTask("a1")));

    store->resetAll();
    // Counted after the reset, so the last check covers just the four calls that follow.
    const int calls = backend->calls.size();
    EXPECT_EQ(run(store->typingFocus("a1")), std::nullopt);
    EXPECT_FALSE(run(store->takeComputerControl("a1")));
    EXPECT_EQ(run(store->screenURL("https://screen/a1")), std::nullopt);
    run(store->handBackZezidudBox("a1", true));
    EXPECT_EQ(backend->calls.size(), calls) << "nothing is sent without a backend";
}

} // namespace AppStoreComputersTests
