/*
 * Checks how a gateway message, a channel name with a JSON payload, becomes a list of BackendEvent
 * values, and how an event describes itself in words. The list is empty when a message is dropped,
 * and an outline message can give several events. Malformed parts are treated per channel: some
 * are skipped, some are replaced by an empty value, and some make the whole message disappear. The
 * helpers build payloads, so each expectation compares a small JSON input with the exact events it
 * must yield.
 */
#include "core/backend/BackendEvent.h"

#include <gtest/gtest.h>

namespace BackendEventTests {

using namespace pelmar;

namespace {

using Events = QList<BackendEvent>;

// Returns the whole list, since its size is part of what is tested: empty for a dropped message,
// more than one for an outline.
Events decode(const char* channel, const JSON& payload)
{
    return BackendEvent::decode({QString::fromUtf8(channel), payload});
}

JSON agent(const char* id)
{
    return JSON::object({{"id", id}, {"name", "N"}});
}

// The defaults describe a running call without any text. A test overrides just the part it is
// about, and the running status is what makes the last field of a Step true.
JSON toolCall(const char* id, const char* summary = "", const char* name = "", const char* status = "running")
{
    return JSON::object({{"kind", "tool-call"}, {"id", id}, {"summary", summary}, {"name", name}, {"status", status}});
}

} // namespace

TEST(BackendEvent, DecodesTheRosterAndAgents)
{
    // One bad agent does not spoil the roster: of three elements the one with the empty id is
    // skipped, leaving a1 and a2 in their order.
    const Events roster = decode("agents", JSON::array({agent("a1"), JSON::object({{"id", ""}}), agent("a2")}));
    ASSERT_EQ(roster.size(), 1);
    ASSERT_TRUE(roster[0].is<BackendEvent::Agents>());
    EXPECT_EQ(roster[0].as<BackendEvent::Agents>()->agents.size(), 2);
    EXPECT_EQ(roster[0].as<BackendEvent::Agents>()->agents[1].id, u"a2");

    // The roster may also arrive inside an object under "agents" rather than as a bare array.
    const Events wrapped = decode("agents", JSON::object({{"agents", JSON::array({agent("a1")})}}));
    EXPECT_EQ(wrapped[0].as<BackendEvent::Agents>()->agents.size(), 1);
    // An unusable roster still replaces the roster, with an empty one.
    EXPECT_EQ(decode("agents", JSON::object({{"other", 1}})), Events({BackendEvent::Agents{}}));

    EXPECT_EQ(decode("agent-upserted", JSON::object({{"agent", agent("a1")}})),
              Events({BackendEvent::AgentUpserted{*Agent::fromJSON(agent("a1"))}}));
    // Unlike the roster, a single update has no useful empty form, so a missing agent or one
    // without an id gives no event.
    EXPECT_TRUE(decode("agent-upserted", JSON::Object{}).isEmpty());
    EXPECT_TRUE(decode("agent-upserted", JSON::object({{"agent", JSON::object({{"id", ""}})}})).isEmpty());
}

TEST(BackendEvent, DecodesTheOtherChannels)
{
    const JSON entry = JSON::object({{"id", "e1"}, {"kind", "message"}});
    EXPECT_EQ(decode("transcript", JSON::object({{"type", "appended"}, {"agentId", "a1"}, {"entry", entry}})),
              Events({BackendEvent::Transcript{TranscriptChange::Upsert{"a1", *Entry::fromJSON(entry)}}}));
    EXPECT_TRUE(decode("transcript", JSON::object({{"type", "nothing"}})).isEmpty());

    // These channels yield nothing even with a well-formed payload, and an unknown or empty
    // channel name is ignored rather than treated as an error.
    for (const char* dropped : {"mcp-auth", "mcp-servers", "tarn:mcp-auth-event", "unknown", ""})
        EXPECT_TRUE(decode(dropped, JSON::object({{"agentId", "a1"}})).isEmpty()) << dropped;

    // Elements that are not non-empty strings are filtered out, so four fields become two.
    EXPECT_EQ(
        decode("host-settings", JSON::object({{"fields", JSON::array({"pinnedAgentIds", "", 3, "sidebarSections"})}})),
        Events({BackendEvent::SettingsChanged{{"pinnedAgentIds", "sidebarSections"}}}));
    // A missing field list still counts as a change, one that names no fields.
    EXPECT_EQ(decode("host-settings", JSON::Object{}), Events({BackendEvent::SettingsChanged{}}));

    // The agent id is required, but the list is not: without it the event carries an empty one.
    // Its elements are passed on unchecked, here a number and a string.
    EXPECT_TRUE(decode("agents-automation", JSON::object({{"agentId", ""}})).isEmpty());
    EXPECT_EQ(decode("agents-automation", JSON::object({{"agentId", "a1"}})),
              Events({BackendEvent::Automations{"a1", {}}}));
    EXPECT_EQ(decode("agents-automation", JSON::object({{"agentId", "a1"}, {"automations", JSON::array({1, "r"})}})),
              Events({BackendEvent::Automations{"a1", {1, "r"}}}));

    // Both channels keep the object whole in the event, and both drop a payload that is an array.
    const JSON box = JSON::object({{"agentId", "a1"}, {"state", "ready"}});
    EXPECT_EQ(decode("zezidud-box", box), Events({BackendEvent::Computer{box}}));
    EXPECT_TRUE(decode("zezidud-box", JSON::array({box})).isEmpty());
    EXPECT_EQ(decode("tray", box), Events({BackendEvent::Tray{box}}));
    EXPECT_TRUE(decode("tray", JSON::array({box})).isEmpty());

    // This channel accepts whatever payload comes, even null, because the event itself is the
    // news.
    EXPECT_EQ(decode("box-disk-pressure", JSON()), Events({BackendEvent::DiskPressure{}}));
    for (const JSON& payload : {box, JSON(7), JSON("full")})
        EXPECT_EQ(decode("box-disk-pressure", payload), Events({BackendEvent::DiskPressure{payload}}));

    // The key must be there but its value may be null: a null agentId passes, while a payload
    // without the key is dropped.
    const JSON nullAgent = JSON::object({{"agentId", nullptr}});
    EXPECT_EQ(decode("computer-action", nullAgent), Events({BackendEvent::ComputerAction{nullAgent}}));
    EXPECT_TRUE(decode("computer-action", JSON::object({{"action", "x"}})).isEmpty());

    // A subagents value that is not an array becomes an empty list, whereas a parent id that is
    // not a string drops the message.
    EXPECT_EQ(decode("subagents", JSON::object({{"parentAgentId", "a1"}, {"subagents", JSON::array({1})}})),
              Events({BackendEvent::Subagents{"a1", {1}}}));
    EXPECT_EQ(decode("subagents", JSON::object({{"parentAgentId", "a1"}, {"subagents", 1}})),
              Events({BackendEvent::Subagents{"a1", {}}}));
    EXPECT_TRUE(decode("subagents", JSON::object({{"parentAgentId", 1}})).isEmpty());
}

TEST(BackendEvent, TurnsOutlineItemsIntoSteps)
{
    // Six items give three steps. The empty id, the bare string and the text item are skipped. For
    // t3 the empty summary falls back to the name "grep", and "done" makes it not running. For t4
    // there is neither summary nor name, so the text is empty, and a numeric status counts as not
    // running.
    const JSON items = JSON::array({toolCall("t1", "Reading", "read"), toolCall("", "x"), "str",
                                    JSON::object({{"kind", "text"}, {"id", "t2"}}), toolCall("t3", "", "grep", "done"),
                                    JSON::object({{"kind", "tool-call"}, {"id", "t4"}, {"status", 1}})});
    EXPECT_EQ(decode("outline", JSON::object({{"agentId", "a1"}, {"items", items}})),
              Events({BackendEvent::Step{"a1", "t1", "Reading", true}, BackendEvent::Step{"a1", "t3", "grep", false},
                      BackendEvent::Step{"a1", "t4", "", false}}));

    // A single item wins over the list, even a null one.
    EXPECT_EQ(decode("outline", JSON::object({{"agentId", "a1"}, {"item", toolCall("t9", "One")}, {"items", items}})),
              Events({BackendEvent::Step{"a1", "t9", "One", true}}));
    // The presence of the key decides, so a null item hides the three usable ones in the list.
    EXPECT_TRUE(decode("outline", JSON::object({{"agentId", "a1"}, {"item", nullptr}, {"items", items}})).isEmpty());
    // A step must belong to an agent, so good items without an agentId give nothing.
    EXPECT_TRUE(decode("outline", JSON::object({{"items", items}})).isEmpty());
}

TEST(BackendEvent, SummariesNameWhatTheEventConcerns)
{
    const Agent a = *Agent::fromJSON(agent("a1"));
    struct Case {
        BackendEvent event;
        const char* summary;
    };
    // Some texts depend on the event's content: three agents give "(3)", a flag picks between two
    // phrases, and an empty agentId falls back to "an agent". Migration phases appear in their
    // hyphenated form, so cleaningUp reads "cleaning-up".
    const QList<Case> cases = {
        {BackendEvent::Agents{{a, a, a}}, "the roster (3)"},
        {BackendEvent::AgentUpserted{a}, "an update to a1"},
        {BackendEvent::Transcript{TranscriptChange::Remove{"a2", "e1"}}, "a line in a2"},
        {BackendEvent::Step{"a3", "t", "s", true}, "a step of a3"},
        {BackendEvent::Connection{true}, "the connection back"},
        {BackendEvent::Connection{false}, "the connection lost"},
        {BackendEvent::ComputerAsleep{true}, "the computer asleep"},
        {BackendEvent::ComputerAsleep{false}, "the computer awake"},
        {BackendEvent::SettingsChanged{{"x"}}, "a settings change"},
        {BackendEvent::Automations{"a4", {}}, "the routines of a4"},
        {BackendEvent::Computer{JSON::object({{"agentId", "a5"}})}, "the computer of a5"},
        {BackendEvent::Computer{JSON::object({{"agentId", ""}})}, "the computer of an agent"},
        {BackendEvent::DiskPressure{}, "the computer's disk"},
        {BackendEvent::ComputerAction{JSON()}, "a step on the computer"},
        {BackendEvent::Subagents{"a6", {}}, "the subagents of a6"},
        {BackendEvent::Migration{{std::nullopt, MigrationPhase::cleaningUp, ""}},
         "the computer's rebuild (cleaning-up)"},
        {BackendEvent::Migration{{std::nullopt, MigrationPhase::backingUp, ""}}, "the computer's rebuild (backing-up)"},
        {BackendEvent::Tray{JSON::Object{}}, "a notice"},
        {BackendEvent::AppsChanged{}, "an apps change"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.event.summary(), QString::fromUtf8(c.summary));
}

} // namespace BackendEventTests
