/*
 * Drives the store through a scripted backend and checks what it keeps and sends for pins, trays,
 * unread marks, drafts, agent actions and cloud agent lookups. A test scripts an answer or a
 * failure under a call's name, runs the store's action, then compares the store's state with the
 * calls the backend counted. Where order matters, a call is held: the action starts, settle() lets
 * the waiting work run, and the test gives the reply when it chooses. Scripting has to come before
 * the action that makes the call. The fixture has three agents, two of them pinned, and is
 * connected before a test body starts.
 */
#include "StoreFixture.h"

#include "core/gateway/GatewayError.h"
#include "core/transcript/CloudAgentInfo.h"
#include "core/transcript/TrayList.h"
#include "core/wire/InitialValues.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreSettingsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreSettings : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The roster and the pins are scripted before connect(), because connecting reads both.
        // Scripted later, they would miss that read and the tests would not start from the pins
        // a1, a2.
        backend->answer("listAgents", roster({"a1", "a2", "a3"}));
        backend->answer("rpcIfAwake:getHostSettings", JSON::object({{"pinnedAgentIds", JSON::array({"a1", "a2"})}}));
        connect();
    }

    // Trays differ only in their id, so the tests compare lists of ids.
    static JSON tray(const QString& id)
    {
        return JSON::object({{"id", id}, {"kind", "notice"}, {"title", "T"}, {"detail", "D"}});
    }
};

} // namespace

TEST_F(AppStoreSettings, PinsComeFromTheHostSettingsLeniently)
{
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a1", "a2"}));
    // Bad items are dropped one by one and the rest keep their order: the number 4 and the empty
    // string go, which leaves a3, a1.
    store->applyPinnedSetting(JSON::object({{"pinnedAgentIds", JSON::array({"a3", 4, "", "a1"})}}));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a3", "a1"}));
    // A plain string where the array belongs counts as no pins at all. It also replaces the list
    // held before, so a3 and a1 do not stay.
    store->applyPinnedSetting(JSON::object({{"pinnedAgentIds", "a1"}}));
    EXPECT_TRUE(store->pinnedIds().isEmpty());
}

TEST_F(AppStoreSettings, PinActions)
{
    // The id is taken out and added again at the end, so a1, a2 becomes a2, a1. The write carries
    // the whole list in its new order, not just the change.
    run(store->setPinned("a1", true));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a2", "a1"})) << "pinning a pinned agent moves it last";
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"pinnedAgentIds", JSON::array({"a2", "a1"})}}));

    const int writes = backend->count("rpc:setHostSettings");
    run(store->setPinned("a3", false));
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes) << "unpinning an unpinned agent sends nothing";

    // Positions out of range are clamped: -5 puts a1 first and 99 puts it last.
    run(store->movePin("a1", -5));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a1", "a2"}));
    run(store->movePin("a1", 99));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a2", "a1"}));
    // Moving an agent that is not pinned must not pin it, so the list stays a2, a1.
    run(store->movePin("a3", 0));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a2", "a1"}));

    // A failed write shows the action's text and reads the service's list back.
    backend->fail("rpc:setHostSettings", GatewayError("gateway setHostSettings failed: no", true));
    // The list read back lacks a3, so the final check shows that the pin made before the write
    // failed does not remain.
    backend->answer("rpcIfAwake:getHostSettings", JSON::object({{"pinnedAgentIds", JSON::array({"a2", "a1"})}}));
    run(store->setPinned("a3", true));
    EXPECT_EQ(store->problem(), QStringLiteral("Couldn't pin it: gateway setHostSettings failed: no"));
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a2", "a1"}));
}

TEST_F(AppStoreSettings, PinWritesGoOneAtATimeAndTheServiceEndsWithTheNewerList)
{
    // With the first reply held, both edits are made while one write is out. The store's own list
    // does not wait: a1, a2 gains a3, then loses a1, which gives a2, a3 before any answer.
    auto first = backend->hold("rpc:setHostSettings");
    auto firstEdit = store->setPinned("a3", true);
    auto secondEdit = store->setPinned("a1", false);
    settle();
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a2", "a3"}));
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 1) << "the second waits for the first";
    first->answer(JSON(JSON::Object()));
    settle();
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 2);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"pinnedAgentIds", JSON::array({"a2", "a3"})}}));
}

