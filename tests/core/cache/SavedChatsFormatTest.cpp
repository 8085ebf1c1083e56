#include "core/sidebar/SidebarSections.h"
#include "core/account/Account.h"
#include "core/base/Bytes.h"
#include "core/cache/SavedChatsFormat.h"

#include <gtest/gtest.h>

namespace SavedChatsFormatTests {

using namespace pelmar;

namespace {

std::optional<QByteArray> bytes(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST(SavedChatsBytes, DigestNamesAndBase64URL)
{
    EXPECT_EQ(SavedChatsFormat::chatFileName(u"a1"_qs), u"f55ff16f66f43360266b95db6f8fec01.json");
    EXPECT_EQ(SavedChatsFormat::chatFileName(u"../../etc/passwd"_qs).size(), 37);
    EXPECT_EQ(sha256Digest("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(base64URLString(QByteArray::fromHex("fbff")), u"-_8");
    EXPECT_EQ(base64URLBytes(u"-_8"_qs), QByteArray::fromHex("fbff")); // two "=" restored
    EXPECT_EQ(base64URLBytes(u"aGk"_qs), QByteArray("hi"));
    EXPECT_FALSE(base64URLBytes(u"aG k"_qs).has_value());
}

TEST(SavedChatsOwner, BuildsAndMatchesOwners)
{
    const auto owner = SavedChatsOwner::make(u""_qs, u"Ana@Example.COM"_qs);
    EXPECT_FALSE(owner.id.has_value());
    EXPECT_EQ(owner.email, u"ana@example.com");

    EXPECT_FALSE(SavedChatsOwner::fromAccount(std::nullopt));
    EXPECT_FALSE(SavedChatsOwner::fromAccount(Account{u"Ana"_qs, u""_qs, {}, u""_qs}));
    const auto noId = SavedChatsOwner::fromAccount(Account{u"Ana"_qs, u"A@x.io"_qs, {}, u""_qs});
    ASSERT_TRUE(noId);
    EXPECT_EQ(*noId, (SavedChatsOwner{std::nullopt, u"a@x.io"_qs}));

    const SavedChatsOwner u1m{u"u1"_qs, u"m"_qs}, u2m{u"u2"_qs, u"m"_qs}, m{std::nullopt, u"m"_qs},
        empty{std::nullopt, u""_qs};
    EXPECT_FALSE(SavedChatsOwner::matches(u1m, u2m));
    EXPECT_TRUE(SavedChatsOwner::matches(m, u1m));
    EXPECT_TRUE(SavedChatsOwner::matches(u1m, SavedChatsOwner{u"u1"_qs, u"other"_qs}));
    EXPECT_FALSE(SavedChatsOwner::matches(empty, empty));
}

TEST(SavedChatsFormat, RosterFile)
{
    EXPECT_FALSE(SavedChatsFormat::decodeRoster(bytes(R"({"version":"1","email":"a","agents":[]})")));
    EXPECT_FALSE(SavedChatsFormat::decodeRoster(bytes(R"({"version":2,"email":"a","agents":[]})")));
    EXPECT_FALSE(SavedChatsFormat::decodeRoster(bytes(R"({"version":1,"agents":[]})")));
    EXPECT_FALSE(SavedChatsFormat::decodeRoster(bytes("not json")));
    EXPECT_FALSE(SavedChatsFormat::decodeRoster(std::nullopt));

    auto roster = SavedChatsFormat::decodeRoster(bytes(R"({"version":1,"email":"A@B","accountId":"","agents":[]})"));
    ASSERT_TRUE(roster);
    EXPECT_TRUE(roster->agents.isEmpty());
    EXPECT_EQ(roster->owner, (SavedChatsOwner{std::nullopt, u"a@b"_qs}));

    roster = SavedChatsFormat::decodeRoster(
        bytes(R"({"version":1,"email":"a","accountId":"u1","agents":[{"id":"x"},{"name":"no id"},{"id":"y"}]})"));
    ASSERT_TRUE(roster);
    ASSERT_EQ(roster->agents.size(), 2); // the bad agent is skipped, order kept
    EXPECT_EQ(roster->agents[1].id, u"y");
}

TEST(SavedChatsFormat, AgentIsSavedIdleAndWithoutAbsentMembers)
{
    Agent agent = *Agent::fromJSON(JSON::object({{"id", "a1"},
                                                 {"name", "Marta"},
                                                 {"isRunningTurn", true},
                                                 {"isComposingMessage", true},
                                                 {"currentActivity", JSON::object({{"label", "Browsing"}})},
                                                 {"awaitingUserResponse", JSON::object({})},
                                                 {"remoteRoom", JSON::object({})},
                                                 {"lastActivityAt", 5.5}}));
    const JSON saved = SavedChatsFormat::agentJSON(agent);
    EXPECT_EQ(saved.value(u"isRunningTurn"), JSON(false));
    EXPECT_EQ(saved.value(u"isRunning"), JSON(false));
    EXPECT_EQ(saved.value(u"isComposingMessage"), JSON(false));
    EXPECT_FALSE(saved.value(u"avatarColor")); // absent, not null
    EXPECT_FALSE(saved.value(u"currentActivity"));
    EXPECT_EQ(saved.value(u"awaitingUserResponse"), JSON::object({}));
    EXPECT_EQ(saved.value(u"remoteRoom"), JSON(true));

    // Read back, the agent equals the original apart from what is not kept.
    Agent back = *Agent::fromJSON(saved);
    agent.isRunningTurn = agent.isRunning = agent.isComposing = false;
    agent.activityLabel.reset();
    EXPECT_EQ(back, agent);

    Agent broken = agent;
    broken.lastActivityAt = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SavedChatsFormat::encodeRoster(SavedChatsOwner{}, {broken})); // a whole file unwritable
}

TEST(SavedChatsFormat, LayoutFile)
{
    auto layout = SavedChatsFormat::decodeLayout(bytes(R"({"version":1,"email":"e"})"));
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->pinnedIds.isEmpty());
    EXPECT_FALSE(layout->sections.has_value());

    layout = SavedChatsFormat::decodeLayout(
        bytes(R"({"version":1,"email":"e","pinnedAgentIds":["a","",5,"b"],"sidebarSections":null})"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pinnedIds, (QStringList{"a", "b"}));
    ASSERT_TRUE(layout->sections.has_value());
    EXPECT_TRUE(layout->sections->isEmpty());

    const SavedChatsLayout original{SavedChatsOwner{u"u1"_qs, u"e"_qs},
                                    {"b", "a"},
                                    SidebarSections::decode(JSON::array({JSON::object(
                                        {{"id", "work"}, {"name", "Work"}, {"agentIds", JSON::array({"a"})}})}))};
    EXPECT_EQ(SavedChatsFormat::decodeLayout(SavedChatsFormat::encodeLayout(original)), original);
}

TEST(SavedChatsFormat, ChatFile)
{
    const char* valid = R"({"version":1,"agentId":"a1","hasOlder":"true",
        "entries":[{"id":"e1","kind":"message"},{"id":"e2"},7,{"id":"","kind":"x"}]})";
    auto lines = SavedChatsFormat::decodeLines(bytes(valid), u"a1"_qs);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->entries.size(), 1);
    EXPECT_FALSE(lines->hasOlder); // a string is not a boolean
    EXPECT_FALSE(SavedChatsFormat::decodeLines(bytes(valid), u"a2"_qs)); // written for another chat
    EXPECT_FALSE(SavedChatsFormat::decodeLines(
        bytes(R"({"version":1,"agentId":"a1","entries":[{"id":"e1"},{"id":"e2"}]})"), u"a1"_qs));

