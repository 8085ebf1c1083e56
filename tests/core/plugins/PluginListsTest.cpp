/*
 * Checks how connector rows, catalog entries and effective plugins are joined into the lists a
 * user sees. Small builders make rows and entries that differ in one or two members, and the tests
 * pass them to functions in Plugins and compare the results. The inputs come in three independent
 * lists, so much of what is pinned here is precedence: which list wins when they disagree, and
 * where a merged row lands. The tests share no state and can run in any order.
 */
#include "core/plugins/PluginLists.h"

#include <gtest/gtest.h>

namespace PluginListsTests {

using namespace pelmar;

namespace {

// The name falls back to the id, so a test that passes {} to reach the account argument still gets
// a named row.
PluginServer row(const QString& id, const QString& name = {}, const QString& account = QStringLiteral("default"))
{
    PluginServer server;
    server.id = id;
    server.name = name.isEmpty() ? id : name;
    server.accountKey = account;
    return server;
}

// Takes the row by value and returns it, so builders nest, as in owned(row("s1"), "p"), and the
// caller's row stays unchanged.
PluginServer owned(PluginServer server, const QString& pluginId)
{
    server.pluginId = pluginId;
    return server;
}

PluginServer team(PluginServer server)
{
    server.isTeamServer = true;
    return server;
}

// The name is the id in lower case as passed, while only the display name varies. Lookups by name
// can therefore be tested against either one: entry("a", "Alpha") answers to both "A" and "Alpha".
PluginEntry entry(const QString& id, const QString& displayName = {})
{
    return PluginEntry{.id = id, .name = id, .displayName = displayName.isEmpty() ? id : displayName};
}

EffectivePlugin plugin(const QString& id, bool enabled = true, PluginInstallMode mode = PluginInstallMode::user)
{
    return EffectivePlugin{.pluginId = id, .isEnabled = enabled, .installMode = mode};
}

// Writes a row as id:account, because rows of one server share the id and only the account tells
// them apart.
QStringList accountsOf(const QList<PluginServer>& rows)
{
    QStringList keys;
    for (const PluginServer& r : rows)
        keys.append(r.id + u':' + r.accountKey);
    return keys;
}

} // namespace

TEST(PluginLists, UniqueServersKeepTheDefaultAccountAtTheFirstPlace)
{
    const QList<PluginServer> rows{row("a", {}, "work"), row("b"), row("a", {}, "default"), row("a", {}, "home"),
                                   row("c", {}, "x"), row("c", {}, "y")};
    // Server a first appears with account work at index 0. Its default row at index 2 takes over
    // that place instead of being added later. Server c has no default row, so its first one, x,
    // stays.
    EXPECT_EQ(accountsOf(Plugins::uniqueServers(rows)), (QStringList{"a:default", "b:default", "c:x"}));
    // The default account moves to the front, and work and home keep their input order.
    EXPECT_EQ(accountsOf(Plugins::serverAccounts(rows, "a")), (QStringList{"a:default", "a:work", "a:home"}));
    EXPECT_TRUE(Plugins::uniqueServers({}).isEmpty());
    EXPECT_TRUE(Plugins::serverAccounts(rows, "z").isEmpty());
}

TEST(PluginLists, UserRowHidesTeamRowOfTheSameName)
{
    const QList<PluginServer> rows{row("u", "github"), team(row("t", "GitHub")), team(row("n", "Notion"))};
    // The keys are lower case, so "github" and "GitHub" collide and the user row u wins over the
    // team row t. The map can therefore hold a user row, and a lookup in it does not prove that a
    // team row was found.
    const auto byName = Plugins::teamServersByName(rows);
    EXPECT_EQ(byName.value("github").id, u"u");
    EXPECT_EQ(byName.value("notion").id, u"n");

    // The name leads to u, which is a user row without a plugin id, so the entry does not count as
    // installed.
    const Plugins::Installed github = Plugins::installed(entry("github", "GitHub"), rows, byName, {});
    EXPECT_EQ(github, Plugins::Installed{});
    // The id "x" matches no row, so the display name alone links this entry to the team row.
    const Plugins::Installed notion = Plugins::installed(entry("x", "Notion"), rows, byName, {});
    EXPECT_TRUE(notion.isInstalled);
    EXPECT_EQ(notion.server->id, u"n");
    EXPECT_EQ(Plugins::installed(entry("x"), {}, {}, {}), Plugins::Installed{});
}

TEST(PluginLists, InstalledFollowsTheEffectivePlugin)
{
    const QList<PluginServer> rows{owned(row("s"), "p")};
    const auto byName = Plugins::teamServersByName(rows);
    // A disabled effective plugin overrules the row that names it as owner, and the result is
    // entirely empty.
    EXPECT_EQ(Plugins::installed(entry("p"), rows, byName, {{"p", plugin("p", false)}}), Plugins::Installed{});
    EXPECT_EQ(Plugins::installed(entry("p"), rows, byName, {{"p", plugin("p")}}),
              (Plugins::Installed{true, plugin("p"), rows[0]}));
    // An enabled plugin is installed even without a row, so callers must expect a missing server.
    EXPECT_EQ(Plugins::installed(entry("q"), rows, byName, {{"q", plugin("q")}}),
              (Plugins::Installed{true, plugin("q"), std::nullopt}));
    // With no effective plugin known, the owning row alone is enough, and the plugin part stays
    // empty.
    EXPECT_EQ(Plugins::installed(entry("p"), rows, byName, {}), (Plugins::Installed{true, std::nullopt, rows[0]}));
}

TEST(PluginLists, CatalogEntryByPluginIdThenByName)
{
    const QList<PluginEntry> catalog{entry("a", "Alpha"), entry("b", "Beta")};
    // The plugin id "b" beats the name "Alpha", which would have led to entry a. The next line
    // shows that an unknown id falls through to the name, ignoring case.
    EXPECT_EQ(Plugins::catalogEntry(owned(row("s", "Alpha"), "b"), catalog)->id, u"b");
    EXPECT_EQ(Plugins::catalogEntry(owned(row("s", "BETA"), "zz"), catalog)->id, u"b");
    EXPECT_EQ(Plugins::catalogEntry(row("s", "A"), catalog)->id, u"a");
    EXPECT_FALSE(Plugins::catalogEntry(row("s", "Gamma"), catalog));
    // A row without a catalog entry still gets a line, counting itself as one connector.
    EXPECT_EQ(Plugins::serverContribution(row("s", "Gamma"), catalog), u"1 connector");
}

TEST(PluginLists, ItemsMergeRowsOfOnePlugin)
{
    const QList<PluginEntry> catalog{entry("p", "Plugin"), entry("q"), entry("r")};
    const PluginServer s1 = owned(row("s1"), "p");
    const PluginServer s2 = owned(row("s2"), "p");
    const PluginServer s3 = team(row("s3", "plugin"));
    const PluginServer bare = row("bare");
    const PluginServer nameOnly = row("n", "PLUGIN");
    // Plugin r is passed twice and must yield one item, and the disabled q must yield none.
    const QList<PluginItem> items =
        Plugins::items({bare, s1, s2, nameOnly, s3}, catalog, {plugin("r"), plugin("q", false), plugin("r")});
    // Stops the test here on a wrong size, since the indexing below would otherwise read past the
    // list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], PluginItem(PluginItem::Connector{bare, PluginInstallMode::user}));
    // The merged item stands where its first row, s1, stood. Its connectors are not in input
    // order: s2 precedes s1, and the team row s3, joined through the name "plugin", comes last.
    EXPECT_EQ(items[1], PluginItem(PluginItem::Plugin{catalog[0], PluginInstallMode::user, {s2, s1, s3}}));
    // A user row that only matches by name stays a bare connector.
    EXPECT_EQ(items[2], PluginItem(PluginItem::Connector{nameOnly, PluginInstallMode::user}));
    // Enabled plugins without rows come last; a disabled one never shows.
    EXPECT_EQ(items[3], PluginItem(PluginItem::Plugin{catalog[2], PluginInstallMode::user, {}}));
}

TEST(PluginLists, ItemsTakeModesFromPluginsAndRows)
{
    const QList<PluginEntry> catalog{entry("p"), entry("q")};
    PluginServer required = row("req");
    required.isRequired = true;
    const QList<PluginItem> items =
        Plugins::items({owned(row("a"), "p"), team(row("t", "q")), owned(row("b"), "q"), required},
                       catalog, {plugin("p", true, PluginInstallMode::teamDefault), plugin("gone")});
    // The enabled plugin "gone" has neither a row nor a catalog entry, so it adds no item.
    ASSERT_EQ(items.size(), 3);
    // The mode comes from the effective plugin here, not from the row, which is a plain user row.
    EXPECT_EQ(items[0].installMode(), PluginInstallMode::teamDefault);
    // A team row opens the item as team-required; a user row without a
    // plugin turns it into the user's own.
    EXPECT_EQ(items[1].plugin()->connectors.size(), 2);
    EXPECT_EQ(items[1].installMode(), PluginInstallMode::user);
    EXPECT_EQ(items[2], PluginItem(PluginItem::Connector{required, PluginInstallMode::teamRequired}));

    // A disabled plugin's rows are bare connectors.
    const QList<PluginItem> disabled = Plugins::items({owned(row("a"), "p")}, catalog, {plugin("p", false)});
    ASSERT_EQ(disabled.size(), 1);
    EXPECT_TRUE(disabled[0].connector());
    EXPECT_TRUE(Plugins::items({}, {}, {}).isEmpty());
}

TEST(PluginLists, PrivateSkillsAreOwnAndSortedIgnoringCaseAndAccents)
{
    auto skill = [](const QString& id, const QString& name, const QString& source = QStringLiteral("workflow"),
                    bool published = false) {
        AgentSkill s;
        s.id = id;
        s.name = name;
        s.source = source;
        s.publishedByCurrentUser = published;
        return s;
    };
    // Skill 3 is from a plugin the user did not publish and skill 6 is managed, so both drop out.
    // Skill 5 is from a plugin too, but stays because the user published it.
    const QList<AgentSkill> skills{skill("1", "zeta"), skill("2", "Émile"), skill("3", "theirs", "plugin"),
                                   skill("4", "emile"), skill("5", "Alpha", "plugin", true),
                                   skill("6", "org", "managed")};
    QStringList ids;
    for (const AgentSkill& s : Plugins::privateSkills(skills))
        ids.append(s.id);
    // "Émile" and "emile" compare as equal and keep their input order, 2 before 4. A plain code
    // unit comparison would put "Émile" after "zeta".
    EXPECT_EQ(ids, (QStringList{"5", "2", "4", "1"}));
}

// Setup is needed only when there is at least one field and the second argument is false. An empty
// field list and an absent one give the same answer.
TEST(PluginLists, NeedsSetup)
{
    PluginEntry withFields = entry("p");
    withFields.fields = QList<PluginEntry::Field>{{.key = "k", .label = "k"}};
    EXPECT_TRUE(Plugins::needsSetup(withFields, false));
    EXPECT_FALSE(Plugins::needsSetup(withFields, true));
    PluginEntry emptyFields = entry("p");
    emptyFields.fields = QList<PluginEntry::Field>{};
    EXPECT_FALSE(Plugins::needsSetup(emptyFields, false));
    EXPECT_FALSE(Plugins::needsSetup(entry("p"), false));
}

} // namespace PluginListsTests