TEST_F(AppStoreSettings, APinReadOvertakenByAnEditIsDropped)
{
    // The hold is set after the fixture has connected, so it catches this read and not the one
    // made by connecting. The read starts before the edit, and its answer of a1 alone would undo
    // the pin of a3 if it were applied.
    auto read = backend->hold("rpcIfAwake:getHostSettings");
    auto loading = store->loadPins();
    run(store->setPinned("a3", true));
    read->answer(JSON::object({{"pinnedAgentIds", JSON::array({"a1"})}}));
    settle();
    EXPECT_EQ(store->pinnedIds(), (QStringList{"a1", "a2", "a3"}));

    // And no read starts while a write is out.
    auto write = backend->hold("rpc:setHostSettings");
    auto editing = store->setPinned("a1", false);
    settle();
    const int reads = backend->count("rpcIfAwake:getHostSettings");
    run(store->loadPins());
    EXPECT_EQ(backend->count("rpcIfAwake:getHostSettings"), reads);
    // Answering the held write lets the edit finish before the test ends.
    write->answer(JSON(JSON::Object()));
    settle();
}

TEST_F(AppStoreSettings, OfTwoTrayReadsTheFirstAnswerIsIgnored)
{
    // Holds are handed out in call order, so first belongs to task one and second to task two. The
    // newer read is answered first and the older one after it, and t1 must not replace t2. The
    // tray pushed while both reads were out is kept, after those that were read.
    auto first = backend->hold("rpcIfAwake:getTrays");
    auto second = backend->hold("rpcIfAwake:getTrays");
    auto one = store->loadTrays();
    auto two = store->loadTrays();
    emit(BackendEvent::Tray{JSON::object({{"type", "pushed"}, {"tray", tray("pushed")}})});
    second->answer(JSON::array({tray("t2")}));
    settle();
    first->answer(JSON::array({tray("t1")}));
    settle();
    QStringList shown;
    for (const Tray& t : store->trayList().trays)
        shown.append(t.id);
    EXPECT_EQ(shown, (QStringList{"t2", "pushed"}));

    // A failed read keeps the trays; an immediate dismiss removes even when
    // the call fails.
    backend->fail("rpcIfAwake:getTrays", GatewayError("down", false));
    run(store->loadTrays());
    EXPECT_EQ(store->trayList().trays.size(), 2);
    backend->fail("rpc:dismissTray", GatewayError("down", false));
    run(store->dismissTray("t2", true));
    EXPECT_EQ(store->trayList().trays.size(), 1);
}

TEST_F(AppStoreSettings, MarksWhileOneIsOutCostOneMore)
{
    // Four marks cost two calls: the first goes out at once, and the other three are merged into a
    // single call that waits for the held reply.
    auto held = backend->hold("setAgentUnread");
    const int before = backend->count("setAgentUnread");
    store->markRead("a1");
    store->markRead("a1");
    store->markRead("a1");
    store->markRead("a1");
    settle();
    EXPECT_EQ(backend->count("setAgentUnread"), before + 1);
    held->answer();
    settle();
    EXPECT_EQ(backend->count("setAgentUnread"), before + 2);
}

TEST_F(AppStoreSettings, DraftsAreKeptAndBlankOnesRemoved)
{
    test::Heard drafts(*store, &ChatBook::onDraftChanged);
    // Spaces around the text are kept as typed, and saving the same text again signals nothing.
    // Only a draft that is blank throughout is removed.
    store->saveDraft("  hi  ", "a1");
    store->saveDraft("  hi  ", "a1");
    EXPECT_EQ(drafts.count(), 1);
    // The settings are looked at only after a flush, which is what writes the drafts there.
    store->flushDrafts();
    EXPECT_EQ(InitialValues::drafts(*settings).value("a1"), u"  hi  ");
    store->saveDraft("   ", "a1");
    EXPECT_EQ(store->draft("a1"), QString());
    store->flushDrafts();
    EXPECT_FALSE(InitialValues::drafts(*settings).contains("a1"));
}

