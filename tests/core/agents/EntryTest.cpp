/*
 * Checks how a raw JSON object becomes an entry and how its fields are read back. Parsing demands
 * an id and a kind but keeps the whole object, and the readers for parties, content, reactions and
 * threading then work on that raw value, tolerating wrong types instead of failing. The kind
 * string is also mapped to an enum that governs which entries belong to the thread. Since equality
 * takes in the raw object, the toggling test can prove that a change was undone completely.
 */
#include "core/agents/Entry.h"

#include <gtest/gtest.h>

namespace EntryTests {

using pelmar::Entry;
using pelmar::JSON;
using pelmar::Party;
using namespace pelmar::Payload;

namespace {

JSON parsed(const char* json)
{
    return JSON::parseText(QString::fromUtf8(json));
}

} // namespace

TEST(Entry, NeedsNonEmptyIdAndKindAndKeepsTheRawObject)
{
    // The three refusals are a missing kind, an empty id and a value that is not an object.
    EXPECT_FALSE(Entry::fromJSON(parsed(R"({"id":"e1"})")));
    EXPECT_FALSE(Entry::fromJSON(parsed(R"({"id":"","kind":"message"})")));
    EXPECT_FALSE(Entry::fromJSON(parsed(R"([1])")));
    const JSON raw = parsed(R"({"id":"e1","kind":"message","content":"hi","x":[1]})");
    const auto entry = Entry::fromJSON(raw);
    ASSERT_TRUE(entry);
    // The unknown field "x" survives, because the object is stored as received and not rebuilt
    // from the known fields.
    EXPECT_EQ(entry->raw, raw);
    EXPECT_EQ(entry->content(), u"hi");

    // Id and kind are the same in both entries, so the inequality comes from the raw content
    // alone. Code that compares entries to detect updates can rely on this.
    const auto changed = Entry::fromJSON(raw.setting("content", "hi!"));
    EXPECT_NE(*entry, *changed);
}

TEST(Entry, PartiesAndReaders)
{
    // A name of the wrong type reads as empty, but an id of the wrong type means there is no party
    // at all.
    EXPECT_EQ(Party::fromJSON(parsed(R"({"id":"a","name":3})")), (Party{"a", ""}));
    EXPECT_FALSE(Party::fromJSON(parsed(R"({"id":3,"name":"x"})")));

    // With both parties valid, the receiver wins. In the second object toAgent has no id, so the
    // reader moves on to fromAgent instead of giving up.
    const JSON both = parsed(R"({"toAgent":{"id":"t","name":"T"},"fromAgent":{"id":"f"}})");
    EXPECT_EQ(counterpart(both)->id, u"t");
    const JSON badTo = parsed(R"({"toAgent":{"name":"T"},"fromAgent":{"id":"f"}})");
    EXPECT_EQ(counterpart(badTo)->id, u"f");

    // Empty values are treated differently by field: empty content is still content, while an
    // empty role counts as absent. A message that is present but null is returned as a null value,
    // distinct from no message.
    const JSON raw = parsed(R"({"content":"","role":"","timestampMs":5,"message":null})");
    EXPECT_EQ(content(raw), u"");
    EXPECT_FALSE(role(raw));
    EXPECT_EQ(timestampMs(raw), 5);
    EXPECT_TRUE(message(raw) && message(raw)->isNull());
    EXPECT_FALSE(content(JSON("text")));
}

TEST(Entry, ReactionsKeepValidOnesInOrder)
{
    // The string and the object without an emoji are dropped, which leaves four of six. The
    // reaction with the number 3 as its author is kept with an empty author, so it is not counted
    // as the user's own. Both "user" and "me" do count, giving 🎉 and then 👍.
    const JSON raw = parsed(R"({"reactions":["x",{"by":"me"},{"emoji":"👍","by":3},{"emoji":"🎉","by":"user"},
        {"emoji":"🎉","by":"a1"},{"emoji":"👍","by":"me"}]})");
    const auto list = reactions(raw);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], (pelmar::Reaction{"👍", ""}));
    EXPECT_EQ(ownReactions(raw), QStringList({"🎉", "👍"}));
}

