/*
 * Checks how transcript entries become the rows of a chat. Small helpers build the entries, and
 * most tests compare the row ids that come out, since folding, dividers, stamps and thread chips
 * all show there. Chat::layOut turns a list of entries into rows; Chat::rows first takes thread
 * replies out of the main line and then puts chips under their roots; Chat::fullLayout must agree
 * with these separate calls. Times are milliseconds since the epoch, and the calendar is fixed to
 * UTC so that day limits do not depend on the machine.
 */
#include "TranscriptFixtures.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/Rows.h"
#include "core/transcript/Runs.h"
#include "core/transcript/Threads.h"

#include <gtest/gtest.h>

namespace RowsTests {

using namespace pelmar;
using test::agentText;
using test::entry;
using test::userText;

namespace {

// The calendar is built on the first call and shared by all tests. It lives until the program
// ends, so the reference stays valid.
const ChatCalendar& utc()
{
    static const ChatCalendar calendar("gregorian", "UTC");
    return calendar;
}

// 2026-03-18 12:00 UTC.
constexpr double noon = 1773835200000.0;
constexpr double minute = 60'000.0;

// Lays out the entries as one line, without thread chips. Chat::layOut also takes the whole
// transcript as its second argument; none is given here.
QList<ChatRow> layOut(const QList<Entry>& entries, std::optional<double> lastRead = std::nullopt, bool group = false)
{
    return Chat::layOut(entries, nullptr, {utc(), group, lastRead});
}

QStringList ids(const QList<ChatRow>& rows)
{
    QStringList list;
    for (const ChatRow& row : rows)
        list.append(row.id());
    return list;
}

// The name is the id in upper case, so peer "b" is expected as Party{"b", "B"}.
JSON agentParty(const QString& id)
{
    return JSON::object({{"id", id}, {"name", JSON(id.toUpper())}, {"kind", "agent"}});
}

// A time of 0 stands for an untimed entry: the key is left out altogether, because a written time
// would make the entry take part in stamps and dividers.
Entry toAgent(const QString& id, const QString& peer, double ms = 0)
{
    JSON raw = JSON::object({{"content", QString("hi " + peer)}, {"toAgent", agentParty(peer)}});
    if (ms > 0)
        raw = raw.setting("timestampMs", ms);
    return entry(id, "message", raw);
}

Entry fromAgent(const QString& id, const QString& peer)
{
    return entry(id, "message", JSON::object({{"content", "yo"}, {"fromAgent", agentParty(peer)}}));
}

// The path is made from the id, so pictures of one batch still differ.
Entry picture(const QString& id, const QString& batch)
{
    return entry(id, "user-attachment", JSON::object({{"file_path", QString("/tmp/" + id + ".png")}, {"batchId", batch}}));
}

// By default the reply is branched and belongs to a thread. With branched false it stays in the
// main line, as r does in the test of duplicate ids.
Entry reply(const QString& id, const QString& to, bool branched = true)
{
    return entry(id, "message",
                 JSON::object({{"role", "assistant"}, {"content", QString("re " + id)}, {"replyTo", to}, {"branched", branched}}));
}

} // namespace

TEST(Rows, EmptyTranscriptHasNoRows)
{
    // A read mark alone must not bring up a divider when there is nothing to divide.
    EXPECT_TRUE(Chat::rows({}, {utc(), false, 5.0, true}).isEmpty());
}

TEST(Rows, AgentExchangesAndVoiceCallsFoldIntoOneRow)
{
    // Neighbours fold by their peer, whichever way the message went: a and b1 share b, c1 and c2
    // share the call, and d goes to another agent, so it starts a row of its own. A folded row
    // takes the id of its first entry.
    const auto rows = layOut({toAgent("a", "b"), fromAgent("b1", "b"),
                              fromAgent("c1", "voice-call:room:7:75"), toAgent("c2", "voice-call:room:7:75"),
                              toAgent("d", "c")});
    ASSERT_EQ(ids(rows), QStringList({"a", "c1", "d"}));
    const auto* team = rows[0].get<ChatRow::Teammates>();
    ASSERT_TRUE(team);
    EXPECT_EQ(team->entries.size(), 2);
    EXPECT_EQ(team->exchange, (Exchange{Exchange::Thread{2, {Party{"b", "B"}}}}));
    const auto* call = rows[1].get<ChatRow::VoiceCall>();
    ASSERT_TRUE(call);
    // The length is the last part of the call's id, voice-call:room:7:75.
    EXPECT_EQ(call->seconds, 75);
    EXPECT_FALSE(call->live);
    // The flag of a line is true for what came from the call and false for what was sent to it.
    EXPECT_EQ(call->lines, (QList<CallLine>{{true, "yo"}, {false, "hi voice-call:room:7:75"}}));
    EXPECT_EQ(rows[1].side(), ChatRow::Side::middle());
}

TEST(Rows, PicturesOfOneBatchShareABubble)
{
    const auto rows = layOut({picture("p1", "b1"), picture("p2", "b1"), picture("p3", "b2"),
                              entry("q", "user-attachment", JSON::object({{"file_path", "/tmp/r.pdf"}}))});
    // p3 is of another batch and opens a new bubble. The PDF in q is no picture and becomes a file
    // row.
    ASSERT_EQ(ids(rows), QStringList({"p1", "p3", "q"}));
    EXPECT_EQ(rows[0].get<Bubble>()->images.size(), 2);
    EXPECT_TRUE(rows[0].get<Bubble>()->fromPerson);
    EXPECT_TRUE(rows[2].is<ChatRow::File>());
}

TEST(Rows, RoutineRunsGiveOneRowPerAction)
{
    auto event = [](const QString& id, const QString& routine, const QString& action) {
        return entry(id, "event", JSON::object({{"event", JSON::object({{"type", "automation-changed"},
                                                                         {"automationId", routine},
                                                                         {"automationName", QString(routine + " name")},
                                                                         {"action", action}})}}));
    };
    const auto rows = layOut({event("e1", "r", "updated"), event("e2", "r", "updated"), event("e3", "s", "created")});
    // Both rows come from the run that starts at e1, so the second adds its action to the id. With
    // the same id it would be dropped as a repeat. The two updates of r count once.
    ASSERT_EQ(ids(rows), QStringList({"e1", "e1-created"}));
    EXPECT_EQ(*rows[0].get<ChatRow::Routines>(), (ChatRow::Routines{"e1", "updated", {{"r", "r name"}}}));

    // The last action does not simply win: created then deleted ends as deleted, but created then
    // updated stays created.
    EXPECT_EQ(Chat::routineChanges({event("a", "r", "created"), event("b", "r", "deleted")}),
              (QList<Chat::RoutineChange>{{"deleted", {{"r", "r name"}}}}));
    EXPECT_EQ(Chat::routineChanges({event("a", "r", "created"), event("b", "r", "updated")}).first().action, "created");

    // A long run: each routine once, in the order first met, whatever the
    // number of routines; the last word on each decides its group.
    QList<Entry> run;
    // Collects the expected order in the first round, leaving out r10, whose last action will be a
    // deletion.
    QList<RoutineRef> updated;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 12; ++k) {
            const QString routine = "r" + QString::number(k);
            // Two rounds of 12 routines make 24 events. r10 is updated in the first round and
            // deleted in the second, so 11 routines end in the updated group and one in the other.
            run.append(event(QString::number(round * 12 + k), routine, round == 1 && k == 10 ? "deleted" : "updated"));
            if (round == 0 && k != 10)
                updated.append({routine, routine + " name"});
        }
    EXPECT_EQ(Chat::routineChanges(run),
              (QList<Chat::RoutineChange>{{"updated", updated}, {"deleted", {{"r10", "r10 name"}}}}));
}

