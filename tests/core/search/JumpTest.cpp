/*
 * Pins the palette's behaviour to small cases with results worked out by hand, from folding and
 * scoring up to the composed list of rows. Query and row texts are folded first, scores are
 * computed on the folded letters, and the rows are then joined in a fixed order that depends on
 * the tab and on whether server hits are stale. The remaining tests cover the parts around that
 * list: commands offered by state, tab stepping, highlighting and links gathered from entries.
 * Most expectations compare ids or exact strings, so a change of wording or order shows up here.
 */
#include "core/search/Jump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace JumpTests {

using namespace pelmar;

namespace {

Agent agent(const QString& id, const QString& name, bool group = false)
{
    Agent a;
    a.id = id;
    a.name = name;
    a.isGroup = group;
    return a;
}

QStringList ids(const QList<Jump::Row>& rows)
{
    QStringList result;
    for (const Jump::Row& row : rows)
        result.append(row.id());
    return result;
}

QList<TextFold::Letter> letters(const char* text)
{
    return Jump::fold(QString::fromUtf8(text)).letters;
}

} // namespace

TEST(JumpMatching, FoldTokensAndScores)
{
    const Jump::FoldedText folded = Jump::fold(u"Café-Menu 2!");
    EXPECT_EQ(folded.text(), "cafe menu 2");
    // Origins count characters of the source, not folded letters: the hyphen is character 4 and
    // the space character 9, so both separators hold -1 and "m" resumes at 5.
    EXPECT_EQ(folded.origins, (QList<qsizetype>{0, 1, 2, 3, -1, 5, 6, 7, 8, -1, 10}));
    EXPECT_EQ(Jump::tokens(u" Ré-sumé: note_2 "), (QStringList{"re", "sume", "note", "2"}));
    EXPECT_TRUE(Jump::tokens(u" ?! ").isEmpty());
    EXPECT_EQ(Jump::fold(u"ﬁne").text(), "fine");

    const auto wor = Jump::matchScore(letters("hello world"), letters("wor"));
    ASSERT_TRUE(wor);
    // The letters earn 5 + 4 + 4, less 0.6 for starting at index 6 and 0.22 for the length of 11.
    EXPECT_NEAR(*wor, 12.18, 1e-9);
    EXPECT_FALSE(Jump::matchScore(letters("hello world"), letters("hw")));
    const auto settings = Jump::score("Settings: General", {}, {"set", "gen"}, "set gen");
    ASSERT_TRUE(settings);
    // "set" gives 13 - 0.32 = 12.68. "gen" takes its g from the end of "settings" and gives 6 -
    // 0.6 - 0.32 = 5.08. The joined query adds 30 - 0.32 = 29.68.
    EXPECT_NEAR(*settings, 47.44, 1e-9);
}

TEST(JumpRows, ComposesRankedListAndServerHits)
{
    Jump::Sources sources;
    sources.agents = {agent("a1", "Café Bot"), agent("g1", "Team", true)};
    sources.hidden = {agent("h1", "Cafe Hidden")};
    sources.commands = Jump::commands({});
    sources.messages = {MessageHit{"a1", "m1", false, "lunch at the cafe", 1},
                        MessageHit{"a1", "m2", false, "nothing local", 2}};
    sources.messagesStale = true;

    // Without a query: agents then commands; no messages, no hidden agents.
    QList<Jump::Row> rows = Jump::rows(sources, SearchTab::All, " - ");
    // The query " - " folds to no tokens, so it is treated as empty.
    EXPECT_EQ(rows.first().id(), "agent:a1");
    EXPECT_EQ(rows.size(), 2 + sources.commands.size());
    EXPECT_TRUE(Jump::rows(sources, SearchTab::Messages, "").isEmpty());

    // A stale hit stays only when it matches locally; hidden agents come last.
    rows = Jump::rows(sources, SearchTab::All, "cafe");
    // The agent leads because its name also earns the whole-query bonus. The second message has no
    // "f", so while stale it drops out.
    EXPECT_EQ(ids(rows), (QStringList{"agent:a1", "message:a1:m1", "agent:h1"}));
    EXPECT_TRUE(std::get<Jump::AgentRow>(rows.last().value).hidden);

    // Fresh hits follow the ranked rows unscored, each once.
    sources.messagesStale = false;
    rows = Jump::rows(sources, SearchTab::Messages, "cafe");
    // The second message still does not match, but being fresh it is appended; the first is not
    // repeated.
    EXPECT_EQ(ids(rows), (QStringList{"message:a1:m1", "message:a1:m2"}));
    // The only group does not match, and fresh messages must not leak into this tab.
    EXPECT_EQ(ids(Jump::rows(sources, SearchTab::Groups, "cafe")), QStringList{});
}

