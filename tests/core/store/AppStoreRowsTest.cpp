/*
 * Checks how transcripts, streamed lines and outbox messages become the rows of a chat, and which
 * row changes are announced on the way. The first tests call the merging and diffing functions
 * directly with small lists. The others drive a store and record its announcements, which come by
 * three routes: at once, gathered until the next frame, or from a layout made on a worker when the
 * chat is big. Listeners are therefore added after the first load, and time is moved on or waited
 * for before late results are checked.
 */
#include "StoreFixture.h"

#include "core/store/ChatLayout.h"
#include "core/wire/JSONRead.h"
#include "support/Heard.h"

#include <QSignalSpy>

namespace AppStoreRowsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

class AppStoreRows : public StoreFixture {
protected:
    // Rows announcements of one chat, in order.
    QList<RowsChange> changesOf(const QList<QList<QVariant>>& spy, const QString& chatId)
    {
        QList<RowsChange> changes;
        // An announcement carries the chat id first and the change second.
        for (const QList<QVariant>& call : spy)
            if (call.at(0).toString() == chatId)
                changes.append(call.at(1).value<RowsChange>());
        return changes;
    }

    // A chat of `count` agent lines a minute apart, loaded into the store.
    QList<Entry> loadChat(const QString& chatId, int count)
    {
        QList<Entry> lines;
        // Line i has the id "m" followed by i and the time 1'700'000'000'000 + i × 60'000, so m2
        // stands at 1'700'000'120'000. Tests that send a loaded line again repeat its id and time
        // by hand, so a change here must be carried over to them.
        for (int i = 0; i < count; ++i)
            lines.append(message(QStringLiteral("m%1").arg(i), 1'700'000'000'000.0 + i * 60'000.0,
                                 QStringLiteral("line %1").arg(i)));
        store->setTranscript(chatId, lines, false);
        return lines;
    }
};

} // namespace

TEST(ChatLayoutMerge, AFetchedPageKeepsOnlyNewerOrUntimedLines)
{
    const QList<Entry> page{StoreFixture::message("f1", 800), StoreFixture::message("f2", 1000)};
    // The newest line of the page is at 1000. k900 is older and leaves, k1200 is newer and stays,
    // kNone has no time to compare and stays, and f1 is on the page already and is not added
    // twice.
    const QList<Entry> kept{StoreFixture::message("k900", 900), StoreFixture::message("k1200", 1200),
                            StoreFixture::message("kNone", std::nullopt), StoreFixture::message("f1", 800)};
    EXPECT_EQ(StoreFixture::ids(AppStore::mergeEntries(page, kept)), (QStringList{"f1", "f2", "k1200", "kNone"}));
    // An empty page has no newest time to compare with, so every kept line stays, k900 too.
    EXPECT_EQ(StoreFixture::ids(AppStore::mergeEntries({}, kept)), StoreFixture::ids(kept));
}

