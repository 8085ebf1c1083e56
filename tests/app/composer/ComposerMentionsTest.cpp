/*
 * Checks how mention rows are built, matched and ordered: text is folded to a match form, scored
 * against a query, and used to rank rows that come from agents, routines and connected apps. The
 * result of mentionableAgents feeds mentionRows, while the ranking test works on rows made by
 * hand. The small helpers build fresh values for each call, so the tests share no state. Most list
 * checks compare whole lists of keys, ids or labels, so a wrong order or an extra row fails as
 * surely as a missing one.
 */
#include "app/composer/ComposerLists.h"

#include "core/agents/Agent.h"
#include "core/store/ConnectedApp.h"

#include <gtest/gtest.h>

namespace ComposerMentionsTests {

using namespace pelmar;
using ComposerLists::MentionRow;

namespace {

Agent agent(const QString& id, const QString& name, QStringList members = {})
{
    Agent a;
    a.id = id;
    a.name = name;
    // Must be read before the move on the next line, which may leave members empty.
    a.isGroup = !members.isEmpty();
    a.memberIds = std::move(members);
    return a;
}

ConnectedApp app(const QString& serverId, const QString& name, std::optional<QString> plugin, bool team,
                 const QString& account = "default", const QString& status = "connected")
{
    ConnectedApp a;
    a.serverId = serverId;
    a.name = name;
    a.pluginId = std::move(plugin);
    a.isTeamServer = team;
    a.accountKey = account;
    a.status = status;
    // Differs from serverId on purpose, so a check can tell which of the two ids a row carries.
    a.serverIdentifier = serverId + "-ident";
    return a;
}

QStringList keys(const QList<MentionRow>& rows)
{
    QStringList list;
    for (const MentionRow& row : rows)
        list.append(row.key);
    return list;
}

QStringList labels(const QList<MentionRow>& rows)
{
    QStringList list;
    for (const MentionRow& row : rows)
        list.append(row.label);
    return list;
}

// The key doubles as row id, icon id and mention id, which leaves the label as the only
// independent value.
MentionRow row(const QString& key, const QString& label)
{
    return MentionRow{key, key, ComposerLists::Category::Assistants, label, {}, std::nullopt, "Agent",
                      MentionRow::AgentIcon{key}, MentionRow::MentionInsert{key, label}};
}

} // namespace

TEST(ComposerMentions, FoldMakesTheMatchForm)
{
    // Compatibility forms are taken apart and marks dropped; each run of other characters becomes
    // one space, trimmed at the ends. "¼" opens into 1, a fraction slash and 4, so "x¼" gives "x1
    // 4".
    const QList<std::pair<QString, QString>> cases{
        {"Zoë", "zoe"},
        {"ZOE", "zoe"},
        {"Zoe\u0308", "zoe"},
        {"ﬁle", "file"},
        {"ＡＢＣ", "abc"},
        {"  John--Smith_2 ", "john smith 2"},
        {"a😀b", "a b"},
        {"😀", ""},
        {"\u0301a", "a"},
        {"x¼", "x1 4"},
        {"İstanbul", "istanbul"},
        {"—", ""},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(ComposerLists::fold(text), folded) << text.toStdString();
    EXPECT_EQ(ComposerLists::tokens(u" Ada—Lovelace "), (QStringList{"ada", "lovelace"}));
    EXPECT_TRUE(ComposerLists::tokens(u"—").isEmpty());
}

TEST(ComposerMentions, FuzzyAndMatchScores)
{
    // An empty pattern scores zero, which is still a match; no match is an empty optional.
    EXPECT_EQ(ComposerLists::fuzzyScore(u"john", u""), 0.0);
    EXPECT_FALSE(ComposerLists::fuzzyScore(u"john", u"x"));
    EXPECT_FALSE(ComposerLists::fuzzyScore(u"ab", u"abc"));
    // "jo" at the start and consecutive: 5 + (1 + 3) − 0 − 0.02 × 4.
    EXPECT_DOUBLE_EQ(*ComposerLists::fuzzyScore(u"john", u"jo"), 9 - 0.08);
    // Camel-case start: "S" after "t".
    EXPECT_DOUBLE_EQ(*ComposerLists::fuzzyScore(u"getStarted", u"s"), 5 - 0.3 - 0.2);
    // Spread over more than three times the pattern: no score.
    EXPECT_FALSE(ComposerLists::fuzzyScore(u"a1234567b", u"ab"));
    // Counting both ends, this match spans six characters, exactly three times the pattern, and
    // still scores; the one above spans nine.
    EXPECT_TRUE(ComposerLists::fuzzyScore(u"a1234b", u"ab"));

    EXPECT_GT(*ComposerLists::matchScore(u"John", {}, u"jo"), *ComposerLists::matchScore(u"Bojo", {}, u"jo"));
    EXPECT_EQ(ComposerLists::matchScore(u"Zoë", {}, u"zoe"), ComposerLists::matchScore(u"ZOE", {}, u"zoe"));
    // Each query word has to match: "ada" does, "x" does not, so the whole query fails.
    EXPECT_FALSE(ComposerLists::matchScore(u"Ada Lovelace", {}, u"ada x"));
    EXPECT_TRUE(ComposerLists::matchScore(u"Theme: Dark", {"night"}, u"night"));
    EXPECT_EQ(ComposerLists::matchScore(u"anything", {}, u"—"), 0.0);
}

TEST(ComposerMentions, MentionableAgentsAndRows)
{
    const QList<Agent> roster{agent("a", "Ada"), agent("b", "Bob"), agent("g", "Team", {"a", "b"}),
                              agent("h", "Others", {"b", "z"}), agent("c", "Cy")};
    const auto ids = [](const QList<Agent>& agents) {
        QStringList list;
        for (const Agent& a : agents)
            list.append(a.id);
        return list;
    };
    EXPECT_EQ(ids(ComposerLists::mentionableAgents(&roster[2], roster)), (QStringList{"a", "b"}));
    // Member "z" is not in the roster and is skipped.
    EXPECT_EQ(ids(ComposerLists::mentionableAgents(&roster[3], roster)), (QStringList{"b"}));
    // Ada is left out of her own list; group g, which has her as a member, is in it.
    EXPECT_EQ(ids(ComposerLists::mentionableAgents(&roster[0], roster)), (QStringList{"b", "g", "c"}));
    EXPECT_TRUE(ComposerLists::mentionableAgents(nullptr, roster).isEmpty());

    const QList<ComposerMenus::Skill> routines{{"r1", "Daily digest", "Every day at 9", {}, "clock", {}}};
    const QList<ConnectedApp> apps{app("s1", "Linear", "linear", false)};
    const QList<MentionRow> group = ComposerLists::mentionRows(
        ComposerLists::mentionableAgents(&roster[2], roster), true, routines, apps);
    EXPECT_EQ(keys(group), (QStringList{"assistants:__everyone__", "assistants:a", "assistants:b", "automations:r1",
                                        "tools:mcp:s1-ident"}));
    EXPECT_EQ(group[0].insert, (MentionRow::Insert{MentionRow::MentionInsert{"__everyone__", "everyone"}}));
    EXPECT_EQ(group[3].subtitle, "Every day at 9");
    EXPECT_EQ(group[3].tag, "Routine");
    EXPECT_EQ(group[3].insert, (MentionRow::Insert{MentionRow::WorkflowInsert{"r1", "Daily digest", "clock", {}}}));
    // The row id is built from serverIdentifier, while the insert below uses serverId:
    // "mcp:s1-ident" against "mcp:s1".
    EXPECT_EQ(group[4].id, "mcp:s1-ident");
    EXPECT_EQ(group[4].subtitle, "connected");
    EXPECT_EQ(group[4].tag, "Plugin");
    EXPECT_EQ(group[4].insert, (MentionRow::Insert{MentionRow::WorkflowInsert{"mcp:s1", "Linear", {}, {}}}));

    // One member in the roster: no everyone row.
    EXPECT_EQ(keys(ComposerLists::mentionRows(ComposerLists::mentionableAgents(&roster[3], roster), true, {}, {})),
              (QStringList{"assistants:b"}));
    const QList<MentionRow> single = ComposerLists::mentionRows(ComposerLists::mentionableAgents(&roster[0], roster),
                                                                false, {}, {});
    EXPECT_EQ(single[1].subtitle, "2 agents");
    EXPECT_EQ(single[1].tag, "Group");
    EXPECT_EQ(single[1].icon, MentionRow::Icon{MentionRow::GroupIcon{}});
}

TEST(ComposerMentions, UniqueAppsLabelsAndStatus)
{
    // Apps compete per plugin and account. The user's own server beats a team one even when listed
    // later, the first of two team servers stays, and another account counts separately. An app
    // without a plugin id or disabled by policy is dropped.
    const QList<ConnectedApp> apps{
        app("team1", "Notion", "notion", true),
        app("own1", "Notion", "notion", false),
        app("team2", "Jira", "jira", true),
        app("team3", "Jira", "jira", true),
        app("bare", "Bare", std::nullopt, true),
        app("off", "Off", "off", false, "default", "disabledByTeamAdminPolicy"),
        app("own2", "Notion", "notion", false, "work"),
    };
    QStringList servers;
    for (const ConnectedApp& a : ComposerLists::uniqueApps(apps))
        servers.append(a.serverId);
    EXPECT_EQ(servers, (QStringList{"own1", "team2", "own2"}));

    EXPECT_EQ(ComposerLists::appLabel("Gmail", std::nullopt), "Gmail");
    EXPECT_EQ(ComposerLists::appLabel("Gmail", QString("default")), "Gmail");
    // Brackets, braces, quotes and tabs never reach the label, and the spaces left over collapse;
    // the account part is cut at 64 characters.
    EXPECT_EQ(ComposerLists::appLabel("Gmail", QString("work [x]")), "Gmail (work x)");
    EXPECT_EQ(ComposerLists::appLabel("Gmail", QString(" a\t\"b\" {c} ")), "Gmail (a b c)");
    EXPECT_EQ(ComposerLists::appLabel("G", QString(70, u'k')), "G (" + QString(64, u'k') + ")");

    // The same object is changed step by step, so earlier values stay set: at the end the url is
    // still there and the account name wins over it.
    ConnectedApp a = app("s", "S", {}, false, "default", "initializing");
    EXPECT_EQ(ComposerLists::appStatusWord(a), "connecting");
    a.status = "needsAuth";
    EXPECT_EQ(ComposerLists::appStatusWord(a), "needs auth");
    a.status = "";
    EXPECT_EQ(ComposerLists::appStatusWord(a), "");
    a.url = "https://mcp.example";
    EXPECT_EQ(ComposerLists::appStatusWord(a), "https://mcp.example");
    a.accountKey = "work";
    EXPECT_EQ(ComposerLists::appStatusWord(a), "work");
}

TEST(ComposerMentions, RankingRecentsAndEmptyText)
{
    const QList<MentionRow> rows{row("k:bojo", "Bojo"), row("k:john", "John"), row("k:zoe1", "Zoë"),
                                 row("k:zoe2", "ZOE"), row("k:bojo", "Bojo again")};
    EXPECT_EQ(labels(ComposerLists::rankMentions(rows, u"jo", {})), (QStringList{"John", "Bojo"}));
    // A blank query lists the rows in their given order, recents or not, and a repeated key keeps
    // its first row.
    EXPECT_EQ(labels(ComposerLists::rankMentions(rows, u"   ", {"k:john"})),
              (QStringList{"Bojo", "John", "Zoë", "ZOE"}));
    // Unlike blanks, a query of punctuation alone lists nothing, although matchScore gives it
    // zero.
    EXPECT_TRUE(ComposerLists::rankMentions(rows, u"—", {}).isEmpty());
    EXPECT_EQ(labels(ComposerLists::rankMentions(rows, u"zoe", {})), (QStringList{"Zoë", "ZOE"}));
    // Both rows score the same, so the more recent key goes first; the unknown "x" has no effect.
    EXPECT_EQ(labels(ComposerLists::rankMentions(rows, u"zoe", {"x", "k:zoe2", "k:zoe1"})), (QStringList{"ZOE", "Zoë"}));

    EXPECT_EQ(ComposerLists::addRecent("b", {"a", "b"}), (QStringList{"b", "a"}));
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(QString::number(i));
    // The list is capped at 20: "new" goes in front and "19" falls off the end.
    const QStringList next = ComposerLists::addRecent("new", twenty);
    EXPECT_EQ(next.size(), 20);
    EXPECT_EQ(next.first(), "new");
    EXPECT_EQ(next.last(), "18");

    EXPECT_EQ(ComposerLists::mentionEmptyText(u" ann "), "No matches for “ann”");
    EXPECT_EQ(ComposerLists::mentionEmptyText(u""), "Nothing to mention yet");
}

} // namespace ComposerMentionsTests