TEST(Entry, FromUser)
{
    // For a plain message the role must be "user" and no agent may be named as sender. The kinds
    // user-attachment and human-message decide by themselves, even when the raw value is just a
    // number.
    EXPECT_TRUE(Entry::isFromUser("message", parsed(R"({"role":"user"})")));
    EXPECT_FALSE(Entry::isFromUser("message", parsed(R"({"role":"user","fromAgent":{"id":"a"}})")));
    EXPECT_FALSE(Entry::isFromUser("message", parsed(R"({"role":"assistant"})")));
    EXPECT_TRUE(Entry::isFromUser("user-attachment", JSON(3)));
    EXPECT_TRUE(Entry::isFromUser("human-message", parsed("{}")));
}

TEST(Entry, KindIsParsedOnceAndTheRawStringKept)
{
    using pelmar::EntryKind;
    const std::pair<const char*, EntryKind> known[] = {
        {"message", EntryKind::Message},
        {"send-message", EntryKind::SendMessage},
        {"user-message", EntryKind::UserMessage},
        {"human-message", EntryKind::HumanMessage},
        {"user-attachment", EntryKind::UserAttachment},
        {"notice", EntryKind::Notice},
        {"event", EntryKind::Event},
        {"tool-call", EntryKind::ToolCall},
        // The table is exact: no trimming, no case folding, no prefixes.
        {"Message", EntryKind::Other},
        {"message ", EntryKind::Other},
        {"messages", EntryKind::Other},
        {"reasoning", EntryKind::Other},
    };
    for (const auto& [kind, expected] : known) {
        // The static lookup and the parsed entry must agree on each kind, and the original string
        // must remain even where the enum says Other, since several strings share that value.
        EXPECT_EQ(Entry::kindOf(QString::fromUtf8(kind)), expected) << kind;
        const JSON raw = JSON::object({{"id", "e"}, {"kind", kind}});
        const auto entry = Entry::fromJSON(raw);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->knownKind(), expected) << kind;
        EXPECT_EQ(entry->kind, QString::fromUtf8(kind));
        // An entry built directly from its three parts equals the parsed one.
        EXPECT_EQ(*entry, (Entry{"e", kind, raw}));
    }
    EXPECT_EQ(Entry().knownKind(), EntryKind::Other);
}

TEST(Entry, ThreadKindsAndRoutineEvents)
{
    // User-message and human-message are known kinds, yet they fall outside the thread along with
    // events and tool calls.
    for (const char* kind : {"message", "send-message", "user-attachment", "notice"})
        EXPECT_TRUE((Entry{"e", kind, JSON::object({})}).isThreadKind()) << kind;
    for (const char* kind : {"user-message", "human-message", "event", "tool-call", "other"})
        EXPECT_FALSE((Entry{"e", kind, JSON::object({})}).isThreadKind()) << kind;

    const JSON change = JSON::object({{"type", "automation-changed"}, {"automationId", "r1"}});
    EXPECT_TRUE((Entry{"e", "event", JSON::object({{"event", change}})}).isRoutineEvent());
    // Each of these misses one condition: the kind, the type, an object under "event", the nesting
    // of the type inside that object, or a raw value that is itself an object.
    const std::pair<const char*, JSON> notRoutine[] = {
        {"notice", JSON::object({{"event", change}})},
        {"event", JSON::object({{"event", JSON::object({})}})},
        {"event", JSON::object({{"event", JSON::object({{"type", "voice-call"}})}})},
        {"event", JSON::object({{"event", JSON::array({change})}})},
        {"event", JSON::object({{"type", "automation-changed"}})},
        {"event", JSON::array({change})},
    };
    for (const auto& [kind, raw] : notRoutine)
        EXPECT_FALSE((Entry{"e", kind, raw}).isRoutineEvent()) << kind << ' ' << raw.encodedData().constData();
}