TEST(JumpCommands, OfferedByState)
{
    QStringList commandIds;
    for (const Jump::Command& c : Jump::commands({.theme = "dark"})) {
        commandIds.append(c.id);
        EXPECT_EQ(c.isActive, c.id == "theme:dark");
    }
    EXPECT_EQ(commandIds,
              (QStringList{"settings:general", "overlay:plugins", "theme:system", "theme:light", "theme:dark"}));

    Agent room = agent("g", "Room", true);
    // A shared room loses the members command but keeps its settings.
    room.isSharedRoom = true;
    commandIds.clear();
    for (const Jump::Command& c : Jump::commands({.currentChat = room, .hasChannels = true}))
        commandIds.append(c.id);
    EXPECT_FALSE(commandIds.contains("info:members"));
    EXPECT_TRUE(commandIds.contains("info:channels"));
    EXPECT_TRUE(commandIds.contains("info:settings"));
}

TEST(JumpWording, TabsSettledAndHighlight)
{
    const QList<SearchTab> narrow = Jump::tabs(false);
    // Stepping wraps at both ends of the list. Messages has no place in the narrow list, so a step
    // from it leaves it unchanged.
    EXPECT_EQ(Jump::stepTab(SearchTab::Actions, 1, narrow), SearchTab::All);
    EXPECT_EQ(Jump::stepTab(SearchTab::All, -1, narrow), SearchTab::Actions);
    EXPECT_EQ(Jump::stepTab(SearchTab::Messages, 1, narrow), SearchTab::Messages);

    using S = Jump::Status;
    // The third status may still be loading without holding up the All tab.
    EXPECT_EQ(Jump::settled(SearchTab::All, true, false, S::Empty, S::Empty, S::Loading), Jump::Settled::Settled);
    // A source still loading keeps the tab pending even though another has already failed.
    EXPECT_EQ(Jump::settled(SearchTab::All, true, true, S::Loading, S::Failed, S::Ready), Jump::Settled::Pending);
    EXPECT_EQ(Jump::settled(SearchTab::Routines, true, false, S::Ready, S::Ready, S::Failed),
              Jump::Settled::Unavailable);
    EXPECT_EQ(Jump::emptyText(SearchTab::Links, true).title, "Search unavailable");

    // Runs carry the source text with its accents and case, and neighbouring matched letters merge
    // into one run.
    EXPECT_EQ(Jump::highlight("Café", "cafe"), (QList<Jump::Run>{{"Café", true}}));
    EXPECT_EQ(Jump::highlight("a cat, a CAT", "cat"),
              (QList<Jump::Run>{{"a ", false}, {"cat", true}, {", a ", false}, {"CAT", true}}));
    // The letters are too far apart to match, so the text comes back as one plain run.
    EXPECT_EQ(Jump::highlight("hello world", "hw"), (QList<Jump::Run>{{"hello world", false}}));
    // Rows are counted from zero and shortcuts from one, so index 8 is the last with a number.
    EXPECT_EQ(Jump::shortcutNumber(8), 9);
    EXPECT_FALSE(Jump::shortcutNumber(9));
}

TEST(JumpLinks, NormalisedAndOnce)
{
    const auto msg = [](const QString& id, const QString& text) {
        return Entry(id, "message", JSON::object({{QStringLiteral("content"), text}}));
    };
    const QList<Entry> entries{
        msg("1", "HTTPS://Example.com"),
        msg("2", "https://example.com/"),
        msg("3", "![pic](https://img.org/p.png) and [doc]( https://doc.org/a \"Title\" )"),
        msg("4", "see https://inline.org here"),
        msg("5", "ftp://files.org"),
        msg("6", "https://start.org/go on"),
    };
    // The first two entries normalise to the same link and appear once. The image, the link inside
    // a sentence and the ftp address are left out. A text that starts with a link is taken whole,
    // its space encoded.
    EXPECT_EQ(Jump::links(entries), (QStringList{"https://example.com/", "https://doc.org/a",
                                                 "https://start.org/go%20on"}));
    // A space can be encoded in a path but not in a host, so this gives no link.
    EXPECT_FALSE(Jump::normalizeLink("https://exa mple.com/x"));
    // The display form drops the scheme and the query, and also a path that is only a slash.
    EXPECT_EQ(Jump::linkDisplay("https://host.org/a/b?q=1"), "host.org/a/b");
    EXPECT_EQ(Jump::linkDisplay("https://host.org/"), "host.org");
}

} // namespace JumpTests