TEST(Rows, DuplicateIdsKeepTheFirstRow)
{
    const auto rows = layOut({agentText("x", "first"), agentText("x", "second")});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].get<Bubble>()->text, "first");

    // Repeats among many rows: the kept rows close up in order with all
    // they carry (a quote, a thread chip), and a repeat's chip goes with it.
    const QList<Entry> transcript = {
        agentText("x", "x1"), agentText("y", "y1"), agentText("x", "x2"), agentText("z", "z1"),
        reply("r", "z", false), agentText("y", "y2"), agentText("y", "y3"),
        entry("q", "message", JSON::object({{"role", "user"}, {"content", "q1"}, {"replyTo", "x"}})),
        agentText("w", "w1"), reply("t", "w"),
    };
    // The last option drops stray replies and the one before it is the read mark, absent here.
    const auto many = Chat::rows(transcript, {utc(), false, std::nullopt, true});
    // r is a reply that is not branched and so keeps its row; t is branched from w and shows only
    // as the chip thread-w.
    ASSERT_EQ(ids(many), QStringList({"x", "y", "z", "r", "q", "w", "thread-w"}));
    QStringList texts;
    for (const ChatRow& row : many)
        if (const Bubble* bubble = row.get<Bubble>())
            texts.append(bubble->text);
    EXPECT_EQ(texts, QStringList({"x1", "y1", "z1", "re r", "q1", "w1"}));
    // The quote comes from the first x, the one whose row was kept, and not from its repeat "x2".
    EXPECT_EQ(many[4].get<Bubble>()->quote, QString("x1"));
    EXPECT_EQ(many[6].get<ChatRow::Thread>()->rootId, "w");
}

