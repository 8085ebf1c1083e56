/*
 * Pins how service JSON becomes an Agent and what is then derived from its fields. Most tests send
 * a short JSON text through decoded() and check the fallbacks for absent, empty or wrongly typed
 * values. The rest fill an Agent directly to check equality, the choice of the lead, sorting and
 * the display texts.
 */
#include "core/agents/Agent.h"

#include <gtest/gtest.h>

namespace AgentTests {

using pelmar::Agent;
using pelmar::JSON;

namespace {

// A failed decode is reported but does not end the test: value_or supplies a default Agent, so
// callers can read fields without dereferencing an empty optional. ASSERT_TRUE could not be used
// here, as it returns without a value.
Agent decoded(const char* json)
{
    auto agent = Agent::fromJSON(JSON::parseText(QString::fromUtf8(json)));
    EXPECT_TRUE(agent.has_value()) << json;
    return agent.value_or(Agent{});
}

Agent titled(const char* id, const char* title, std::optional<double> createdAt = std::nullopt)
{
    Agent a;
    a.id = QString::fromUtf8(id);
    a.title = QString::fromUtf8(title);
    a.createdAt = createdAt;
    return a;
}

// The id is a fixed filler, since only the description matters to the callers.
Agent described(const QString& description)
{
    Agent a;
    a.id = QStringLiteral("d");
    a.description = description;
    return a;
}

Agent withActivity(const char* id, std::optional<double> at)
{
    Agent a;
    a.id = QString::fromUtf8(id);
    a.lastActivityAt = at;
    return a;
}

} // namespace

TEST(Agent, OnlyAnIdGivesDefaults)
{
    const Agent a = decoded(R"({"id":"x"})");
    EXPECT_EQ(a.id, u"x");
    EXPECT_TRUE(a.name.isEmpty() && a.title.isEmpty() && a.description.isEmpty());
    // The one flag that is on by default; those checked below start off.
    EXPECT_TRUE(a.notifyOnUpdates);
    EXPECT_FALSE(a.isGroup || a.hasUnread || a.isRunningTurn || a.isComposing || a.isHidden || a.isRemoteRoom
        || a.isSharedRoom || a.isRunning || a.awaitingUserResponse);
    EXPECT_EQ(a.unreadCount, 0);
    EXPECT_TRUE(a.memberIds.isEmpty() && a.conversationPartnerIds.isEmpty());
    EXPECT_FALSE(a.colour || a.lastActivityAt || a.lastEntry || a.createdAt || a.updatedAt || a.activityKind);
    EXPECT_TRUE(a.stamp.epoch.isEmpty());
    EXPECT_EQ(a.stamp.seq, 0);
}

TEST(Agent, NeedsAnObjectWithANonEmptyId)
{
    // A numeric id is not converted to text, and an array or bare string is refused even when it
    // holds a usable id.
    for (const char* json : {R"({"id":""})", R"({"name":"a"})", R"({"id":5})", R"(["x"])", R"("x")"})
        EXPECT_FALSE(Agent::fromJSON(JSON::parseText(QString::fromUtf8(json)))) << json;
}

TEST(Agent, UnreadCountIsFlooredOnlyWhenFiniteAndSmall)
{
    // Values are raw JSON tokens spliced into the text below. Flooring takes -0.5 to -1, where
    // truncation would give 0. The limit of 1e15 is exclusive on both sides: 999999999999999 is
    // kept, 1e15 becomes 0. Strings, null and booleans count as 0.
    const std::pair<const char*, qint64> cases[] = {
        {"3.9", 3}, {"-0.5", -1}, {"1e15", 0}, {"-1e15", 0}, {"999999999999999", 999999999999999},
        {"\"5\"", 0}, {"null", 0}, {"true", 0},
    };
    for (const auto& [value, expected] : cases) {
        const QByteArray json = QByteArray(R"({"id":"x","unreadCount":)") + value + "}";
        EXPECT_EQ(decoded(json.constData()).unreadCount, expected) << value;
    }
}

TEST(Agent, FlagsFallBackAsTheServiceSendsThem)
{
    EXPECT_FALSE(decoded(R"({"id":"x","notifyOnUpdatesEnabled":false})").notifyOnUpdates);
    // A value that is not a boolean leaves the default in place.
    EXPECT_TRUE(decoded(R"({"id":"x","notifyOnUpdatesEnabled":"no"})").notifyOnUpdates);

    // Either running flag fills in for the other when that one is absent, but an explicit
    // isRunningTurn of false is kept beside isRunning true.
    const Agent running = decoded(R"({"id":"x","isRunning":true})");
    EXPECT_TRUE(running.isRunning && running.isRunningTurn);
    const Agent split = decoded(R"({"id":"x","isRunningTurn":false,"isRunning":true})");
    EXPECT_FALSE(split.isRunningTurn);
    EXPECT_TRUE(split.isRunning);
    const Agent turnOnly = decoded(R"({"id":"x","isRunningTurn":true})");
    EXPECT_TRUE(turnOnly.isRunning);

    EXPECT_TRUE(decoded(R"({"id":"x","remoteRoom":{}})").isRemoteRoom);
    // What counts is that remoteRoom is present and not null, so even false marks a remote room.
    EXPECT_TRUE(decoded(R"({"id":"x","remoteRoom":false})").isRemoteRoom);
    EXPECT_FALSE(decoded(R"({"id":"x","remoteRoom":null})").isRemoteRoom);
    // A non-empty sharedRoomId overrules an explicit false; an empty one does not.
    EXPECT_TRUE(decoded(R"({"id":"x","isSharedRoom":false,"sharedRoomId":"r"})").isSharedRoom);
    EXPECT_FALSE(decoded(R"({"id":"x","isSharedRoom":false,"sharedRoomId":""})").isSharedRoom);

    const Agent waiting = decoded(R"({"id":"x","awaitingUserResponse":{"reason":"approve"}})");
    EXPECT_TRUE(waiting.awaitingUserResponse);
    EXPECT_EQ(waiting.waitingReason, u"approve");
    // An empty reason still means the agent is waiting; only the reason is dropped.
    const Agent noReason = decoded(R"({"id":"x","awaitingUserResponse":{"reason":""}})");
    EXPECT_TRUE(noReason.awaitingUserResponse);
    EXPECT_FALSE(noReason.waitingReason);
}

TEST(Agent, ActivityTimeFallsBackToPositiveUpdatedAt)
{
    // Zero is not a usable activity time, so 7 is taken over from updatedAt.
    const Agent a = decoded(R"({"id":"x","lastActivityAt":0,"updatedAt":7})");
    EXPECT_EQ(a.lastActivityAt, 7);
    EXPECT_EQ(a.updatedAt, 7);
    EXPECT_FALSE(decoded(R"({"id":"x","lastActivityAt":-5})").lastActivityAt);
    // A negative updatedAt is kept in its own field but is not used as a fallback.
    const Agent b = decoded(R"({"id":"x","lastActivityAt":0,"updatedAt":-5})");
    EXPECT_FALSE(b.lastActivityAt);
    EXPECT_EQ(b.updatedAt, -5);
}

TEST(Agent, ListsAndNestedMembers)
{
    const Agent a = decoded(R"({"id":"x","memberIds":["a","","b",3],"conversationPartnerIds":["a","","b",3],
        "currentActivity":{"kind":"tool","tool":"Shell","detail":"","target":"t","label":"L"},
        "lastEntry":{"kind":"text"},"snapshotEpoch":"e","snapshotSeq":4})");
    // The two lists differ on purpose in what they keep: members lose empty strings, conversation
    // partners do not. The number 3 is dropped from both.
    EXPECT_EQ(a.memberIds, QStringList({"a", "b"}));
    EXPECT_EQ(a.conversationPartnerIds, QStringList({"a", "", "b"}));
    EXPECT_EQ(a.activityKind, u"tool");
    EXPECT_EQ(a.activityTool, u"Shell");
    EXPECT_FALSE(a.activityDetail);
    EXPECT_EQ(a.activityTarget, u"t");
    EXPECT_EQ(a.activityLabel, u"L");
    EXPECT_TRUE(a.lastEntry);
    EXPECT_EQ(a.stamp.epoch, u"e");
    EXPECT_EQ(a.stamp.seq, 4);