// A page that repeats the head of the lines held merges as any other:
// later lines stay only when newer or untimed and not on the page, and the
// page's own version of a line wins.
TEST(ChatLayoutMerge, APageHeadingTheHeldLinesMergesAsAnyOther)
{
    const QList<Entry> page{StoreFixture::message("f1", 800), StoreFixture::message("f2", 1000)};
    struct Case {
        const char* name;
        QList<Entry> kept;
        QStringList ids;
    };
    // Time and id are judged separately. k900 leaves because 900 lies before the page's last time,
    // 1000, even though it stands after k1200. The second f1 leaves because of its id, although
    // its time, 1300, is newer than the page.
    const QList<Case> cases{
        {"every later line stays",
         {page[0], page[1], StoreFixture::message("k1200", 1200), StoreFixture::message("kNone", std::nullopt)},
         {"f1", "f2", "k1200", "kNone"}},
        {"an older later line leaves",
         {page[0], page[1], StoreFixture::message("k1200", 1200), StoreFixture::message("k900", 900)},
         {"f1", "f2", "k1200"}},
        {"a later repeat of a page line leaves",
         {page[0], page[1], StoreFixture::message("k1200", 1200), StoreFixture::message("f1", 1300)},
         {"f1", "f2", "k1200"}},
        {"a held head that changed since is the page's",
         {StoreFixture::message("f1", 800, "old words"), page[1], StoreFixture::message("k1200", 1200)},
         {"f1", "f2", "k1200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Entry> merged = AppStore::mergeEntries(page, c.kept);
        EXPECT_EQ(StoreFixture::ids(merged), c.ids);
        ASSERT_FALSE(merged.isEmpty());
        // The ids cannot tell the page's f1 from the held one with "old words", so the entry
        // itself is compared.
        EXPECT_EQ(merged.constFirst(), page.constFirst());
    }
}

TEST(ChatLayoutMerge, TheUnreadBoundaryStandsBeforeTheFirstUnreadAgentLine)
{
    const QList<Entry> lines{StoreFixture::message("a", 10), StoreFixture::userMessage("u", 15, "mine"),
                             StoreFixture::message("b", 20), StoreFixture::message("c", 30),
                             StoreFixture::message("d", 40)};
    // Counting back three agent lines from the end gives d, c and b. The boundary lies 1 ms before
    // b: 20 - 1 = 19.
    EXPECT_EQ(AppStore::unreadBoundary(lines, 3), 19.0);
    // There are only four agent lines, so a count of 10 stops at the first of them, a: 10 - 1 = 9.
    EXPECT_EQ(AppStore::unreadBoundary(lines, 10), 9.0);
    EXPECT_EQ(AppStore::unreadBoundary(lines, 0), std::nullopt);
}

TEST(ChatLayoutDiff, AnnouncesTheChangedStretch)
{
    // The same id with another text stands for a row whose content changed; another id stands for
    // another row.
    auto notice = [](const char* id, const char* text = "x") {
        return ChatRow(ChatRow::Notice{QString::fromUtf8(id), QString::fromUtf8(text)});
    };
    const QList<ChatRow> shown{notice("a"), notice("b"), notice("c")};
    struct Case {
        const char* name;
        QList<ChatRow> now;
        QList<RowsChange> expected;
    };
    // The changes are meant to be applied in order, each position counting in the list as the
    // earlier changes left it. In the last case row 2 is replaced first, then one row is inserted
    // at 3.
    const Case cases[] = {
        {"same", shown, {}},
        {"appended", {notice("a"), notice("b"), notice("c"), notice("d")}, {RowsChange::inserted(3, 1)}},
        {"inserted", {notice("a"), notice("x"), notice("b"), notice("c")}, {RowsChange::inserted(1, 1)}},
        {"removed", {notice("a"), notice("c")}, {RowsChange::removed(1, 1)}},
        {"last changed", {notice("a"), notice("b"), notice("c", "y")}, {RowsChange::replaced(2)}},
        {"changed and grown",
         {notice("a"), notice("b"), notice("c", "y"), notice("d")},
         {RowsChange::replaced(2), RowsChange::inserted(3, 1)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatLayout::diff(shown, c.now), c.expected) << c.name;
    // With nothing shown before, the rows are announced as a reset and not as an insert of three.
    EXPECT_EQ(ChatLayout::diff({}, shown), QList<RowsChange>{RowsChange::reset()});

    QList<ChatRow> many;
    QList<ChatRow> moved;
    for (int i = 0; i < 20; ++i) {
        // fromUtf8 copies the bytes, so this array need only live for one turn of the loop.
        const QByteArray id = QByteArray::number(i);
        many.append(notice(id.constData()));
        moved.append(notice(id.constData(), "moved"));
    }
    // All twenty rows keep their ids but change their text. They are announced as one removal and
    // one insertion of the whole stretch instead of twenty replacements, the removal first so that
    // the insertion at 0 starts from an empty list.
    EXPECT_EQ(ChatLayout::diff(many, moved), (QList<RowsChange>{RowsChange::removed(0, 20), RowsChange::inserted(0, 20)}));
}

TEST_F(AppStoreRows, TwoScheduledChangesRebuildOnceAtTheNextFrame)
{
    connect();
    loadChat("a1", 2);
    // Listening starts after the chat is loaded, so the load itself is not counted.
    test::Heard rows(*store, &ChatBook::onRowsChanged);
    // The last argument, true, leaves the rebuild to the next frame; loadChat passes false.
    store->setTranscript("a1", {message("m0", 1), message("m1", 2), message("m2", 3)}, true);
    advance(10ms);
    store->setTranscript("a1", {message("m0", 1), message("m1", 2), message("m2", 3), message("m3", 4)}, true);
    advance(5ms);
    EXPECT_EQ(rows.count(), 0);
    // The frame is counted from the first change: 10 + 5 ms is still too early, and this last one
    // makes 16. If the second change started the wait again, only 6 ms of it would have passed
    // here and nothing would be announced.
    advance(1ms);
    EXPECT_FALSE(changesOf(rows, "a1").isEmpty());
    // Rows that are not messages can stand among the bubbles, so only bubbles are counted. Four of
    // them show that the later transcript was laid out.
    qsizetype bubbles = 0;
    for (const ChatRow& row : store->rows("a1"))
        bubbles += row.is<Bubble>();
    EXPECT_EQ(bubbles, 4);
    const int after = rows.count();
    advance(200ms);
    EXPECT_EQ(rows.count(), after) << "one rebuild for both";

    // An explicit rebuild in between takes the chat out of the batch.
    store->scheduleRows("a1");
    // The transcript is the same as at the last rebuild, so this one announces nothing, and the
    // count must still hold after the scheduled frame would have come.
    store->rebuildRows("a1");
    advance(100ms);
    EXPECT_EQ(rows.count(), after);
}

// The first word of a streaming reply is patched in at once; words that
// come within a display frame of it go out together with the next frame.
TEST_F(AppStoreRows, AStreamingReplyIsPatchedAtOnceThenOnceAFrame)
{
    connect();
    loadChat("a1", 3);
    test::Heard rows(*store, &ChatBook::onRowsChanged);
    const qsizetype count = store->rows("a1").size();
    // Sends m2 again with its text repeated grown + 1 times, so grow(1) shows it twice and grow(3)
    // four times.
    auto grow = [&](int grown) {
        emit(BackendEvent::Transcript{TranscriptChange::Upsert{
            "a1", message("m2", 1'700'000'120'000.0, QString("line 2").repeated(grown + 1), {{"isStreaming", true}})}});
    };
    auto shownText = [&] {
        // A last row that is not a bubble gives an empty text, so the comparison fails instead of
        // a null pointer being read.
        const Bubble* last = store->rows("a1").constLast().get<Bubble>();
        return last ? last->text : QString();
    };
    grow(1);
    EXPECT_EQ(shownText(), QString("line 2").repeated(2)) << "patched with no wait";
    // Both arrive within the frame that the first patch began. Each carries the whole text, so the
    // later one stands for both.
    grow(2);
    grow(3);
    EXPECT_EQ(shownText(), QString("line 2").repeated(2)) << "the next words wait for the frame";
    advance(16ms);
    // Three arrivals make two announcements, one for grow(1) and one for the other two together.
    // Both name the last row, count - 1, because the line grows in place and no row is added.
    EXPECT_EQ(changesOf(rows, "a1"), (QList<RowsChange>{RowsChange::replaced(count - 1), RowsChange::replaced(count - 1)}));
    EXPECT_EQ(shownText(), QString("line 2").repeated(4));
    EXPECT_TRUE(store->rows("a1").constLast().get<Bubble>()->isStreaming);
    advance(100ms);
    EXPECT_EQ(changesOf(rows, "a1").size(), 2) << "nothing more once the words are out";
}

TEST_F(AppStoreRows, AStreamingLineGoesToTheFirstEntryOfItsIdAfterTheLinesChanged)
{
    connect();
    loadChat("a1", 3);
    auto streamed = [](const QString& text) {
        return message("m2", 1'700'000'120'000.0, text, {{"isStreaming", true}});
    };
    // These two upserts find m2 where it was loaded, at index 2, before the list changes under the
    // stream.
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", streamed("one")}});
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", streamed("two")}});
    EXPECT_EQ(JSONRead::stringOr(store->transcript("a1").constLast().raw, u"content"), u"two");

    // New lines put an older entry of the streaming id first.
    QList<Entry> lines = store->transcript("a1");
    // The list is now m0, the older m2, m1, and the m2 that says "two". A position kept from the
    // earlier upserts, 2, would point at m1, so the entry has to be looked up again.
    lines.insert(1, message("m2", 1'700'000'000'500.0, "older"));
    store->setTranscript("a1", lines, false);
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", streamed("three")}});
    const QList<Entry> now = store->transcript("a1");
    // The upsert replaces an entry and adds none, so the size stays 4. The first m2, at index 1,
    // takes the new text and the one at index 3 keeps "two".
    ASSERT_EQ(now.size(), 4);
    EXPECT_EQ(JSONRead::stringOr(now[1].raw, u"content"), u"three");
    EXPECT_EQ(JSONRead::stringOr(now[3].raw, u"content"), u"two");
}

// A reply streaming while the message it answers is still in the outbox
// is patched in place, above the outbox's rows, which stay at the end.
TEST_F(AppStoreRows, AStreamingLineOfAChatWithAnOutboxIsPatchedAboveTheOutboxRows)
{
    connect();
    emit(BackendEvent::Connection{true});
    loadChat("a1", 2);
    // The prompt stays unanswered during the checks, so the message "hi" remains in the outbox
    // below the streaming line.
    auto held = backend->hold("sendPrompt");
    ASSERT_TRUE(store->sendMessage("hi", "a1"));
    settle();
    test::Heard rows(*store, &ChatBook::onRowsChanged);
    const QList<ChatRow> before = store->rows("a1");
    // Row positions need not match entry positions, since rows such as stamps have no entry. The
    // line is therefore found by its id, and -1 means that it has no row.
    qsizetype bubbleAt = -1;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i].id() == u"m1")
            bubbleAt = i;
    ASSERT_GE(bubbleAt, 0);
    ASSERT_LT(bubbleAt, before.size() - 1) << "the outbox's message stands below the line";
    for (const char* text : {"more", "more words"}) {
        emit(BackendEvent::Transcript{TranscriptChange::Upsert{"a1", message("m1", 1'700'000'060'000.0, text,
                                                                              {{"isStreaming", true}})}});
        // Moving a whole frame on after each text gives each its own announcement; sent within one
        // frame, the two could be joined.
        advance(16ms);
    }
    EXPECT_EQ(changesOf(rows, "a1"), (QList<RowsChange>{RowsChange::replaced(bubbleAt), RowsChange::replaced(bubbleAt)}));
    const QList<ChatRow> after = store->rows("a1");
    const Bubble* bubble = after[bubbleAt].get<Bubble>();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->text, u"more words");
    EXPECT_TRUE(bubble->isStreaming);
    // The outbox's row carries the message's own id, and it must still be the last row after both
    // patches.
    EXPECT_EQ(store->rows("a1").constLast().id(), store->outbox("a1").constFirst().id);
    // Lets the held request end before the test does.
    held->answer();
}

// A big chat is laid out whole on the worker; a new line at its end is
// laid out at once from what that layout kept, the rows above it left as
// they are and the line announced as one insert; a change far above the
// end is laid out whole again, on the worker.
TEST_F(AppStoreRows, ANewLineInABigChatIsLaidOutAtOnceAndAChangeFarAboveOnTheWorker)
{
    connect();
    loadChat("big", 5000);
    EXPECT_TRUE(store->rows("big").isEmpty()) << "a chat this big is laid out off the GUI thread";
    // More rows than lines are expected, because rows that are not messages stand among the 5000.
    // Waiting for that number also makes sure that the layout has landed before its rows are taken
    // for comparison.
    ASSERT_TRUE(waitUntil([&] { return store->rows("big").size() > 5000; }, 20000));
    const QList<ChatRow> before = store->rows("big");
    test::Heard rows(*store, &ChatBook::onRowsChanged);
    test::Heard flags(*store, &ChatBook::onRunFlagsChanged);
    // This time is one minute after that of the last loaded line, m4999, so the new line belongs
    // at the end.
    Entry reply = message("new", 1'700'000'000'000.0 + 5000 * 60'000.0, "a new line");
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"big", reply}});
    EXPECT_EQ(changesOf(rows, "big"), QList<RowsChange>{RowsChange::inserted(before.size(), 1)})
        << "laid out at once, the rows above kept";
    const QList<ChatRow> after = store->rows("big");
    EXPECT_EQ(after.mid(0, before.size()), before);
    EXPECT_EQ(after.constLast().id(), u"new");
    ASSERT_EQ(flags.count(), 1);
    // The second argument lists the ids whose run flags changed. A new line can alter the flags of
    // the line above it, so two ids are allowed; a longer list would mean that flags far from the
    // end were announced again.
    const QStringList flagged = flags.at(0).at(1).toStringList();
    EXPECT_TRUE(flagged.contains(u"new"));
    EXPECT_LE(flagged.size(), 2) << "the new line's flags and at most its neighbour's";

    rows.clear();
    // The time is m10's own, 1'700'000'000'000 + 10 × 60'000, so the line keeps its place and only
    // its text changes.
    emit(BackendEvent::Transcript{TranscriptChange::Upsert{"big", message("m10", 1'700'000'600'000.0, "changed")}});
    EXPECT_EQ(rows.count(), 0) << "laid out whole, off the GUI thread";
    ASSERT_TRUE(waitUntil([&] { return rows.count() > 0; }, 20000));
    // The row is looked up in the rows from before the new line. Its position still holds, because
    // that line was added below it. The loop relies on m10 having a row.
    qsizetype at = 0;
    while (before[at].id() != u"m10")
        ++at;
    // Although the whole chat is laid out again, only the one row that differs is announced.
    EXPECT_EQ(changesOf(rows, "big"), QList<RowsChange>{RowsChange::replaced(at)});
    EXPECT_EQ(store->rows("big")[at].get<Bubble>()->text, u"changed");
}