TEST(Entry, AParticipantNeedsAnObjectWithANonEmptyStringId)
{
    // Only a and b qualify: the id must be a non-empty string, whereas a missing or mistyped name
    // does no harm. In h the valid party is wrapped in an array, which is not unwrapped.
    const JSON raw = parsed(R"({"a":{"id":"x"},"b":{"id":"x","name":7},"c":{"id":""},"d":{"id":7},
        "e":{"name":"x"},"f":"x","g":null,"h":[{"id":"x"}]})");
    for (const char* key : {"a", "b"})
        EXPECT_TRUE(hasParty(raw, QString::fromUtf8(key))) << key;
    for (const char* key : {"c", "d", "e", "f", "g", "h", "missing"})
        EXPECT_FALSE(hasParty(raw, QString::fromUtf8(key))) << key;
    // The test and the participant reader never disagree.
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h", "missing"})
        EXPECT_EQ(hasParty(raw, QString::fromUtf8(key)), party(raw, QString::fromUtf8(key)).has_value()) << key;
}

TEST(Entry, ThreadingOnlyForThreadKinds)
{
    const auto notice = Entry::fromJSON(parsed(R"({"id":"e","kind":"notice","branched":true,"replyTo":"p"})"));
    EXPECT_TRUE(notice->isBranched());
    EXPECT_EQ(notice->replyTo(), u"p");
    // Carries the same fields as the notice above, so the kind alone makes both readers ignore
    // them.
    const auto tool = Entry::fromJSON(parsed(R"({"id":"e","kind":"tool-call","branched":true,"replyTo":"p"})"));
    EXPECT_FALSE(tool->isBranched());
    EXPECT_FALSE(tool->replyTo());
}

TEST(Entry, DateAndStreaming)
{
    const auto e = Entry::fromJSON(parsed(R"({"id":"e","kind":"message","timestampMs":1000,"isStreaming":true})"));
    EXPECT_EQ(e->date()->toMSecsSinceEpoch(), 1000);
    EXPECT_TRUE(e->isStreaming());
    // 1e300 is a valid JSON number but far outside what a 64-bit millisecond count can hold, so
    // there is no date rather than a wrapped one.
    const auto far = Entry::fromJSON(parsed(R"({"id":"e","kind":"message","timestampMs":1e300})"));
    EXPECT_FALSE(far->date());
}

TEST(Entry, TogglingOwnReactionAddsThenRemoves)
{
    const auto plain = *Entry::fromJSON(parsed(R"({"id":"e","kind":"message"})"));
    const Entry added = plain.togglingOwnReaction("👍");
    EXPECT_EQ(added.raw.value(u"reactions"), parsed(R"([{"emoji":"👍","by":"me"}])"));
    // Taking away the last reaction must remove the "reactions" key as well. An empty array left
    // behind would make the raw objects, and so the entries, differ.
    const Entry removed = added.togglingOwnReaction("👍");
    EXPECT_EQ(removed, plain);

    // The user's reaction is stored under "user" here, not "me". Toggling still recognises it as
    // the user's own and removes it, leaving the same emoji from a1 untouched.
    const auto others = *Entry::fromJSON(
        parsed(R"({"id":"e","kind":"message","reactions":[{"emoji":"👍","by":"a1"},{"emoji":"👍","by":"user"}]})"));
    EXPECT_EQ(others.togglingOwnReaction("👍").raw.value(u"reactions"), parsed(R"([{"emoji":"👍","by":"a1"}])"));
}

TEST(Entry, VoiceCallParts)
{
    using Parts = Entry::VoiceCallParts;
    // The number follows the last colon, so the call's own id may contain colons: "c:x:12" splits
    // into "c:x" and 12. In the next case the empty piece before "c" disappears and the negative
    // number is accepted.
    EXPECT_EQ(Entry::voiceCallParts("voice-call:c:x:12"), (Parts{"c:x", 12}));
    EXPECT_EQ(Entry::voiceCallParts("voice-call::c:-3"), (Parts{"c", -3}));
    // Refused are a missing id, a word in place of the number, a space before the number, and a
    // prefix that differs by one letter.
    EXPECT_FALSE(Entry::voiceCallParts("voice-call:12"));
    EXPECT_FALSE(Entry::voiceCallParts("voice-call:c:twelve"));
    EXPECT_FALSE(Entry::voiceCallParts("voice-call:c: 12"));
    EXPECT_FALSE(Entry::voiceCallParts("voice-calls:c:12"));
}

} // namespace EntryTests