    // Wrongly shaped values are ignored one by one and do not make the whole decode fail.
    const Agent b = decoded(R"({"id":"x","memberIds":{"a":1},"currentActivity":"busy","lastEntry":null})");
    EXPECT_TRUE(b.memberIds.isEmpty());
    EXPECT_FALSE(b.activityKind || b.activityLabel || b.lastEntry);
}

TEST(Agent, StampNeverMakesAgentsDiffer)
{
    // The two differ only in epoch and sequence, which equality leaves out. The hash must leave
    // them out too, or equal agents could land in different buckets of a QHash or QSet.
    Agent a = decoded(R"({"id":"x","name":"A","snapshotEpoch":"e1","snapshotSeq":1})");
    Agent b = decoded(R"({"id":"x","name":"A","snapshotEpoch":"e2","snapshotSeq":9})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.unreadCount = 1;
    EXPECT_NE(a, b);
}

TEST(Agent, ChiefOfStaffIsTheEarliestCreatedByTitle)
{
    Agent first = titled("a", "  Chief of STAFF \n", 20);
    Agent second = titled("b", "COO", 10);
    // The earliest of all, at 1, but out of the running: "Chief" is not a lead title, and the
    // matching name does not count. Among the other two, b wins with 10 against 20.
    Agent third = titled("c", "Chief", 1);
    third.name = "Chief of staff";
    EXPECT_EQ(Agent::chiefOfStaff({first, second, third})->id, u"b");

    // With equal dates, and later with none, the result must still be settled: a is returned in
    // both cases.
    second.createdAt = 20;
    EXPECT_EQ(Agent::chiefOfStaff({first, second})->id, u"a");
    first.createdAt.reset();
    second.createdAt.reset();
    EXPECT_EQ(Agent::chiefOfStaff({first, second})->id, u"a");
    EXPECT_FALSE(Agent::chiefOfStaff({third}));
}

TEST(Agent, DisplayTitleAndDescription)
{
    // Matching ignores case and outer spaces and must cover the whole title, so "Chief of staff
    // assistant" stays as written. So does "coo", although "COO" qualifies in the choice above.
    EXPECT_EQ(titled("a", " CHIEF OF STAFF ").displayTitle(), u"Chief of Staff");
    EXPECT_EQ(titled("a", "Chief of staff assistant").displayTitle(), u"Chief of staff assistant");
    EXPECT_EQ(titled("a", "coo").displayTitle(), u"coo");
    const QString stock = QStringLiteral(
        "Your Chief of Staff: manages your other Agents and pulls you in for decisions.");
    EXPECT_EQ(described(stock).displayDescription(), stock);
    EXPECT_EQ(described("Mine").displayDescription(), u"Mine");
}

TEST(Agent, SortByRecentActivityIsStable)
{
    QList<Agent> agents{withActivity("a", 5), withActivity("b", std::nullopt), withActivity("c", 9),
        withActivity("d", 5)};
    // Newest first, with undated agents last. The agents a and d tie at 5 and must keep their list
    // order, giving c, a, d, b.
    Agent::sortByRecentActivity(agents);
    QStringList order;
    for (const Agent& a : agents)
        order.append(a.id);
    EXPECT_EQ(order, QStringList({"c", "a", "d", "b"}));
}

TEST(Agent, DerivedFlags)
{
    // Avatars: an own picture or a stock face, never an empty string.
    EXPECT_FALSE(decoded(R"({"id":"a"})").hasAvatar());
    EXPECT_TRUE(decoded(R"({"id":"a","avatarDataUrl":"data:image/png;base64,AA"})").hasAvatar());
    EXPECT_TRUE(decoded(R"({"id":"a","avatarVersion":"v3"})").hasAvatar());
    // A shape and a colour alone do not count as an avatar.
    EXPECT_FALSE(decoded(R"({"id":"a","avatarShape":"fox","avatarColor":"#fff"})").hasAvatar());
    // Assigning an empty QString leaves avatarVersion engaged, so testing the optional alone would
    // wrongly report an avatar.
    Agent built;
    built.avatarDataURL = QString();
    built.avatarVersion = QString();
    EXPECT_FALSE(built.hasAvatar());

    // Local groups: a group that is neither shared nor remote.
    EXPECT_TRUE(decoded(R"({"id":"g","isGroup":true})").isLocalGroup());
    EXPECT_FALSE(decoded(R"({"id":"g","isGroup":true,"sharedRoomId":"s"})").isLocalGroup());
    EXPECT_FALSE(decoded(R"({"id":"g","isGroup":true,"remoteRoom":{}})").isLocalGroup());
    EXPECT_FALSE(decoded(R"({"id":"a"})").isLocalGroup());

    // Busy: a running turn (also from "isRunning") or a message being written.
    EXPECT_FALSE(decoded(R"({"id":"a"})").isBusy());
    EXPECT_TRUE(decoded(R"({"id":"a","isRunning":true})").isBusy());
    EXPECT_TRUE(decoded(R"({"id":"a","isComposingMessage":true})").isBusy());
    // Busy follows the turn flag, so isRunning alone is not enough once isRunningTurn is
    // explicitly false.
    EXPECT_FALSE(decoded(R"({"id":"a","isRunningTurn":false,"isRunning":true})").isBusy());
}

} // namespace AgentTests