TEST(Rows, StampsFollowTheGapAndTheDay)
{
    auto stamps = [](const QList<ChatRow>& rows) {
        return std::count_if(rows.begin(), rows.end(), [](const ChatRow& r) { return r.is<ChatRow::Stamp>(); });
    };
    // The gap is inclusive: exactly 15 minutes brings a second stamp, one second less does not.
    const double gap = 15 * minute;
    EXPECT_EQ(stamps(layOut({agentText("a", "x", noon), agentText("b", "y", noon + gap - 1000)})), 1);
    EXPECT_EQ(stamps(layOut({agentText("a", "x", noon), agentText("b", "y", noon + gap)})), 2);
    const double midnight = noon + 12 * 60 * minute;
    // These two are only a minute apart, but midnight UTC lies between them, and a new day gets
    // its stamp whatever the gap.
    EXPECT_EQ(stamps(layOut({agentText("a", "x", midnight - 30000), agentText("b", "y", midnight + 30000)})), 2);

    const auto rows = layOut({agentText("a", "x", noon)});
    // A stamp's id is made from the entry it was placed for.
    ASSERT_EQ(ids(rows), QStringList({"stamp-a", "a"}));
    EXPECT_EQ(rows[0].get<ChatRow::Stamp>()->date.toMSecsSinceEpoch(), qint64(noon));
}

TEST(Rows, UntimedEntriesOfOneSpeakerGoBelowTheStamp)
{
    // The time is known only from t, but u1 and u2 are of the same speaker right before it, so the
    // stamp goes above all three and not between u2 and t.
    EXPECT_EQ(ids(layOut({agentText("u1", "x"), agentText("u2", "y"), agentText("t", "z", noon)})),
              QStringList({"stamp-t", "u1", "u2", "t"}));
    // An untimed message of the person between them moves the slot.
    EXPECT_EQ(ids(layOut({agentText("u1", "x"), userText("p", "me"), agentText("t", "z", noon)})),
              QStringList({"u1", "p", "stamp-t", "t"}));
    // A nonce shares the time of the timed message that carries it.
    const auto rows = layOut({userText("m", "x", noon, JSON::object({{"clientNonce", "n1"}})),
                              entry("o", "message", JSON::object({{"role", "user"}, {"content", "later"},
                                                                  {"clientNonce", "n1"}}))});
    EXPECT_EQ(ids(rows), QStringList({"stamp-m", "m", "o"}));
}

