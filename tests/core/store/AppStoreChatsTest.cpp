/*
 * Checks how the store loads, merges, lays out and marks chats, using pages scripted on a fake
 * backend. A fetched page is merged into the lines a chat already holds, rows are laid out from
 * the result, and a cursor in the page decides whether older lines can be asked for. Entering and
 * leaving a chat also clear its unread state, here and on the backend. Two smaller tests cover the
 * language written at connect and the making of app slugs.
 */
#include "StoreFixture.h"

#include "core/gateway/GatewayError.h"
#include "core/store/AppSlug.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreChatsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreChats : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Unread with a count of 0 is deliberate input: the flag and the count disagree, and the
        // divider has to be placed all the same.
        backend->answer("listAgents",
                        JSON::object({{"agents", JSON::array({JSON::object({{"id", "a1"},
                                                                            {"name", "Ada"},
                                                                            {"hasUnread", true},
                                                                            {"unreadCount", 0},
                                                                            {"lastMessageId", "m4"}})})}}));
        connect();
    }

    // A page with a cursor to older lines. A plain page() has none, which the store reads as the
    // start of the chat.
    static JSON pageWithOlder(const QList<Entry>& entries, qint64 before)
    {
        JSON object = page(entries);
        return object.setting("nextBeforeSeq", before);
    }
};

} // namespace

TEST_F(AppStoreChats, EnteringAChatShowsItsDividerFetchesAndMarksItRead)
{
    const QList<Entry> lines{message("m1", 10), message("m2", 20), message("m3", 30), message("m4", 40)};
    backend->answer("transcriptPage", page(lines));
    run(store->enterChat("a1"));
    EXPECT_EQ(store->openChat(), QStringLiteral("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), ids(lines));
    // One unread line means the last one, m4 at time 40. The divider goes just before it, at 40 -
    // 1 = 39, which is still after m3 at 30.
    EXPECT_EQ(store->unreadAfter("a1"), 39.0) << "a flag without a count counts as one unread line";
    EXPECT_FALSE(store->agent("a1")->hasUnread);
    EXPECT_EQ(backend->count("setAgentUnread"), 1);
    // One list: each call gives its own copy, and a range needs both ends in one.
    const QList<ChatRow> rows = store->rows("a1");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ChatRow& row) { return row.is<ChatRow::Unread>(); }));

    // A chat the roster does not know opens without a divider.
    store->setTranscript("x", lines, false);
    run(store->enterChat("x"));
    EXPECT_EQ(store->unreadAfter("x"), std::nullopt);
}

