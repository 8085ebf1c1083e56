/*
 * Builds small transcripts by hand and checks what the core makes of them: displayItems folds
 * entries into rows, runFlags says how neighbouring texts join, and canJoinRun, writerKey and
 * isImagesOnly answer for a single entry or text. The fixture header supplies the entries, and the
 * helpers here add a shared UTC calendar and reduce results to a form that compares in one line.
 * Expected rows and flags are compared in order and by position, so moving an entry in an input
 * list changes what a test means.
 */
#include "TranscriptFixtures.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/DisplayItem.h"
#include "core/transcript/RunFlags.h"

#include <gtest/gtest.h>

namespace RunFlagsTests {

using namespace pelmar;
using test::agentText;
using test::entry;
using test::toolCall;
using test::userText;
using Kind = Chat::DisplayItem::Kind;

namespace {

// Built on first use and then shared by the tests here. UTC keeps day and stamp results
// independent of the machine's own zone.
const ChatCalendar& utc()
{
    static const ChatCalendar calendar("gregorian", "UTC");
    return calendar;
}

// Epoch milliseconds, the unit of timestampMs. Offsets added to it are milliseconds too, so
// 3'600'000 is one hour later.
constexpr double noon = 1773835200000.0;

// The result is keyed by entry id. The roots come before the unread time here, while
// Chat::runFlags takes them the other way round; that lets most tests leave out both, or give just
// the roots.
QHash<QString, RunFlags> flags(const QList<Entry>& entries, QSet<QString> roots = {},
                               std::optional<double> unread = std::nullopt)
{
    return Chat::runFlags(entries, unread, roots, utc());
}

// Drops everything but the kind of each item, in order, so one comparison checks both the number
// of rows and their sequence.
QList<Kind> kinds(const QList<Chat::DisplayItem>& items)
{
    QList<Kind> list;
    for (const auto& item : items)
        list.append(item.kind);
    return list;
}

// Calls with the same batch string model pictures sent together. The path is the same each time,
// so only the id and the batch tell two attachments apart.
Entry attachment(const QString& id, const QString& batch)
{
    return entry(id, "user-attachment", JSON::object({{"file_path", "/tmp/a.png"}, {"batchId", batch}}));
}

} // namespace

TEST(DisplayItems, BreakEntriesAndSkips)
{
    // Tool calls give no item of their own here. t0 has no item before it and is not recorded as a
    // break, t1 and t2 stand between a and b, and t3 trails. The streaming message with empty
    // content gives no item either.
    const auto items = Chat::displayItems({toolCall("t0"), agentText("a", "x"), toolCall("t1"), toolCall("t2"),
                                           agentText("b", "y"), toolCall("t3"),
                                           entry("s", "send-message", JSON::object({{"streaming", true},
                                               {"message", JSON::object({{"type", "text"}, {"content", ""}})}}))},
                                          std::nullopt, utc());
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::Entry, Kind::Entry}));
    EXPECT_FALSE(items[0].breakEntry);
    // Of several skipped entries in a row the last one is kept: t2, not t1.
    EXPECT_EQ(items[1].breakEntry->id, "t2");
}