TEST(Rows, UnreadDividerWaitsForTheAgent)
{
    // The mark lies 30 seconds after old. The first later entry is mine, but it is the person's
    // own, so the divider goes before new, at two minutes. newer gets no second one.
    const auto rows = layOut({agentText("old", "x", noon), userText("mine", "y", noon + minute),
                              agentText("new", "z", noon + 2 * minute), agentText("newer", "w", noon + 3 * minute)},
                             noon + 30000);
    EXPECT_EQ(ids(rows), QStringList({"stamp-old", "old", "mine", "unread-divider", "new", "newer"}));
    // Without a read mark there is no divider.
    EXPECT_FALSE(layOut({agentText("a", "x", noon)}).contains(ChatRow(ChatRow::Unread{"unread-divider"})));
    // An entry that makes no row places neither divider nor stamp.
    EXPECT_EQ(ids(layOut({entry("t", "tool-call", JSON::object({{"timestampMs", noon}}))}, 0.0)), QStringList());
}

TEST(Rows, QuotesShowWhereTheTargetIsNotRightAbove)
{
    const JSON ana = JSON::object({{"id", "ana"}});
    // All these entries share one author, so the quotes of a to e depend on the place of the
    // target and not on a change of speaker.
    auto said = [&](const QString& id, const QString& text, std::optional<QString> to = std::nullopt) {
        JSON raw = JSON::object({{"role", "assistant"}, {"content", text}, {"author", ana}});
        if (to)
            raw = raw.setting("replyTo", *to);
        return entry(id, "message", raw);
    };
    const auto rows = layOut({said("a", "**Plan** for today"), said("b", "right below", QString("a")),
                              said("c", "other"), said("d", "later", QString("c")), said("e", "far", QString("a")),
                              userText("f", "mine", 0, JSON::object({{"replyTo", "e"}})),
                              userText("g", "gone", 0, JSON::object({{"replyTo", "zzz"}}))});
    // b answers a right above it and d answers c right above it, so neither needs a quote.
    EXPECT_FALSE(rows[1].get<Bubble>()->quote);
    EXPECT_FALSE(rows[3].get<Bubble>()->quote);
    // e answers a, four rows up, and quotes it without the asterisks.
    EXPECT_EQ(rows[4].get<Bubble>()->quote, QString("Plan for today"));
    // f stands right below its target and quotes it all the same; here the target is ana's and the
    // reply the person's.
    EXPECT_EQ(rows[5].get<Bubble>()->quote, QString("far"));
    // A target that is not in the transcript still gives a quote, worded as deleted.
    EXPECT_EQ(rows[6].get<Bubble>()->quote, QString("(deleted)"));
}

TEST(Rows, GroupChatsMarkNameAndAvatar)
{
    const JSON ana = JSON::object({{"id", "ana"}});
    auto said = [&](const QString& id) {
        return entry(id, "message", JSON::object({{"role", "assistant"}, {"content", id}, {"author", ana}}));
    };
    const auto group = layOut({said("a"), said("b"), said("c")}, std::nullopt, true);
    // Each pair is name and avatar: the first bubble of a run carries the name and the last one
    // the avatar, so the middle one has neither.
    const QList<std::pair<bool, bool>> marks = {{true, false}, {false, false}, {false, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group[i].get<Bubble>()->showsName, marks[i].first) << i;
        EXPECT_EQ(group[i].get<Bubble>()->showsAvatar, marks[i].second) << i;
    }
    // Outside a group neither is shown, not even at the ends of a run.
    for (const ChatRow& row : layOut({said("a"), said("b")}))
        EXPECT_FALSE(row.get<Bubble>()->showsName || row.get<Bubble>()->showsAvatar);
}

TEST(Rows, ThreadsSplitFromTheMainLine)
{
    const QList<Entry> transcript = {agentText("A", "root"), reply("B", "A"), reply("C", "B"), agentText("D", "x")};
    const auto line = Chat::mainLine(transcript, true);
    ASSERT_EQ(line.entries.size(), 2);
    // C answers B and B answers A, so both count for the root A. B gets no count of its own.
    EXPECT_EQ(line.replyCounts, (QHash<QString, qint64>{{"A", 2}}));
    QStringList threadIds;
    for (const Entry& e : Chat::threadEntries("A", transcript))
        threadIds.append(e.id);
    EXPECT_EQ(threadIds, QStringList({"A", "B", "C"}));

    const auto rows = Chat::rows(transcript, {utc(), false, std::nullopt, true});
    EXPECT_EQ(ids(rows), QStringList({"A", "thread-A", "D"}));
    EXPECT_EQ(*rows[1].get<ChatRow::Thread>(), (ChatRow::Thread{"thread-A", "A", 2, ChatRow::Side::agent()}));
    // The rows of a thread include its root and carry no chip, as the replies themselves are shown
    // here.
    EXPECT_EQ(ids(Chat::threadRows("A", transcript, {utc()})), QStringList({"A", "B", "C"}));
}