// Changes that come faster than the worker lays the chat out still show:
// a finished layout lands though a newer one waits, results land in order,
// and the newest lands last.
TEST_F(AppStoreRows, WorkerResultsLandInOrderWhileNewerChangesKeepComing)
{
    connect();
    // With the threshold at 100, this chat of 3000 lines is laid out on the worker.
    store->setLayoutWorkerThreshold(100);
    QList<Entry> lines = loadChat("big", 3000);
    ASSERT_TRUE(waitUntil([&] { return !store->rows("big").isEmpty(); }, 20000));
    QList<qsizetype> published;
    // Notes the number of rows at each announcement. The test only ever adds lines, so a number
    // that falls would mean that an older layout landed after a newer one.
    store->onRowsChanged(store.get(), [&](const QString&, const RowsChange&) { published.append(store->rows("big").size()); });
    // A change every millisecond, far faster than a layout of the chat.
    int asked = 0;
    // The loop ends as soon as one layout has landed. If finished layouts were dropped whenever a
    // newer one waits, it would run to its limit with nothing published and the check after it
    // would fail.
    for (; asked < 3000 && published.isEmpty(); ++asked) {
        // The loaded lines end at 1'700'000'000'000 + 2999 × 60'000 = 1'700'179'940'000. The new
        // ones start at 1'800'000'000'000, so each goes to the end.
        lines.append(message(QStringLiteral("x%1").arg(asked), 1'800'000'000'000.0 + asked, "one", {{"role", "user"}}));
        store->setTranscript("big", lines, false);
        // The condition is never true, so this only waits 1 ms and gives finished layouts a chance
        // to land.
        waitUntil([] { return false; }, 1);
    }
    EXPECT_FALSE(published.isEmpty()) << "a layout landed while changes kept coming";
    const QString newest = lines.constLast().id;
    ASSERT_TRUE(waitUntil([&] { return store->rows("big").constLast().id() == newest; }, 20000));
    // Delivers what is still queued, so that a late older layout would show up in the checks
    // below.
    drainEvents();
    EXPECT_TRUE(std::is_sorted(published.cbegin(), published.cend())) << "no older layout lands after a newer one";
    EXPECT_EQ(published.constLast(), store->rows("big").size());
}