TEST_F(AppStoreSettings, AgentActions)
{
    run(store->setAgentUnread("a2", true));
    EXPECT_EQ(store->agent("a2")->unreadCount, 1);
    EXPECT_TRUE(store->agent("a2")->hasUnread);
    // An id that is not in the roster is still sent to the service.
    run(store->setAgentUnread("ghost", true));
    EXPECT_EQ(backend->lastArgs("rpc:setAgentUnread").find(u"id")->stringValue(), u"ghost");

    // The transcript is set so that the deletion has one to remove. Deleting a1 also clears its
    // pin, transcript and rows, and the unknown id in the same request does not get in the way.
    store->setTranscript("a1", {message("m1", 1)}, false);
    run(store->deleteAgents({"a1", "nobody"}));
    EXPECT_FALSE(store->agent("a1"));
    EXPECT_EQ(store->pinnedIds(), QStringList{"a2"});
    EXPECT_FALSE(store->hasTranscript("a1"));
    EXPECT_TRUE(store->rows("a1").isEmpty());

    // Here the problem is a fixed sentence without the gateway's own text, unlike the failed pin,
    // and the result is false.
    backend->fail("rpc:deleteAgents", GatewayError("gateway deleteAgents failed: no", true));
    EXPECT_FALSE(run(store->deleteAgents({"a2"})));
    EXPECT_EQ(store->problem(), QStringLiteral("Deleting failed. Check your connection and try again."));

    // The new id is looked for in agent.id, then id, then agentId. An empty string does not count,
    // so the second row moves on from agent.id to c2. An answer with none of them gives no id.
    const struct {
        JSON answer;
        std::optional<QString> id;
    } duplicates[] = {
        {JSON::object({{"agent", JSON::object({{"id", "c1"}})}, {"id", "c2"}}), "c1"},
        {JSON::object({{"agent", JSON::object({{"id", ""}})}, {"id", "c2"}}), "c2"},
        {JSON::object({{"agentId", "c3"}}), "c3"},
        {JSON::object({{"ok", true}}), std::nullopt},
    };
    for (const auto& c : duplicates) {
        backend->answer("rpc:duplicateAgent", c.answer);
        EXPECT_EQ(run(store->duplicateAgent("a2")), c.id);
    }
}

TEST_F(AppStoreSettings, TheWorkflowAndCodingAgentLookupsSwallowFailures)
{
    // The flag chooses the call: false goes through rpcAwake, true through rpc. That is why the
    // failure below is scripted under the other name, and it turns into an empty array instead of
    // an error.
    backend->answer("rpcAwake:getAgentWorkflows", JSON::object({{"workflows", JSON::array({})}}));
    EXPECT_EQ(run(store->agentWorkflows("a1", false)), JSON::object({{"workflows", JSON::array({})}}));
    backend->fail("rpc:getAgentWorkflows", GatewayError("down", false));
    EXPECT_EQ(run(store->agentWorkflows("a1", true)), JSON(JSON::Array()));
    backend->answer("rpc:getCloudAgentInfo", JSON("nonsense"));
    EXPECT_EQ(run(store->cloudAgentInfo("bc1")), std::nullopt);
    EXPECT_EQ(backend->lastArgs("rpc:getCloudAgentInfo"), JSON::object({{"bcId", "bc1"}, {"includeFiles", false}}));
}

// cloudAgentInfo() gives nullopt for an answer that is not an object. This read returns a variant
// instead, so a caller can tell an agent, an empty answer and a failed call apart.
TEST_F(AppStoreSettings, TheCodingAgentReadTellsANonObjectFromAFailure)
{
    backend->answer("rpc:getCloudAgentInfo", JSON::object({{"name", "Fix login"}, {"status", "running"}}));
    const CloudAgentInfo::Read info = run(store->cloudAgentRead("bc1"));
    ASSERT_TRUE(std::holds_alternative<CloudAgentInfo>(info));
    EXPECT_EQ(std::get<CloudAgentInfo>(info).name, "Fix login");
    backend->answer("rpc:getCloudAgentInfo", JSON("nonsense"));
    EXPECT_TRUE(std::holds_alternative<CloudAgentInfo::Empty>(run(store->cloudAgentRead("bc1"))));
    backend->fail("rpc:getCloudAgentInfo", GatewayError("down", false));
    EXPECT_TRUE(std::holds_alternative<CloudAgentInfo::Failed>(run(store->cloudAgentRead("bc1"))));
}

} // namespace AppStoreSettingsTests