TEST(Rows, ThreadChipsTakeTheSideOfTheirRow)
{
    const JSON ana = JSON::object({{"id", "ana"}});
    const Entry byAna = entry("A", "message", JSON::object({{"role", "assistant"}, {"content", "x"}, {"author", ana}}));
    // The sender's id makes this a voice call, whose row stands in the middle.
    const Entry call = entry("C", "message", JSON::object({{"content", "hi"},
                                                          {"fromAgent", JSON::object({{"id", "voice-call:r:9"}})}}));
    const auto rows = Chat::rows({byAna, reply("R1", "A"), call, reply("R2", "C")}, {utc()});
    ASSERT_EQ(ids(rows), QStringList({"A", "thread-A", "C", "thread-C"}));
    // The chip takes the author along with the side, so it lines up with ana's bubble.
    EXPECT_EQ(rows[1].get<ChatRow::Thread>()->side, ChatRow::Side::agent(QString("ana")));
    EXPECT_EQ(rows[3].get<ChatRow::Thread>()->side, ChatRow::Side::middle());
}

// Chips go in after their rows wherever those stand (first, between
// others, last), and every other row comes through whole and in order.
TEST(Rows, ThreadChipsLeaveTheOtherRowsWhole)
{
    // R2 and R4 both answer D, which gives its chip a count of 2; C has no replies and gets no
    // chip. The 39 minutes between B and C put a stamp among the rows, so a chip is also tested
    // next to rows that are no bubbles.
    const QList<Entry> transcript = {
        agentText("A", "root one", noon), userText("B", "mine", noon + minute), reply("R1", "A"),
        agentText("C", "later", noon + 40 * minute), agentText("D", "root two", noon + 41 * minute),
        reply("R2", "D"), reply("R3", "B"), reply("R4", "D"), agentText("E", "last", noon + 42 * minute),
        reply("R5", "E"),
    };
    const Chat::LayoutOptions options{utc(), false, std::nullopt, true};
    const auto rows = Chat::rows(transcript, options);
    QList<ChatRow> others;
    QStringList chips;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const auto* chip = rows[i].get<ChatRow::Thread>()) {
            // A chip at index 0 would have no row above it; the assertion ends the test before
            // rows[i - 1] is read out of range.
            ASSERT_GT(i, 0);
            EXPECT_EQ(rows[i - 1].id(), chip->rootId);
            chips.append(chip->id + ":" + QString::number(chip->count));
        } else {
            others.append(rows[i]);
        }
    }
    EXPECT_EQ(chips, QStringList({"thread-A:1", "thread-B:1", "thread-D:2", "thread-E:1"}));
    // With the chips taken out, the rest must equal the plain layout of the main line, stamps and
    // run marks included.
    EXPECT_EQ(others, Chat::layOut(Chat::mainLine(transcript, true).entries, &transcript, options));

    // A repeated row takes no second chip, and a chip breaks no run of one
    // agent's bubbles in a group.
    const JSON ana = JSON::object({{"id", "ana"}});
    const Entry byAna = entry("A", "message", JSON::object({{"role", "assistant"}, {"content", "x"}, {"author", ana}}));
    const Entry againByAna = entry("N", "message", JSON::object({{"role", "assistant"}, {"content", "y"}, {"author", ana}}));
    const auto group = Chat::rows({byAna, byAna, reply("R", "A"), againByAna}, {utc(), true});
    ASSERT_EQ(ids(group), QStringList({"A", "thread-A", "N"}));
    // N goes on with ana's run below the chip, so the name stays on A and the avatar moves down to
    // N.
    EXPECT_TRUE(group[0].get<Bubble>()->showsName);
    EXPECT_FALSE(group[0].get<Bubble>()->showsAvatar);
    EXPECT_FALSE(group[2].get<Bubble>()->showsName);
    EXPECT_TRUE(group[2].get<Bubble>()->showsAvatar);
}

