/*
 * Checks how a query is scored against text, how the scores order entries and servers, and how
 * catalog entries are grouped, shortened and filtered. The scorer matches query letters in order
 * and rewards word starts and runs, and the expected values are written as sums so that the
 * rewards and costs stay visible. The other tests mostly compare lists of ids, since order is what
 * they pin. Filters take a kind and an ownership, and both must accept a value for it to pass.
 */
#include "core/plugins/AgentSkill.h"
#include "core/plugins/PluginFilter.h"
#include "core/plugins/PluginItem.h"
#include "core/plugins/PluginSearch.h"

#include <gtest/gtest.h>

namespace PluginSearchTests {

using namespace pelmar;

namespace {

// Takes a category, which decides the section of an entry that is not grouped by marketplace or
// publisher.
PluginEntry entry(const QString& id, const QString& displayName, const QString& category = {})
{
    return PluginEntry{.id = id, .name = id, .displayName = displayName, .category = category};
}

// Puts a copy of the entry in a marketplace. Leaving the ownership out is a case of its own,
// distinct from "team".
PluginEntry listed(PluginEntry e, const QString& market, const QString& marketTitle,
                   std::optional<QString> ownership = std::nullopt)
{
    e.marketplace = PluginEntry::Marketplace{market, marketTitle, ownership};
    return e;
}

QStringList idsOf(const QList<PluginEntry>& entries)
{
    QStringList ids;
    for (const PluginEntry& e : entries)
        ids.append(e.id);
    return ids;
}

} // namespace

TEST(PluginSearch, MatchScore)
{
    // No match becomes -1000, so a failed match shows up as a wrong number instead of reading an
    // empty optional.
    auto score = [](QStringView text, QStringView query) { return Plugins::matchScore(text, query).value_or(-1000); };
    // G starts the text and H follows a lower case t, so both earn 5. The length of 6 costs 0.02
    // per unit: 10 - 0.12 = 9.88.
    EXPECT_DOUBLE_EQ(score(u"GitHub", u"gh"), 9.88);
    // An empty query is a match with score 0, which differs from no match.
    EXPECT_EQ(Plugins::matchScore(u"anything", u""), 0.0);
    // Letters found 13 apart spread too far for two letters.
    EXPECT_FALSE(Plugins::matchScore(u"a123456789012b", u"ab"));
    EXPECT_TRUE(Plugins::matchScore(u"a1234b", u"ab"));
    // Letters must appear in query order, and in the next line the second h finds no letter of its
    // own.
    EXPECT_FALSE(Plugins::matchScore(u"github", u"hg"));
    EXPECT_FALSE(Plugins::matchScore(u"gh", u"ghh"));
    // Boundaries after separators and at a lower-to-upper step; runs count.
    EXPECT_DOUBLE_EQ(score(u"go-drive", u"gd"), 5 + 5 - 0.02 * 8);
    // The first match is at index 2, which costs 0.1 per unit skipped. The separators between the
    // later letters cost nothing extra.
    EXPECT_DOUBLE_EQ(score(u"a/b c_d.e", u"bcde"), 5 + 5 + 5 + 5 - 0.1 * 2 - 0.02 * 9);
    // A letter right after the previous match earns 4, a little less than a word start.
    EXPECT_DOUBLE_EQ(score(u"Slack", u"sla"), 5 + 4 + 4 - 0.02 * 5);
    // A letter that neither starts a word nor continues a run earns only 1.
    EXPECT_DOUBLE_EQ(score(u"xyz", u"z"), 1 - 0.1 * 2 - 0.02 * 3);
    // The first g is the one used, and d lies 7 further on, which is too far. The second g is
    // closer but is not tried.
    EXPECT_FALSE(Plugins::matchScore(u"google drive", u"gd"));
    // Lowering that lengthens a text: positions past the original are no
    // boundary, and nothing reads out of range.
    EXPECT_TRUE(Plugins::matchScore(u"İİİ", u"i"));
    EXPECT_DOUBLE_EQ(score(u"ÉCOLE", u"éc"), 5 + 4 - 0.02 * 5);
    // The emoji takes two UTF-16 units, so G is at index 2 and the length is 8. It is not a
    // separator, so G earns 1, while H still earns 5 from the step in case.
    EXPECT_DOUBLE_EQ(score(u"😀GitHub", u"gh"), 1 + 5 - 0.1 * 2 - 0.02 * 8);
}

TEST(PluginSearch, SearchEntriesRanksThenOrdersByName)
{
    PluginEntry described = entry("d", "Zed", "Tools");
    described.description = QStringLiteral("Reads GitHub issues");
    const QList<PluginEntry> entries{entry("b", "beta"), described, entry("g", "GitHub"), entry("a", "Alpha"),
                                     entry("a2", "alpha")};
    // The query is trimmed and case is ignored. Entry d matches only through its description and
    // ranks below the title match.
    EXPECT_EQ(idsOf(Plugins::searchEntries(entries, "  GH\n")), (QStringList{"g", "d"}));
    // A blank query keeps every entry and sorts by display name. "Alpha" and "alpha" tie and stay
    // in input order.
    EXPECT_EQ(idsOf(Plugins::searchEntries(entries, " \n ")), (QStringList{"a", "a2", "b", "g", "d"}));
    EXPECT_TRUE(Plugins::searchEntries(entries, "qqq").isEmpty());
}

TEST(PluginSearch, SearchServersScoresNameUrlCommandAndIdentifier)
{
    auto server = [](const QString& id, const QString& name) {
        PluginServer s;
        s.id = id;
        s.name = name;
        s.serverIdentifier = id;
        return s;
    };
    PluginServer byUrl = server("u", "Remote");
    byUrl.url = QStringLiteral("https://linear.app/mcp");
    const QList<PluginServer> rows{server("z", "zeta"), byUrl, server("l", "Linear"), server("l2", "linear")};
    QStringList ids;
    for (const PluginServer& s : Plugins::searchServers(rows, "linear"))
        ids.append(s.id);
    // Both names score the same, and the tie puts "linear" before "Linear", against the input
    // order. The row u has the word only in its url, after the scheme, and comes last.
    EXPECT_EQ(ids, (QStringList{"l2", "l", "u"}));
    // A blank query returns the rows in their given order, unlike searchEntries, which sorts.
    EXPECT_EQ(Plugins::searchServers(rows, "  "), rows);
}

TEST(PluginSearch, SectionsPutFeaturedFirstAndPublishersLast)
{
    // This entry has a marketplace and a publisher owned by the user, so it goes under the
    // publisher's title and not under "Aardvark".
    PluginEntry mine = listed(entry("m", "Mine"), "mkt", "Aardvark");
    mine.publisher = PluginEntry::Publisher{"me", "AAA Me", true};
    // Without a marketplace the user's own entry stays in its category.
    PluginEntry ownNoMarket = entry("o", "Own", "Zeta");
    ownNoMarket.publisher = PluginEntry::Publisher{"me", "Me", true};
    const QList<PluginEntry> entries{entry("1", "One", "Zeta"), mine, entry("2", "Two", "Featured"),
                                     entry("3", "Three", "alpha"), ownNoMarket,
                                     listed(entry("4", "Four"), "team", "Team picks", QStringLiteral("team"))};
    QStringList titles;
    for (const Plugins::Section& s : Plugins::sections(entries))
        titles.append(s.title + u'=' + idsOf(s.items).join(u','));
    // Titles between the first and last groups sort ignoring case, so "alpha" precedes "Team
    // picks". "AAA Me" would sort first by title but is a publisher section, so it closes the
    // list.
    EXPECT_EQ(titles, (QStringList{"Featured=2", "alpha=3", "Team picks=4", "Zeta=1,o", "AAA Me=m"}));
}

TEST(PluginSearch, Visible)
{
    const QList<int> five{1, 2, 3, 4, 5};
    const QList<int> six{1, 2, 3, 4, 5, 6};
    // One item over the limit is still shown in full, so a cut never hides just a single item.
    // With six items the list is cut to 4 and 2 are reported as hidden.
    EXPECT_EQ(Plugins::visible(five, false, 4), std::make_pair(five, qsizetype(0)));
    EXPECT_EQ(Plugins::visible(six, false, 4), std::make_pair(QList<int>{1, 2, 3, 4}, qsizetype(2)));
    EXPECT_EQ(Plugins::visible(six, true, 4), std::make_pair(six, qsizetype(0)));
}

TEST(PluginSearch, CompactKeyAndPrecedes)
{
    // Keeps ASCII letters and digits in lower case and removes the rest. In the next line é is
    // dropped, not turned into e.
    EXPECT_EQ(Plugins::compactKey("Google Drive (Work) #2"), u"googledrivework2");
    EXPECT_EQ(Plugins::compactKey("Café"), u"caf");
    // A text with a double hyphen comes back unchanged, with its capitals.
    EXPECT_EQ(Plugins::compactKey("GitHub--Work"), u"GitHub--Work");
    // Case is ignored; by code units "Zeta" would come first. Equal texts must give false, as a
    // sort comparator requires.
    EXPECT_TRUE(Plugins::precedes(u"alpha", u"Zeta"));
    EXPECT_FALSE(Plugins::precedes(u"a", u"a"));
}

TEST(PluginFilter, RawValuesAndTitles)
{
    EXPECT_EQ(PluginFilter::kindFromRaw(u"Skills"), std::nullopt);
    EXPECT_EQ(PluginFilter::kindFromRaw(u"skills"), PluginFilter::Kind::skills);
    // The trailing underscore is there because public is a C++ keyword. The raw value and the
    // title do without it.
    EXPECT_EQ(PluginFilter::ownershipFromRaw(u"public"), PluginFilter::Ownership::public_);
    EXPECT_EQ(PluginFilter::title(PluginFilter::Kind::all), u"All types");
    EXPECT_EQ(PluginFilter::title(PluginFilter::Ownership::public_), u"Public");
    EXPECT_TRUE(PluginFilter{}.isDefault());
}

TEST(PluginFilter, EntriesItemsAndSkills)
{
    using enum PluginFilter::Kind;
    using Own = PluginFilter::Ownership;
    // The two entries differ in absent against empty: noList counts as one connector, while
    // emptyList offers no connector and one skill.
    PluginEntry noList = entry("a", "A");
    PluginEntry emptyList = entry("b", "B");
    emptyList.connectors = QList<PluginEntry::Connector>{};
    emptyList.skills = QList<PluginEntry::Skill>{{"s", "", std::nullopt}};
    EXPECT_TRUE(PluginFilter::matchesEntry(noList, {connectors, Own::all}));
    EXPECT_FALSE(PluginFilter::matchesEntry(emptyList, {connectors, Own::all}));
    EXPECT_FALSE(PluginFilter::matchesEntry(noList, {skills, Own::all}));
    EXPECT_TRUE(PluginFilter::matchesEntry(emptyList, {skills, Own::all}));
    // An entry outside a marketplace is public. Once it is in one, even with no ownership stated,
    // it no longer is.
    EXPECT_TRUE(PluginFilter::matchesEntry(noList, {all, Own::public_}));
    EXPECT_FALSE(PluginFilter::matchesEntry(listed(noList, "m", "M"), {all, Own::public_}));

    PluginServer server;
    server.id = "s";
    const PluginItem own = PluginItem::Connector{server, PluginInstallMode::user};
    const PluginItem required = PluginItem::Connector{server, PluginInstallMode::teamRequired};
    // A bare connector is neither public nor a skill, whatever its install mode.
    for (const PluginItem& item : {own, required}) {
        EXPECT_FALSE(PluginFilter::matchesItem(item, {all, Own::public_}));
        EXPECT_FALSE(PluginFilter::matchesItem(item, {skills, Own::all}));
    }
    EXPECT_TRUE(PluginFilter::matchesItem(required, {all, Own::team}));
    EXPECT_FALSE(PluginFilter::matchesItem(own, {all, Own::team}));

    // A plugin counts as team through its install mode or through a marketplace owned by the team;
    // either is enough.
    const PluginItem userPlugin = PluginItem::Plugin{noList, PluginInstallMode::user, {}};
    const PluginItem userTeamMarket =
        PluginItem::Plugin{listed(noList, "t", "T", QStringLiteral("team")), PluginInstallMode::user, {}};
    const PluginItem teamPlugin = PluginItem::Plugin{noList, PluginInstallMode::teamDefault, {}};
    EXPECT_FALSE(PluginFilter::matchesItem(userPlugin, {all, Own::team}));
    EXPECT_TRUE(PluginFilter::matchesItem(userTeamMarket, {all, Own::team}));
    EXPECT_TRUE(PluginFilter::matchesItem(teamPlugin, {all, Own::team}));

    // Ownership follows the source: "plugin" counts as team, while a local workflow skill is
    // neither team nor public.
    AgentSkill shared;
    shared.source = "plugin";
    AgentSkill local;
    local.source = "workflow";
    EXPECT_FALSE(PluginFilter::matchesSkill(local, {connectors, Own::all}));
    EXPECT_TRUE(PluginFilter::matchesSkill(shared, {skills, Own::team}));
    EXPECT_FALSE(PluginFilter::matchesSkill(local, {all, Own::team}));
    EXPECT_FALSE(PluginFilter::matchesSkill(local, {all, Own::public_}));
}

TEST(PluginSearch, ItemMatchesQuery)
{
    PluginServer server;
    server.id = "s";
    const PluginItem bare = PluginItem::Connector{server, PluginInstallMode::user};
    const PluginItem withRows = PluginItem::Plugin{entry("p", "Plugin"), PluginInstallMode::user, {server}};
    const PluginItem noRows = PluginItem::Plugin{entry("notion-x", "Notion"), PluginInstallMode::user, {}};
    // A bare connector, or a plugin that has connectors, passes whatever the query is. The text is
    // compared only for a plugin without connectors.
    EXPECT_TRUE(Plugins::itemMatchesQuery(bare, "zzz"));
    EXPECT_TRUE(Plugins::itemMatchesQuery(withRows, "zzz"));
    EXPECT_TRUE(Plugins::itemMatchesQuery(noRows, ""));
    // Case is ignored, and the letters may come from the display name or, as with "n-x", from the
    // id or name.
    EXPECT_TRUE(Plugins::itemMatchesQuery(noRows, "OTI"));
    EXPECT_TRUE(Plugins::itemMatchesQuery(noRows, "n-x"));
    EXPECT_FALSE(Plugins::itemMatchesQuery(noRows, "zzz"));
}

} // namespace PluginSearchTests