TEST_F(AppStoreRows, QueuedAndFailedMessagesGetTheirMarkerAfterTheirLastRow)
{
    connect();
    emit(BackendEvent::Connection{true});
    emit(BackendEvent::Connection{false}); // down, and nothing handed to the server
    ASSERT_TRUE(store->sendMessage("", "a1", {{"a.txt", "A"}, {"b.txt", "B"}}));
    ASSERT_TRUE(store->sendMessage("with text", "a1", {{"c.txt", "C"}}));
    settle();
    const QList<Outgoing> queued = store->outbox("a1");
    ASSERT_EQ(queued.size(), 2);
    const QString first = queued[0].id;
    const QString second = queued[1].id;
    QStringList shown;
    for (const ChatRow& row : store->rows("a1"))
        if (!row.is<ChatRow::Stamp>())
            shown.append(row.id());
    // The first message has no text and so no text row: its two files are followed directly by its
    // marker. The second has its file, then its text under the message's own id, then its marker.
    // Each marker closes its own message and not the whole outbox.
    EXPECT_EQ(shown, (QStringList{first + "-file0", first + "-file1", "queued-" + first, second + "-file0", second,
                                  "queued-" + second}));
    EXPECT_TRUE(store->waitingToSend());
}

TEST_F(AppStoreRows, TwoEqualTextsAreConfirmedByTwoEntries)
{
    connect();
    emit(BackendEvent::Connection{true});
    // The old entry must be in the store before the messages are sent, as this is what sets it
    // apart from an entry that confirms one of them.
    store->setTranscript("a1", {userMessage("old", 1, "same")}, false);
    auto firstSend = backend->hold("sendPrompt");
    ASSERT_TRUE(store->sendMessage("same", "a1"));
    ASSERT_TRUE(store->sendMessage("same", "a1"));
    settle();
    firstSend->answer();
    settle();
    // An answer from the server does not take a message out of the outbox; only matching entries
    // of the transcript do that below.
    ASSERT_EQ(store->outbox("a1").size(), 2);
    // The old entry was there before: it confirms neither.
    store->setTranscript("a1", {userMessage("old", 1, "same"), userMessage("e1", 2, " same ")}, false);
    // The spaces around " same " do not prevent the match, and one entry confirms one message, so
    // one of the two is left.
    EXPECT_EQ(store->outbox("a1").size(), 1);
    // e1 has already confirmed a message, so it takes the new entry e2 to confirm the other.
    store->setTranscript("a1", {userMessage("old", 1, "same"), userMessage("e1", 2, "same"),
                                 userMessage("e2", 3, "same")},
                         false);
    EXPECT_TRUE(store->outbox("a1").isEmpty());
    EXPECT_FALSE(store->waitingToSend());
}