TEST(Rows, ThreadEdgeCases)
{
    // A loop has no root; a stray reply stays unless strays are dropped.
    const QList<Entry> loop = {reply("A", "B"), reply("B", "A"), reply("S", "missing")};
    const auto index = Chat::entryIndex(loop);
    EXPECT_FALSE(Chat::threadRoot(loop[0], index));
    // The flag decides for loops and strays alike: false keeps all three entries in the line, true
    // removes them all.
    EXPECT_EQ(Chat::mainLine(loop, false).entries.size(), 3);
    EXPECT_TRUE(Chat::mainLine(loop, true).entries.isEmpty());
    // Replies are counted under their root, and none of these has one in the transcript.
    EXPECT_TRUE(Chat::replyCounts(loop).isEmpty());

    // "branched" must be the Boolean true, and only message kinds reply.
    const QList<Entry> others = {agentText("A", "x"),
                                 entry("B", "message", JSON::object({{"content", "y"}, {"replyTo", "A"}, {"branched", "true"}})),
                                 entry("C", "tool-call", JSON::object({{"replyTo", "A"}, {"branched", true}})),
                                 reply("D", "C")};
    // B has the string "true" and C is a tool call, so both stay beside A, which makes three. Only
    // D leaves the line. Its root is the tool call C: an entry that cannot reply can still be
    // replied to.
    const auto line = Chat::mainLine(others, true);
    EXPECT_EQ(line.entries.size(), 3);
    EXPECT_EQ(line.replyCounts, (QHash<QString, qint64>{{"C", 1}}));
}

// The full layout reads each entry once for rows, run flags and threads; it
// must give what the separate entry points give on a transcript that has a
// bit of everything: untimed and timed entries, a tool call, an exchange,
// pictures, replies (one a stray) and an unread mark.
TEST(Rows, FullLayoutAgreesWithTheSeparatePasses)
{
    const QList<Entry> transcript = {
        agentText("u1", "untimed"),
        agentText("a", "one", noon),
        test::toolCall("t"),
        agentText("b", "two", noon + minute),
        userText("m", "mine", noon + 2 * minute, JSON::object({{"clientNonce", "n1"}})),
        toAgent("x1", "bo", noon + 3 * minute),
        fromAgent("x2", "bo"),
        picture("p1", "b1"),
        picture("p2", "b1"),
        reply("r1", "a"),
        reply("r2", "r1"),
        reply("s", "missing"),
        agentText("c", "after the mark", noon + 30 * minute),
    };
    // Both settings are needed, since the stray s stays in the line with one and leaves it with
    // the other.
    for (const bool dropStrays : {false, true}) {
        // The read mark at ten minutes lies between the exchange and c at thirty, so the layout
        // has something unread to divide.
        const Chat::LayoutOptions options{utc(), true, noon + 10 * minute, dropStrays};
        const Chat::Layout layout = Chat::fullLayout(transcript, options);
        EXPECT_EQ(layout.rows, Chat::rows(transcript, options));

        const Chat::MainLine line = Chat::mainLine(transcript, dropStrays);
        EXPECT_EQ(layout.replyCounts, line.replyCounts);
        // The run flags have to know which entries carry a chip. These are the keys of the reply
        // counts, here a alone, since r2 answers r1 and r1 answers a.
        QSet<QString> roots;
        for (auto it = line.replyCounts.cbegin(); it != line.replyCounts.cend(); ++it)
            roots.insert(it.key());
        // The flags are compared over the main line and not the whole transcript, so replies that
        // left the line take no part.
        EXPECT_EQ(layout.runFlags, Chat::runFlags(line.entries, options.lastReadMs, roots, utc()));
        // Each reply maps to its root and not to its direct target: r2 gives a, not r1. The stray
        // s has no root and is absent under both settings, even when it keeps its row.
        EXPECT_EQ(layout.threadRoots, (QHash<QString, QString>{{"r1", "a"}, {"r2", "a"}}));
    }
}

} // namespace RowsTests