TEST(DisplayItems, DuplicatesDividersAndGroups)
{
    // Two ways to be a duplicate: m1 and m2 have different ids but share a clientNonce, and the
    // two agent texts share the id a. Each pair leaves one item, so four entries give two.
    const auto dupes = Chat::displayItems({userText("m1", "x", 0, JSON::object({{"clientNonce", "n"}})),
                                           userText("m2", "x", 0, JSON::object({{"clientNonce", "n"}})),
                                           agentText("a", "y"), agentText("a", "z")},
                                          std::nullopt, utc());
    EXPECT_EQ(dupes.size(), 2);

    // Untimed entries of the same side move below the first stamp; the
    // unread divider comes before the stamp of the same entry.
    const auto timed = Chat::displayItems({userText("u", "x"), agentText("a0", "y"), agentText("a1", "z", noon),
                                           agentText("a2", "w", noon + 899'999), agentText("a3", "v", noon + 1'800'000)},
                                          noon + 900000, utc());
    // a2 comes 899,999 ms after a1 and gets no stamp; a3 comes 900,001 ms after a2 and gets one.
    // The unread time, noon + 900,000, falls between a2 and a3, so the divider stands before a3.
    // The untimed a0 sits below the first stamp with a1, while u, from the other side, stays above
    // it.
    EXPECT_EQ(kinds(timed), (QList<Kind>{Kind::Entry, Kind::Timestamp, Kind::Entry, Kind::Entry, Kind::Entry,
                                         Kind::Unread, Kind::Timestamp, Kind::Entry}));

    // p3 has the same batch as p1 and p2, but the tool call between them ends that group even
    // though it shows no row itself. p4 differs from p3 in its batch.
    const auto grouped = Chat::displayItems({attachment("p1", "b"), attachment("p2", "b"), toolCall("t"),
                                             attachment("p3", "b"), attachment("p4", "c"),
                                             entry("x1", "message", JSON::object({{"content", "x"},
                                                 {"toAgent", JSON::object({{"id", "b"}, {"kind", "agent"}})}})),
                                             entry("x2", "message", JSON::object({{"content", "y"},
                                                 {"fromAgent", JSON::object({{"id", "voice-call:c:1"}})}}))},
                                            std::nullopt, utc());
    // A lone attachment stays a plain entry, as p3 and p4 do, whereas a lone message to or from
    // another agent is already an exchange. x1 and x2 name different counterparts and so do not
    // merge.
    EXPECT_EQ(kinds(grouped), (QList<Kind>{Kind::Attachments, Kind::Entry, Kind::Entry, Kind::Exchange, Kind::Exchange}));
    EXPECT_EQ(grouped[0].entries.size(), 2);

    // Each grouping sees the items the one before it gave out: a batch still
    // open at the end closes after the exchange before it, and a lone
    // routine event stays an entry.
    auto routineEvent = [](const QString& id) {
        // The automation id and the action are the same in each event, so only position decides
        // whether two of them are grouped.
        return entry(id, "event", JSON::object({{"event", JSON::object({{"type", "automation-changed"},
                                                                         {"automationId", "r"},
                                                                         {"action", "updated"}})}}));
    };
    // One payload serves x1, x2 and x3, since entry() takes it by value and writes the id and kind
    // into its own copy.
    const auto toAgent = JSON::object({{"content", "x"}, {"toAgent", JSON::object({{"id", "b"}, {"kind", "agent"}})}});
    // Ten entries become six items: r1 with r2, x1 alone, p1 with p2, r3 alone, x2 with x3, and p3
    // with p4. The last pair has nothing after it to close the batch, which makes it the case for
    // closing at the end of input.
    const auto chained = Chat::displayItems({routineEvent("r1"), routineEvent("r2"), entry("x1", "message", toAgent),
                                             attachment("p1", "b"), attachment("p2", "b"), routineEvent("r3"),
                                             entry("x2", "message", toAgent), entry("x3", "message", toAgent),
                                             attachment("p3", "c"), attachment("p4", "c")},
                                            std::nullopt, utc());
    EXPECT_EQ(kinds(chained), (QList<Kind>{Kind::Routines, Kind::Exchange, Kind::Attachments, Kind::Entry,
                                           Kind::Exchange, Kind::Attachments}));
    // Stops here on a wrong count, since a failed kinds comparison above would let the test go on
    // to the indexed checks.
    ASSERT_EQ(chained.size(), 6);
    EXPECT_EQ(chained[0].entries.size(), 2);
    EXPECT_EQ(chained[4].entries.size(), 2);
    EXPECT_EQ(chained[5].entries.first().id, "p3");
}

TEST(RunFlags, ConsecutiveAgentTextsContinueEachOther)
{
    const auto plain = flags({agentText("a", "one"), agentText("b", "two")});
    // The flags are given by position, so these literals depend on the field order of RunFlags.
    // Here a has only the third set, as it continues into b, and b only the second, as it
    // continues a.
    EXPECT_EQ(plain["a"], (RunFlags{false, false, true, false}));
    EXPECT_EQ(plain["b"], (RunFlags{false, true, false, false}));

    const auto broken = flags({agentText("a", "one"), toolCall("t"), agentText("b", "two")});
    // The first entry of a transcript gets no group start; only b, which follows the tool call,
    // does.
    EXPECT_EQ(broken["a"], (RunFlags{}));
    EXPECT_EQ(broken["b"], (RunFlags{true, false, false, false}));

    // No neighbour across a stamp.
    const auto stamped = flags({agentText("a", "one", noon), agentText("b", "two", noon + 3'600'000)});
    // After a stamp b has no flag at all, not even the first one that a tool call in the same
    // place would give it.
    EXPECT_EQ(stamped["b"], (RunFlags{}));
}

TEST(RunFlags, ThreadRootsAndReactions)
{
    // Being a thread root cuts the join on one side only: a still counts as continuing into b and
    // is marked as above the chip, while b no longer continues a.
    const auto rooted = flags({agentText("a", "one"), agentText("b", "two")}, {"a"});
    EXPECT_EQ(rooted["a"], (RunFlags{false, false, true, true}));
    EXPECT_FALSE(rooted["b"].continuesPrevious);
    const auto reacted = flags({agentText("a", "one", 0, JSON::object({{"reactions",
                                    JSON::array({JSON::object({{"emoji", "👍"}})})}}))},
                               {"a"});
    EXPECT_FALSE(reacted["a"].aboveThreadChip);
}

TEST(RunFlags, WhatJoinsARun)
{
    // The rule counts whole emoji, not code points or characters: one stands alone, two are
    // ordinary text. The keycap is a digit followed by combining marks and still counts as one
    // emoji, while a digit with a combining accent is also one visible character but no emoji, so
    // it may join.
    EXPECT_FALSE(Chat::canJoinRun(userText("e", "👍")));
    EXPECT_TRUE(Chat::canJoinRun(userText("e", "👍👍")));
    EXPECT_FALSE(Chat::canJoinRun(userText("e", "1️⃣")));
    EXPECT_TRUE(Chat::canJoinRun(userText("e", "1\u0301")));
    // A text of nothing but a picture stays out of runs; words beside the picture let it in, and
    // so does empty content. A lone link, bare or in Markdown with a title, stays out as well,
    // unless the message also has an images list.
    EXPECT_FALSE(Chat::canJoinRun(userText("e", "![a](b.png)")));
    EXPECT_TRUE(Chat::canJoinRun(userText("e", "look ![a](b.png)")));
    EXPECT_TRUE(Chat::canJoinRun(userText("e", "")));
    EXPECT_FALSE(Chat::canJoinRun(agentText("l", "https://x.io/a")));
    EXPECT_FALSE(Chat::canJoinRun(agentText("l", "[docs](https://x.io/a \"t\")")));
    EXPECT_TRUE(Chat::canJoinRun(entry("l", "send-message", JSON::object({{"message", JSON::object({
        {"type", "text"}, {"content", "https://x.io/a"}, {"images", JSON::array({"https://x.io/p.png"})}})}}))));
    // One emoji stands alone unless the message carries pictures; an empty
    // or malformed picture list is none.
    auto emojiWith = [](JSON images) {
        // Takes any JSON value, so that the same message can be tried with a filled list, an empty
        // list and a bare string in place of a list.
        return entry("e", "message", JSON::object({{"images", std::move(images)}, {"role", "user"}, {"content", "👍"}}));
    };
    EXPECT_TRUE(Chat::canJoinRun(emojiWith(JSON::array({"https://x.io/p.png"}))));
    EXPECT_FALSE(Chat::canJoinRun(emojiWith(JSON::array({}))));
    EXPECT_FALSE(Chat::canJoinRun(emojiWith("https://x.io/p.png")));

    // A lone link breaks the run on both sides: a and b, which would otherwise be candidates to
    // join, each lose the flag that faces it.
    const auto link = flags({agentText("a", "one"), agentText("l", "https://x.io/a"), agentText("b", "two")});
    EXPECT_EQ(link["l"], (RunFlags{}));
    EXPECT_FALSE(link["a"].continuesNext);
    EXPECT_FALSE(link["b"].continuesPrevious);
}

TEST(RunFlags, OtherSpeakersAndGroups)
{
    const auto items = flags({entry("n", "notice", JSON::object({{"text", "hi"}})), agentText("a", "x"),
                              entry("o", "message", JSON::object({{"content", "x"}, {"toAgent", "someone"}}))});
    // The notice is first in the list and has no flags, and a starts a group because another
    // speaker came before it.
    EXPECT_EQ(items["n"], (RunFlags{}));
    EXPECT_EQ(items["a"], (RunFlags{true, false, false, false}));
    // Looking up a missing id in a const QHash gives a default value, which equals RunFlags{}.
    // Only contains() can tell an entry without flags from one that is absent.
    EXPECT_FALSE(items.contains("o"));

    const auto pictures = flags({attachment("p1", "b"), attachment("p2", "b"), userText("m", "after")});
    // A batch is one item, and its flags are stored under the id of its first entry.
    EXPECT_TRUE(pictures.contains("p1"));
    EXPECT_FALSE(pictures.contains("p2"));
    EXPECT_FALSE(pictures["m"].startsGroup); // same writer as the pictures
}

// Writer keys are compared as the joined strings they stand for, so a role
// that spells another writer's key is that writer.
TEST(RunFlags, WriterKeysCompareAsJoinedStrings)
{
    const Entry agent = agentText("a", "hi", 0, JSON::object({{"author", JSON::object({{"id", "ana"}})}}));
    const Entry spelled = entry("b", "message", JSON::object({{"role", "member:ana"}, {"content", "x"}}));
    const Entry other = entry("c", "message", JSON::object({{"role", "member:bo"}, {"content", "x"}}));
    const Entry person = userText("d", "x");
    // The two entries reach the same key by different routes: one from its author's id, the other
    // from a role that already spells the joined form. writerKeyParts must give the same verdict
    // on equality as comparing the joined strings would.
    EXPECT_EQ(Chat::writerKey(agent), "member:ana");
    EXPECT_EQ(Chat::writerKey(spelled), "member:ana");
    EXPECT_TRUE(Chat::writerKeyParts(agent) == Chat::writerKeyParts(spelled));
    EXPECT_FALSE(Chat::writerKeyParts(agent) == Chat::writerKeyParts(other));
    EXPECT_FALSE(Chat::writerKeyParts(agent) == Chat::writerKeyParts(person));
    EXPECT_EQ(Chat::writerKey(person), "user");
}

TEST(RunFlags, TextsOfPicturesOnly)
{
    // Spaces and line breaks around pictures are ignored and the alt text may be empty, but at
    // least one complete picture is needed, so blank text fails. In the case with two exclamation
    // marks, the first one is left over as text.
    const struct {
        const char* text;
        bool only;
    } cases[] = {
        {" ![a](b.png)\n![](c.png) ", true},
        {"![a](b.png) words", false},
        {"words ![a](b.png)", false},
        {"!![a](b.png)", false},
        {"![a](b.png", false},
        {"   ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chat::isImagesOnly(QString::fromUtf8(c.text)), c.only) << c.text;
}

} // namespace RunFlagsTests
