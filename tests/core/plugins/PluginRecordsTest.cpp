/*
 * Checks how plugin records are decoded from JSON and which texts and modes are derived from them.
 * Decoding returns an optional: a record without its identifying key gives nothing, while a
 * missing or mistyped lesser member falls back to a default. The tests dereference the optional
 * directly where the input carries that key. Several cases pin the difference between an absent
 * list or value and an empty or null one, because later answers depend on it.
 */
#include "core/plugins/AgentSkill.h"
#include "core/plugins/EffectivePlugin.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginServer.h"
#include "core/plugins/PluginTool.h"

#include <gtest/gtest.h>

namespace PluginRecordsTests {

using namespace pelmar;

namespace {

// The bytes are read as UTF-8, so a literal may hold text beyond ASCII.
JSON parse(const char* text)
{
    return JSON::parseText(QString::fromUtf8(text));
}

} // namespace

TEST(PluginEntry, IdentityAndDefaults)
{
    // An empty id counts as missing, and pluginId steps in.
    EXPECT_EQ(PluginEntry::decode(parse(R"({"id":"","pluginId":"p"})"))->id, u"p");
    // The dropped inputs cover two empty ids, no id at all, and JSON that is not an object. The
    // text is streamed so that a failure shows which one was at fault.
    for (const char* dropped : {R"({"id":"","pluginId":""})", R"({"name":"x"})", R"(["p"])", R"("p")"})
        EXPECT_FALSE(PluginEntry::decode(parse(dropped))) << dropped;

    // The defaults chain: the name comes from the id, and the display name from the name.
    const PluginEntry bare = *PluginEntry::decode(parse(R"({"id":"p"})"));
    EXPECT_EQ(bare, (PluginEntry{.id = "p", .name = "p", .displayName = "p"}));
    // An empty name is kept and carried into the display name.
    EXPECT_EQ(PluginEntry::decode(parse(R"({"id":"p","name":""})"))->displayName, u"");
    // A marketplace must be an object. The string "m" is ignored without dropping the entry.
    EXPECT_FALSE(PluginEntry::decode(parse(R"({"id":"p","marketplace":"m","iconUrl":""})"))->marketplace);
}

TEST(PluginEntry, ListsKeepEveryElementAndTellAbsentFromEmpty)
{
    const PluginEntry entry = *PluginEntry::decode(parse(R"({"id":"p",
        "skills":[1,{},{"name":"s","sourceUrl":""},{"name":"t","sourceUrl":"https://x/t"}],
        "connectors":[],
        "publisher":{"name":"n","isUserOwned":1},
        "marketplace":{"name":"m","ownership":"team"}})"));
    ASSERT_TRUE(entry.skills);
    // The number 1 and the empty object both become blank skills, so the count matches the JSON.
    // An empty sourceUrl turns into no value.
    EXPECT_EQ(*entry.skills, (QList<PluginEntry::Skill>{
                                 {}, {}, {"s", "", std::nullopt}, {"t", "", QStringLiteral("https://x/t")}}));
    // A present but empty list stays present. That matters to contributionLine, which counts
    // absent connectors as one and an empty list as none.
    EXPECT_EQ(entry.connectors, QList<PluginEntry::Connector>{});
    // The number 1 is not a JSON boolean, so the flag stays false.
    EXPECT_EQ(entry.publisher, (PluginEntry::Publisher{"n", "", false}));
    EXPECT_EQ(entry.marketplace, (PluginEntry::Marketplace{"m", "", QStringLiteral("team")}));
    // A JSON null counts as absent, not as an empty list.
    EXPECT_FALSE(PluginEntry::decode(parse(R"({"id":"p","skills":null})"))->skills);
}

TEST(PluginEntry, FieldsNeedAKey)
{
    const PluginEntry entry = *PluginEntry::decode(parse(R"({"id":"p","fields":[
        {"label":"No key"}, {"key":"k"}, 3,
        {"key":"s","label":"Secret","isRequired":true,"isSecret":true,"placeholder":"","hint":"","defaultValue":""}]})"));
    ASSERT_TRUE(entry.fields);
    // Unlike skills, fields are filtered: the one without a key and the number 3 disappear,
    // leaving two of four. A missing label takes the key, and an empty hint compares equal to one
    // never set.
    EXPECT_EQ(*entry.fields, (QList<PluginEntry::Field>{
                                 {.key = "k", .label = "k"},
                                 {.key = "s", .label = "Secret", .isRequired = true, .isSecret = true,
                                  .placeholder = QString(), .defaultValue = QString()}}));
    EXPECT_TRUE(entry.hasSetupFields());
    // The list in the JSON has one element, but it has no key, so nothing is left to set up.
    EXPECT_FALSE(PluginEntry::decode(parse(R"({"id":"p","fields":[{"label":"x"}]})"))->hasSetupFields());
}

