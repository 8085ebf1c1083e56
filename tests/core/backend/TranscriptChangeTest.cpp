/*
 * Checks how a transcript event becomes a change and what that change does to a list of entries.
 * Decoding turns a JSON payload into an Upsert, Remove or Replace for one agent, or into nothing
 * when the payload can't be used. Applying takes the current entries and returns the new list. It
 * is given no agent to compare, so choosing the list that belongs to agentId() is up to the
 * caller.
 */
#include "core/backend/TranscriptChange.h"

#include <gtest/gtest.h>

namespace TranscriptChangeTests {

using namespace pelmar;

namespace {

// The kind can be set so that a case can pass an empty one, which makes the entry invalid.
JSON entryJSON(const char* id, const char* kind = "send-message", const char* text = "hi")
{
    return JSON::object({{"id", id}, {"kind", kind}, {"content", text}});
}

// The optional is dereferenced without a check, so pass only ids that make a valid entry.
Entry entry(const char* id, const char* text = "hi")
{
    return *Entry::fromJSON(entryJSON(id, "send-message", text));
}

// Puts the content beside the id, as in "e2/new", so a comparison shows a replaced text as well as
// the order.
QStringList ids(const QList<Entry>& entries)
{
    QStringList out;
    for (const Entry& e : entries)
        out.append(e.id + u'/' + e.raw.find(u"content")->stringValue().value_or(QString()));
    return out;
}

} // namespace

TEST(TranscriptChange, DecodesEveryType)
{
    const JSON entryObject = entryJSON("e1");
    struct Case {
        const char* name;
        JSON payload;
        std::optional<TranscriptChange> expected;
    };
    // Appended and updated both become an Upsert. For a removal "id" goes first, and "entryId" is
    // used when "id" is empty. A snapshot names its agent in activeAgentId; agentId alone isn't
    // enough. Its bad entries are skipped one by one, so three with one valid give a list of one,
    // and none valid still gives a Replace with an empty list, the same as cleared. Entries that
    // aren't an array void the whole event.
    const QList<Case> cases = {
        {"appended", JSON::object({{"type", "appended"}, {"agentId", "a1"}, {"entry", entryObject}}),
         TranscriptChange::Upsert{"a1", *Entry::fromJSON(entryObject)}},
        {"updated", JSON::object({{"type", "updated"}, {"agentId", "a1"}, {"entry", entryObject}}),
         TranscriptChange::Upsert{"a1", *Entry::fromJSON(entryObject)}},
        {"entry with an empty kind",
         JSON::object({{"type", "appended"}, {"agentId", "a1"}, {"entry", entryJSON("e1", "")}}), std::nullopt},
        {"appended without agent", JSON::object({{"type", "appended"}, {"entry", entryObject}}), std::nullopt},
        {"removed by id", JSON::object({{"type", "removed"}, {"agentId", "a1"}, {"id", "e1"}, {"entryId", "e2"}}),
         TranscriptChange::Remove{"a1", "e1"}},
        {"removed, empty id", JSON::object({{"type", "removed"}, {"agentId", "a1"}, {"id", ""}, {"entryId", "e2"}}),
         TranscriptChange::Remove{"a1", "e2"}},
        {"removed without ids", JSON::object({{"type", "removed"}, {"agentId", "a1"}}), std::nullopt},
        {"cleared", JSON::object({{"type", "cleared"}, {"agentId", "a1"}}), TranscriptChange::Replace{"a1", {}}},
        {"snapshot keeps valid entries",
         JSON::object({{"type", "snapshot"},
                       {"activeAgentId", "a1"},
                       {"entries", JSON::array({entryObject, "str", JSON::object({{"id", "x"}})})}}),
         TranscriptChange::Replace{"a1", {*Entry::fromJSON(entryObject)}}},
        {"snapshot with only agentId",
         JSON::object({{"type", "snapshot"}, {"agentId", "a1"}, {"entries", JSON::array({entryObject})}}),
         std::nullopt},
        {"snapshot entries not an array",
         JSON::object({{"type", "snapshot"}, {"activeAgentId", "a1"}, {"entries", JSON::Object{}}}), std::nullopt},
        {"snapshot with nothing valid",
         JSON::object({{"type", "snapshot"}, {"activeAgentId", "a1"}, {"entries", JSON::array({1})}}),
         TranscriptChange::Replace{"a1", {}}},
        {"array payload", JSON::array({JSON::object({{"type", "cleared"}, {"agentId", "a1"}})}), std::nullopt},
        {"numeric type", JSON::object({{"type", 3}, {"agentId", "a1"}}), std::nullopt},
        {"unknown type", JSON::object({{"type", "moved"}, {"agentId", "a1"}}), std::nullopt},
    };
    // EXPECT lets the loop go on after a mismatch, and the printed name tells which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptChange::decode(c.payload), c.expected) << c.name;
}

TEST(TranscriptChange, AppliesInPlaceAppendsAndRemovesEveryCopy)
{
    const QList<Entry> three = {entry("e1"), entry("e2"), entry("e3")};

    // The new e2 takes the place of the old one, so an edited message doesn't jump to the end. An
    // id not yet in the list, such as e4 below, is appended.
    const auto upserted = TranscriptChange(TranscriptChange::Upsert{"a1", entry("e2", "new")}).applied(three);
    EXPECT_EQ(ids(upserted), QStringList({"e1/hi", "e2/new", "e3/hi"}));

    const auto appended = TranscriptChange(TranscriptChange::Upsert{"a1", entry("e4")}).applied(three);
    EXPECT_EQ(ids(appended), QStringList({"e1/hi", "e2/hi", "e3/hi", "e4/hi"}));

    // Only the first of two equal ids takes the new entry.
    const QList<Entry> doubled = {entry("e1"), entry("e2", "a"), entry("e2", "b")};
    EXPECT_EQ(ids(TranscriptChange(TranscriptChange::Upsert{"a1", entry("e2", "c")}).applied(doubled)),
              QStringList({"e1/hi", "e2/c", "e2/b"}));

    // Unlike an upsert, a removal takes out both entries with the id e2, so no second copy stays
    // visible.
    EXPECT_EQ(ids(TranscriptChange(TranscriptChange::Remove{"a1", "e2"}).applied(doubled)), QStringList({"e1/hi"}));
    // Removing an unknown id changes nothing and is no error.
    EXPECT_EQ(TranscriptChange(TranscriptChange::Remove{"a1", "zz"}).applied(three), three);
    // None of the three earlier entries survive a Replace, whatever their ids.
    EXPECT_EQ(TranscriptChange(TranscriptChange::Replace{"a1", {entry("e9")}}).applied(three),
              QList<Entry>({entry("e9")}));
    EXPECT_EQ(TranscriptChange(TranscriptChange::Replace{"a1", {}}).agentId(), u"a1");
}

} // namespace TranscriptChangeTests
