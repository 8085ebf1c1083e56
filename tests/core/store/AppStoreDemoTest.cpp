// The store over the scripted demo world, end to end.

#include "StoreFixture.h"

#include "core/backend/AgentBackend.h"
#include "core/demo/DemoFactory.h"
#include "core/transcript/TrayList.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreDemoTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// Swaps the fake backend for the demo one and keeps the fixture's store and clock.
class AppStoreDemo : public StoreFixture {
protected:
    // Runs on the fixture's clock, so advance() moves the demo's script along with the store.
    std::shared_ptr<AgentBackend> demo = makeDemoBackend({}, &time, &time);

    void TearDown() override
    {
        // The store goes first because it holds the demo too, then the demo, while the fixture's
        // clock it points to still exists.
        store.reset();
        demo.reset();
        StoreFixture::TearDown();
    }

    void connectDemo()
    {
        run(store->connect(demo));
        settle();
    }

    // The first single agent of the roster.
    QString someAgent() const
    {
        // Groups are skipped. A roster without a single agent gives an empty id, which callers
        // must check.
        for (const Agent& agent : store->agents())
            if (!agent.isGroup)
                return agent.id;
        return {};
    }
};

} // namespace

TEST_F(AppStoreDemo, ConnectingReadsTheWorld)
{
    const auto profile = run(demo->callAPI("user/profile", std::nullopt, std::nullopt));
    // Set before connecting, so the checks below also show that connecting keeps the account.
    store->setAccount(Account::decode(profile));
    connectDemo();
    ASSERT_TRUE(store->account());
    EXPECT_FALSE(store->account()->name.isEmpty());
    EXPECT_TRUE(store->hasAgents());
    EXPECT_TRUE(store->hasReachedBox());
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(store->sidebarSections().has_value());
    EXPECT_FALSE(store->rosterFailed());
}

TEST_F(AppStoreDemo, ANewGroupIsMadeAndOpens)
{
    connectDemo();
    const QString id = run(store->createGroup("  Launch   crew ", {"pelmar", "helpdesk"}));
    // Points into the store's roster, so it is read before the calls below create more groups.
    const Agent* group = store->agent(id);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isGroup);
    EXPECT_EQ(group->name, "Launch crew");
    EXPECT_EQ(group->memberIds, QStringList({"pelmar", "helpdesk"}));
    run(store->enterChat(id));
    settle();
    EXPECT_EQ(store->currentChatId(), id);

    // The plain form and the sidebar's group start make one too.
    EXPECT_TRUE(store->agent(run(store->createGroupDirect("Two", {"pelmar", "researcher"}))));
    // Takes members without a name and returns an optional id, so the result is checked before it
    // is used.
    const std::optional<QString> started = run(store->startGroup({"bookkeeper", "researcher"}));
    ASSERT_TRUE(started);
    EXPECT_TRUE(store->agent(*started));
}

TEST_F(AppStoreDemo, AReplyStreamingIntoTheOpenChatReplacesTheLastRowOncePerLayoutPass)
{
    connectDemo();
    const QString chatId = someAgent();
    ASSERT_FALSE(chatId.isEmpty());
    run(store->enterChat(chatId));
    settle();

    QList<RowsChange> changes;
    store->onRowsChanged(store.get(), [&](const QString& id, const RowsChange& change) {
                         if (id == chatId)
                             changes.append(change);
                     });
    ASSERT_TRUE(store->sendMessage("What should we do first?", chatId));
    settle();

    // Pass by pass, until the answer stops streaming.
    int passesWithPatches = 0;
    bool sawReply = false;
    // 400 passes of 90 ms allow 36 s of clock time; a reply that never ends fails the checks below
    // instead of looping forever.
    for (int pass = 0; pass < 400; ++pass) {
        // Emptied before the clock moves, so the list holds the changes of this pass alone.
        changes.clear();
        advance(90ms);
        const QList<ChatRow> rows = store->rows(chatId);
        const Bubble* last = rows.isEmpty() ? nullptr : rows.constLast().get<Bubble>();
        const bool streamingReply = last && last->id.startsWith(u"reply-") && last->isStreaming;
        // The pass in which the reply first appears is not checked, because a new row is no
        // replacement. From the next pass on, one change at most may come, and it must replace the
        // last row.
        if (sawReply && streamingReply) {
            EXPECT_LE(changes.size(), 1) << "pass " << pass;
            for (const RowsChange& change : changes)
                EXPECT_EQ(change, RowsChange::replaced(rows.size() - 1)) << "pass " << pass;
            passesWithPatches += changes.size();
        }
        sawReply = sawReply || streamingReply;
        if (sawReply && last && !last->isStreaming)
            break;
    }
    EXPECT_TRUE(sawReply);
    // Without this the test would also pass if no change had been announced while the reply was
    // streaming.
    EXPECT_GT(passesWithPatches, 0);
    const Bubble* answer = store->rows(chatId).constLast().get<Bubble>();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->isStreaming);
    EXPECT_TRUE(store->outbox(chatId).isEmpty()) << "the demo's entry confirmed the message";
}

} // namespace AppStoreDemoTests