TEST(PluginEntry, ContributionLine)
{
    // An absent connector list counts as one connector and an empty one as zero. Parts that count
    // zero are left out of the line, and if both are zero a fixed text takes its place.
    struct Case {
        const char* json;
        const char* line;
    } cases[] = {
        {R"({"id":"p"})", "1 connector"},
        {R"({"id":"p","connectors":[],"skills":[]})", "no supported contributions"},
        {R"({"id":"p","connectors":[{},{}],"skills":[{}]})", "2 connectors · 1 skill"},
        {R"({"id":"p","connectors":[],"skills":[{},{},{}]})", "3 skills"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PluginEntry::decode(parse(c.json))->contributionLine(), QString::fromUtf8(c.line)) << c.json;
    // With no list given, the entry stands in as its own single connector, under its name "n".
    EXPECT_EQ(PluginEntry::decode(parse(R"({"id":"p","name":"n"})"))->connectorList(),
              (QList<PluginEntry::Connector>{{"n", ""}}));
    EXPECT_EQ(Plugins::countText(2, "tool"), u"2 tools");
    EXPECT_EQ(Plugins::countText(1, "tool"), u"1 tool");
}

TEST(PluginServer, Decode)
{
    const PluginServer server = *PluginServer::decode(parse(R"({"id":"s","toolCount":2.5,"accountKey":""})"));
    // Halves round away from zero: 2.5 gives 3 here, and -2.5 gives -3 below.
    EXPECT_EQ(server.toolCount, 3);
    // An empty account key becomes "default", the same key that uniqueServers prefers.
    EXPECT_EQ(server.accountKey, u"default");
    EXPECT_EQ(server.name, u"s");
    EXPECT_EQ(server.serverIdentifier, u"s");
    EXPECT_EQ(server.rowServerIdentifier, u"s");
    EXPECT_EQ(server.installMode(), PluginInstallMode::user);

    // A quoted number, a value far beyond the range of qint64 and a null all give 0. A negative
    // count is rounded but not clamped.
    for (const char* count : {R"("3")", "1e300", "-2.5", "null"}) {
        const QString json = QStringLiteral(R"({"id":"s","toolCount":%1})").arg(QString::fromUtf8(count));
        const qint64 expected = QByteArray(count) == "-2.5" ? -3 : 0;
        EXPECT_EQ(PluginServer::decode(JSON::parseText(json))->toolCount, expected) << count;
    }
    // A given server identifier is used for the row as well; above, without one, the id served.
    EXPECT_EQ(PluginServer::decode(parse(R"({"id":"s","serverIdentifier":"x"})"))->rowServerIdentifier, u"x");
    EXPECT_EQ(PluginServer::decode(parse(R"({"id":"s","isRequired":true})"))->installMode(),
              PluginInstallMode::teamRequired);
    EXPECT_FALSE(PluginServer::decode(parse(R"({"id":""})")));
}

TEST(EffectivePlugin, InstallModeAndFlags)
{
    // "team" is no known mode, so it falls back to user, and the number 1 does not enable the
    // plugin.
    EXPECT_EQ(EffectivePlugin::decode(parse(R"({"pluginId":"p","installMode":"team","isEnabled":1})")),
              (EffectivePlugin{.pluginId = "p", .isEnabled = false, .installMode = PluginInstallMode::user}));
    EXPECT_EQ(EffectivePlugin::decode(parse(R"({"pluginId":"p","installMode":"team-default","isEnabled":true})"))
                  ->installMode,
              PluginInstallMode::teamDefault);
    EXPECT_FALSE(EffectivePlugin::decode(parse(R"({"pluginId":""})")));
    // Raw values are matched with case, so a capital T is enough to be unknown.
    EXPECT_EQ(PluginInstallModes::fromRawValue(u"Team-required"), std::nullopt);
    // Each of these modes must survive the trip to its raw value and back.
    for (PluginInstallMode mode : {PluginInstallMode::teamRequired, PluginInstallMode::teamDefault,
                                   PluginInstallMode::user})
        EXPECT_EQ(PluginInstallModes::fromRawValue(PluginInstallModes::rawValue(mode)), mode);
}

TEST(PluginTool, DecodeAndSummary)
{
    // The string "yes" is not a boolean, so the tool stays enabled.
    EXPECT_EQ(PluginTool::decode(parse(R"({"name":"t","title":"","isDisabled":"yes"})")),
              (PluginTool{"t", std::nullopt, "", false}));
    EXPECT_FALSE(PluginTool::decode(parse(R"({"title":"t"})")));
    // When the second number is 0 the third is shown alone. Otherwise the first two form the text
    // and the third is not used.
    EXPECT_EQ(PluginTool::summaryText(3, 0, 7), u"7");
    EXPECT_EQ(PluginTool::summaryText(3, 5, 7), u"3 of 5 enabled");
}

TEST(AgentSkill, DecodeAndTexts)
{
    // Only the id is given, so these checks pin the defaults: a local workflow skill, enabled,
    // with no trigger.
    const AgentSkill bare = *AgentSkill::decode(parse(R"({"id":"k"})"));
    EXPECT_EQ(bare.source, u"workflow");
    EXPECT_TRUE(bare.isEnabledForAgent);
    EXPECT_FALSE(bare.trigger);
    EXPECT_EQ(bare.originText(), QString::fromUtf8("Created locally · Skill"));
    EXPECT_EQ(bare.ownershipText(), u"Private skill");
    EXPECT_TRUE(bare.isOwnSkill());

    const AgentSkill nullTrigger = *AgentSkill::decode(parse(R"({"id":"k","trigger":null,"isEnabledForAgent":false})"));
    // An explicit null trigger is kept as a JSON null value, while the missing trigger above is no
    // value at all.
    EXPECT_EQ(nullTrigger.trigger, std::optional<JSON>(JSON()));
    EXPECT_FALSE(nullTrigger.isEnabledForAgent);

    // The source "plugin" alone means shared by someone. Only publishedByCurrentUser makes such a
    // skill the user's own, as the check further down shows.
    const AgentSkill published =
        *AgentSkill::decode(parse(R"({"id":"k","source":"plugin","description":"When asked"})"));
    EXPECT_EQ(published.originText(), QString::fromUtf8("Published · When asked"));
    EXPECT_EQ(published.ownershipText(), u"Shared with your team");
    EXPECT_FALSE(published.isOwnSkill());
    EXPECT_TRUE(AgentSkill::decode(parse(R"({"id":"k","source":"plugin","publishedByCurrentUser":true})"))
                    ->isOwnSkill());
    const AgentSkill managed = *AgentSkill::decode(parse(R"({"id":"k","source":"managed"})"));
    // A managed skill passes the wider test but not isOwnSkill, so the two must not be swapped.
    EXPECT_TRUE(managed.isOwnOrManaged());
    EXPECT_FALSE(managed.isOwnSkill());
    EXPECT_EQ(managed.ownershipText(), u"Managed by your organization");
}

} // namespace PluginRecordsTests