    const SavedChatsLines saved{{*Entry::fromJSON(JSON::object({{"id", "e1"}, {"kind", "message"}, {"x", 1}}))}, true};
    EXPECT_EQ(SavedChatsFormat::decodeLines(SavedChatsFormat::encodeLines(u"a1"_qs, saved), u"a1"_qs), saved);
}

TEST(SavedChatsFormat, CatalogIsKeptForOneExactLanguage)
{
    const auto data = SavedChatsFormat::encodeCatalog(JSON::array({"p"}), u"en-GB"_qs);
    EXPECT_EQ(SavedChatsFormat::decodeCatalog(data, u"en-GB"_qs), JSON::array({"p"}));
    EXPECT_FALSE(SavedChatsFormat::decodeCatalog(data, u"en"_qs));
    EXPECT_FALSE(SavedChatsFormat::decodeCatalog(data, u"en-gb"_qs));
}

TEST(SidebarSections, DecodeNormalises)
{
    const JSON value = JSON::parseData(R"([
        {"id":" work\n","name":"Work","agentIds":["a","","b","a"]},
        {"id":"work","name":"Again"},
        {"id":"__agents__"},
        {"id":"  "},
        {"name":"no id"},
        "text",
        {"id":"home","name":5,"agentIds":["b","c",3]}
    ])");
    const QList<SidebarSection> expected{
        {u"work"_qs, u"Work"_qs, {"a", "b"}},
        {u"home"_qs, u""_qs, {"c"}},
        {u"__agents__"_qs, u"Unassigned"_qs, {}},
    };
    EXPECT_EQ(SidebarSections::decode(value), expected);
    EXPECT_TRUE(SidebarSections::decode(JSON::array({JSON::object({{"id", ""}})})).isEmpty());
    EXPECT_TRUE(SidebarSections::decode(JSON::object({})).isEmpty());
    EXPECT_EQ(SidebarSections::decode(SidebarSections::encode(expected)), expected);
}

} // namespace SavedChatsFormatTests