TEST_F(AppStoreRows, AFileOnlyMessageIsConfirmedByItsAttachmentEntry)
{
    connect();
    emit(BackendEvent::Connection{true});
    store->setTranscript("a1", {}, false);
    ASSERT_TRUE(store->sendMessage("", "a1", {{"report.pdf", "PDF"}}));
    settle(); // "uploadAttachment" answers nothing usable: the message fails
    backend->answer("rpc:uploadAttachment", JSON::object({{"path", "/home/agent/report.pdf"}}));
    // The failed message is still in the outbox under its id, which resend needs. The upload reply
    // is set before this, so the second attempt gets a path.
    run(store->resend(store->outbox("a1").constFirst().id, "a1"));
    ASSERT_EQ(store->outbox("a1").constFirst().state, Outgoing::State::sent);
    // The entry has neither a text nor a nonce; what it shares with the message is the file name.
    const Entry attachment = *Entry::fromJSON(JSON::object(
        {{"id", "att1"}, {"kind", "user-attachment"}, {"file_name", "report.pdf"}, {"timestampMs", 5}}));
    store->setTranscript("a1", {attachment}, false);
    EXPECT_TRUE(store->outbox("a1").isEmpty());
}

TEST_F(AppStoreRows, AMessageComposedOfflineKeepsItsOfflineTime)
{
    store->setReadsServerCopy(true);
    connect();
    emit(BackendEvent::Connection{true});
    // The message is written after the connection has dropped, which is what makes it one composed
    // offline.
    emit(BackendEvent::Connection{false});
    store->setTranscript("a1", {}, false);
    ASSERT_TRUE(store->sendMessage("later", "a1"));
    settle();
    // A copy is taken, because its time is still needed after the transcript's entry has arrived.
    const Outgoing sent = store->outbox("a1").constFirst();
    ASSERT_TRUE(sent.composedOffline);
    // The entry names the message by its id in clientNonce. Its own time is 9, so the time checked
    // below has to come from the message and not from the entry.
    store->setTranscript("a1", {userMessage("e1", 9, "later", {{"clientNonce", sent.id}})}, false);
    const auto* bubble = store->rows("a1").constLast().get<Bubble>();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->sentOfflineAtMs, sent.at);
}

TEST_F(AppStoreRows, AThreadOpensWithItsRowsAndCloses)
{
    connect();
    store->setTranscript("a1",
                         {message("root", 1, "question"),
                          message("r1", 2, "answer", {{"branched", true}, {"replyTo", "root"}})},
                         false);
    EXPECT_EQ(store->threadRoot("r1", "a1"), QStringLiteral("root"));
    // The id of the row that stands for the thread is "thread-" followed by the root's id.
    EXPECT_TRUE(rowIds(store->rows("a1")).contains("thread-root"));
    store->openThread("root", "a1");
    EXPECT_TRUE(rowIds(store->threadRows("a1")).contains("r1"));
    // Opening the thread does not take its reply out of the chat's entries.
    EXPECT_EQ(ids(store->entriesWithOutbox("a1")), (QStringList{"root", "r1"}));
    store->closeThread("a1");
    EXPECT_TRUE(store->threadRows("a1").isEmpty());
    // The title is the root's text, and it is still found after the thread has been closed.
    EXPECT_EQ(store->threadTitle("root", "a1"), u"question");
}

} // namespace AppStoreRowsTests