// Going back to a long chat whose page brings nothing new (fresh copies
// of lines it holds, the rest newer than them): the rows stand as they
// were, with no layout of the whole chat, and the next line is laid out at
// once from what the last layout kept.
TEST_F(AppStoreChats, GoingBackToALongChatWhosePageBringsNothingNewLaysNothingOutAgain)
{
    QList<Entry> lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(message(QStringLiteral("m%1").arg(i), 1'700'000'000'000.0 + i * 60'000.0));
    // With 3000 lines against a threshold of 100 the first layout goes to the worker, so the rows
    // come later and have to be waited for.
    store->setLayoutWorkerThreshold(100);
    store->setTranscript("a1", lines, false);
    ASSERT_TRUE(waitUntil([&] { return store->rows("a1").size() > 3000; }, 20000));
    const QList<ChatRow> before = store->rows("a1");
    // Attached after the first layout has landed, so any signal heard from here on comes from the
    // fetch or the new line.
    test::Heard rows(*store, &ChatBook::onRowsChanged);
    test::Heard flags(*store, &ChatBook::onRunFlagsChanged);
    QList<Entry> page;
    // Each line is parsed again from its raw JSON, which gives entries that are equal to the held
    // ones without being the same objects. The store has to notice "nothing new" by content.
    for (const Entry& line : lines.mid(0, 20))
        page.append(*Entry::fromJSON(JSON(*line.raw.objectPtr())));
    backend->answer("transcriptPage", StoreFixture::page(page));
    run(store->fetchTranscript("a1"));
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(flags.count(), 0);
    EXPECT_EQ(store->transcript("a1"), lines);
    EXPECT_EQ(store->rows("a1"), before);

    // One step of a minute past the last line, so it belongs at the very end: the one inserted row
    // sits at index before.size(). There is no settle() before the check, so a layout left to the
    // worker would fail it.
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", message("new", 1'700'000'000'000.0 + 3000 * 60'000.0, "a new line")}});
    ASSERT_EQ(rows.count(), 1) << "laid out at once";
    EXPECT_EQ(rows.at(0).at(1).value<RowsChange>(), RowsChange::inserted(before.size(), 1));
    EXPECT_EQ(store->rows("a1").constLast().id(), u"new");
}

// The same page fetched again over lines changed since is merged afresh:
// a line older than the page that came meanwhile leaves, as it would from
// any merge.
TEST_F(AppStoreChats, TheSamePageFetchedOverChangedLinesMergesThemAfresh)
{
    const QList<Entry> page{message("p1", 100), message("p2", 200)};
    const QList<Entry> lines{page[0], page[1], message("n1", 300), message("n2", 400)};
    store->setTranscript("a1", lines, false);
    // The first round merges the page, the second meets lines that already include it. Both must
    // give the same list, with n1 and n2 kept because they are newer than the page's last line at
    // 200.
    for (int round = 0; round < 2; ++round) {
        backend->answer("transcriptPage", StoreFixture::page(page));
        run(store->fetchTranscript("a1"));
        EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"p1", "p2", "n1", "n2"})) << round;
    }
    QList<Entry> changed = store->transcript("a1");
    // At 150 it lies before p2 at 200, in the stretch the page covers, and the page does not hold
    // it, so the merge drops it. A shortcut that only saw the same page again would leave it in.
    changed.append(message("old", 150));
    store->setTranscript("a1", changed, false);
    backend->answer("transcriptPage", StoreFixture::page(page));
    run(store->fetchTranscript("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"p1", "p2", "n1", "n2"}));
}

TEST_F(AppStoreChats, AFailedFirstLoadShowsAnEmptyChatAndALaterOneChangesNothing)
{
    backend->fail("transcriptPage", GatewayError("gateway openAgentTail failed: down", false));
    run(store->fetchTranscript("a1"));
    // After a failed first load the chat counts as loaded but empty, and loadFailed() is what
    // tells it from a chat with no lines. A later failure, below, leaves both the lines and the
    // flag alone.
    EXPECT_TRUE(store->hasTranscript("a1"));
    EXPECT_TRUE(store->loadFailed("a1"));
    EXPECT_FALSE(store->isFetching("a1"));

    backend->answer("transcriptPage", page({message("m1", 10)}));
    run(store->fetchTranscript("a1"));
    EXPECT_FALSE(store->loadFailed("a1"));
    backend->fail("transcriptPage", GatewayError("down", false));
    run(store->fetchTranscript("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), QStringList{"m1"});
    EXPECT_FALSE(store->loadFailed("a1"));

    // The resting computer is no load failure.
    backend->fail("transcriptPage", GatewayError::asleep());
    run(store->fetchTranscript("b1"));
    EXPECT_FALSE(store->hasTranscript("b1"));
}

TEST_F(AppStoreChats, APageOfAnEarlierConnectionIsDropped)
{
    auto held = backend->hold("transcriptPage");
    auto fetching = store->fetchTranscript("a1");
    // Lets the request go out on the first backend before the second is connected; the reply then
    // arrives for a connection that is no longer the current one.
    settle();
    auto other = std::make_shared<FakeBackend>(&time);
    connect(other);
    held->answer(page({message("m1", 10)}));
    settle();
    EXPECT_FALSE(store->hasTranscript("a1"));
}

TEST_F(AppStoreChats, OlderPagesGoInFrontUntilThereIsNothingOlder)
{
    backend->answer("transcriptPage", pageWithOlder({message("m3", 30), message("m4", 40)}, 7));
    run(store->fetchTranscript("a1"));
    EXPECT_EQ(store->olderBefore("a1"), 7);

    // m3 is in both pages and must appear once. The request carries the first page's cursor, 7,
    // and this page's 3 takes its place for the next one.
    backend->answer("transcriptPage", pageWithOlder({message("m1", 10), message("m3", 30)}, 3));
    run(store->loadOlderLines("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"m1", "m3", "m4"}));
    EXPECT_EQ(backend->lastArgs("transcriptPage"), JSON::object({{"agentId", "a1"}, {"before", 7}}));

    // No cursor in this page, so the stored one is cleared and the next loadOlderLines() returns
    // without a call.
    backend->answer("transcriptPage", page({message("m0", 5)}));
    run(store->loadOlderLines("a1"));
    EXPECT_EQ(store->olderBefore("a1"), std::nullopt);
    const int asked = backend->count("transcriptPage");
    run(store->loadOlderLines("a1"));
    EXPECT_EQ(backend->count("transcriptPage"), asked) << "nothing older to ask for";

    // Once paged, a fresh newest page keeps the older lines in front.
    backend->answer("transcriptPage", page({message("m4", 40), message("m5", 50)}));
    run(store->fetchTranscript("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"m0", "m1", "m3", "m4", "m5"}));
}

TEST_F(AppStoreChats, AGlanceLoadsOnlyAChatWithoutLinesOfItsOwn)
{
    // A glance uses its own call, limited to 40 lines, and not the page call that opening a chat
    // makes.
    backend->answer("getAgentTranscriptTail", page({message("m3", 30), message("m4", 40)}));
    run(store->peekChat("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"m3", "m4"}));
    EXPECT_EQ(backend->lastArgs("getAgentTranscriptTail"), JSON::object({{"agentId", "a1"}, {"limit", 40}}));
    const int asked = backend->count("getAgentTranscriptTail");
    run(store->peekChat("a1"));
    EXPECT_EQ(backend->count("getAgentTranscriptTail"), asked) << "fresh lines are not glanced at again";
}

TEST_F(AppStoreChats, LeavingAChatMarksItSeen)
{
    // Sets the open chat directly instead of entering it, so no mark has been sent yet and the one
    // counted below comes from leaving.
    store->setOpenChat(QStringLiteral("a1"));
    store->leaveChat("a1");
    EXPECT_EQ(store->openChat(), std::nullopt);
    // Checked before settle(): the flag is cleared here at once, and the call to the backend
    // follows.
    EXPECT_FALSE(store->agent("a1")->hasUnread);
    settle();
    EXPECT_EQ(backend->count("setAgentUnread"), 1);
    store->markChatSeen("a1");
    settle();
    EXPECT_EQ(backend->count("setAgentUnread"), 2) << "a read chat still sends its mark";
}

TEST_F(AppStoreChats, TheLanguageIsWrittenAtConnectAsHostSettingAndProfile)
{
    const JSON setting = backend->lastArgs("rpcIfAwake:setHostSettings");
    ASSERT_TRUE(setting.find(u"userLanguage"));
    EXPECT_FALSE(setting.find(u"userLang"));
    const JSON profile = backend->lastArgs("api:user/profile");
    EXPECT_EQ(profile.find(u"method")->stringValue(), u"POST");
    // The two values are compared with each other and not with a fixed language, so the test does
    // not depend on the language of the machine it runs on.
    EXPECT_EQ(profile.find(u"body")->find(u"language")->stringValue(), setting.find(u"userLanguage")->stringValue());
}

TEST(AppSlugTest, WordsJoinedByDashes)
{
    // Dots and spaces both separate words, a run of them gives one dash, and none is left at
    // either end. Text with no word in it gives an empty slug, so callers must be ready for that.
    EXPECT_EQ(AppSlug(QStringLiteral("Google.Docs Sheets")), u"google-docs-sheets");
    EXPECT_EQ(AppSlug(QStringLiteral("...!")), QString());
    EXPECT_EQ(AppSlug(QStringLiteral("  Zoom  Info ")), u"zoom-info");
}

} // namespace AppStoreChatsTests
