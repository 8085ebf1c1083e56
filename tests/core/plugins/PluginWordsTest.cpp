/*
 * Pins the exact wording that plugin pages and notices show, along with the fallbacks used for
 * unknown, blank or absent input. The functions under test are called with literals and their
 * return values compared, so the tests share no state and can run in any order. Changing a
 * sentence in the code means changing it here as well. The last test covers a different matter:
 * how app names are reduced to keys, looked up in a set and read from JSON.
 */
#include "core/agents/PlainWords.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/plugins/PluginEntry.h"
#include "core/plugins/PluginNotices.h"
#include "core/plugins/PluginTool.h"
#include "core/plugins/PluginWords.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace PluginWordsTests {

using namespace pelmar;
using Plugins::Notice;

namespace {

// Builds a tool with only the members these tests vary. An absent title lets the name be turned
// into one, while a title that is present but empty is a different case.
PluginTool tool(const QString& name, std::optional<QString> title = std::nullopt, bool disabled = false)
{
    return PluginTool{name, std::move(title), {}, disabled};
}

} // namespace

TEST(PluginWords, StatusesLabelsAndTones)
{
    EXPECT_EQ(Plugins::statusText("needsAuth"), u"Needs auth");
    EXPECT_EQ(Plugins::statusText("initializing"), u"Starting");
    EXPECT_EQ(Plugins::statusText("Connected"), u"Connected");
    // Matching is by exact case: "needsAuth" is translated, while "NeedsAuth" is unknown and comes
    // back unchanged. The tone of "Connected" below follows the same rule and falls to tertiary.
    EXPECT_EQ(Plugins::statusText("NeedsAuth"), u"NeedsAuth");
    EXPECT_EQ(Plugins::statusText(""), u"");
    EXPECT_EQ(Plugins::tone("connected"), Plugins::Tone::success);
    EXPECT_EQ(Plugins::tone("Connected"), Plugins::Tone::tertiary);
    EXPECT_EQ(Plugins::tone("error"), Plugins::Tone::danger);
    EXPECT_EQ(Plugins::transportLabel("stdio"), u"Command");
    EXPECT_EQ(Plugins::transportLabel("sse"), u"SSE");
    EXPECT_EQ(Plugins::transportLabel("ws"), u"ws");
    EXPECT_EQ(Plugins::buttonTitle(Plugins::SignInState::none), Plugins::connectWord());
    EXPECT_EQ(Plugins::connectWord(), u"Connect");
    EXPECT_EQ(Plugins::buttonTitle(Plugins::SignInState::timedOut), u"Retry");
    // The port and path are dropped; text without a host gives no value rather than an empty
    // string.
    EXPECT_EQ(Plugins::urlHost(QStringLiteral("https://mcp.example.com:8443/x")), QStringLiteral("mcp.example.com"));
    EXPECT_EQ(Plugins::urlHost(QStringLiteral("not a url")), std::nullopt);
    EXPECT_EQ(Plugins::urlHost(std::nullopt), std::nullopt);
    EXPECT_EQ(Plugins::orDash(QString()), QString::fromUtf8("—"));
    // A plugin the user added gets no badge at all, so callers must handle the absent value.
    EXPECT_EQ(Plugins::teamBadge(PluginInstallMode::user), std::nullopt);
    EXPECT_EQ(Plugins::teamBadge(PluginInstallMode::teamDefault), QStringLiteral("Added by your team"));
}

TEST(PluginWords, AccountLabel)
{
    // Brackets are removed, the ends trimmed and the inner run of spaces folded to one.
    EXPECT_EQ(Plugins::accountLabel("  (work)  stuff "), u"work stuff");
    EXPECT_EQ(Plugins::accountLabel("default"), u"Default");
    EXPECT_EQ(Plugins::accountLabel("Default"), u"Default");
    // A label made up only of stripped characters ends up empty, with no fallback text.
    EXPECT_EQ(Plugins::accountLabel(R"("'`\[]{}()<>)"), u"");
    // The limit is 64 UTF-16 units, so 70 letters lose their last six.
    EXPECT_EQ(Plugins::accountLabel(QString(70, u'k')), QString(64, u'k'));
    // A cut through a surrogate pair leaves no half character behind.
    const QString emoji = QString(63, u'a') + QString::fromUtf8("😀");
    EXPECT_EQ(Plugins::accountLabel(emoji), QString(63, u'a') + QChar(QChar::ReplacementCharacter));
}

TEST(PluginWords, ToolTitles)
{
    // Both names share "gmail.", which is dropped before the rest is made readable: "send_email"
    // becomes "Send email".
    const auto gmail = Plugins::toolTitles({tool("gmail.send_email"), tool("gmail.read")});
    EXPECT_EQ(gmail.value("gmail.send_email"), u"Send email");
    EXPECT_EQ(gmail.value("gmail.read"), u"Read");
    // A lone tool has no other name to share a prefix with, so its whole name is used.
    EXPECT_EQ(Plugins::toolTitles({tool("list_items")}).value("list_items"), u"List items");
    // The shared part "search" holds no separator, so nothing is cut; otherwise the second title
    // would shrink to "All".
    EXPECT_EQ(Plugins::toolTitles({tool("search"), tool("searchAll")}).value("searchAll"), u"SearchAll");
    // One name is the whole shared part of the other: back to its separator.
    const auto nested = Plugins::toolTitles({tool("a_b"), tool("a_bc")});
    EXPECT_EQ(nested.value("a_b"), u"B");
    // A title that is present wins even when empty; the name "x" is not used in its place.
    EXPECT_EQ(Plugins::toolTitles({tool("x", QString())}).value("x"), u"");
    // Separators alone leave no words, so the raw name is shown instead of an empty title.
    EXPECT_EQ(Plugins::toolTitles({tool("-_.")}).value("-_."), u"-_.");
    // Upper-casing the first letter can lengthen the text: "ß" becomes "SS".
    EXPECT_EQ(Plugins::toolTitles({tool("ßig")}).value("ßig"), u"SSig");
    EXPECT_TRUE(Plugins::toolTitles({}).isEmpty());
}

TEST(PluginWords, ToolCountsAndBlockedPlugins)
{
    // The braces stand for an absent title. Two of the three tools are disabled, which gives "1 of
    // 3"; the count of 9 passed alongside is ignored.
    const QList<PluginTool> tools{tool("a", {}, true), tool("b", {}, true), tool("c")};
    EXPECT_EQ(Plugins::toolCountLabel(tools, 9), u"1 of 3 enabled");
    // An empty list is treated like an absent one: the separate count is shown by itself.
    EXPECT_EQ(Plugins::toolCountLabel(QList<PluginTool>{}, 9), u"9");
    EXPECT_EQ(Plugins::toolCountLabel(std::nullopt, 4), u"4");

    const QString tail = QStringLiteral(
        " installed, but their content can't be fetched until Pelmar's computer can read the source repository.");
    // The blank name is left out of the sentence, and the verb follows the names shown, hence "is"
    // for a list of two.
    EXPECT_EQ(Plugins::authBlockedText({"A", ""}), "A is" + tail);
    EXPECT_EQ(Plugins::authBlockedText({"A", "B", "C"}), "A, B, C are" + tail);
    // Up to three names are spelled out; a fourth switches to a count.
    EXPECT_EQ(Plugins::authBlockedText({"A", "B", "C", "D"}),
              u"4 installed plugins can't be fetched until Pelmar's computer can read their source repository.");
    // With no name to show, the count takes over, and here blank names are counted: two blanks
    // give 2.
    EXPECT_EQ(Plugins::authBlockedText({"", ""}),
              u"2 installed plugins can't be fetched until Pelmar's computer can read their source repository.");
    EXPECT_EQ(Plugins::authBlockedText({""}),
              u"1 installed plugin can't be fetched until Pelmar's computer can read their source repository.");
}

TEST(PluginWords, PageActionsAndShareLink)
{
    using Action = Plugins::PageAction;
    // A false first argument gives Add whatever the mode, and so does a true one without a mode.
    EXPECT_EQ(Plugins::pageAction(false, PluginInstallMode::teamRequired), Action{Action::Add{}});
    EXPECT_EQ(Plugins::pageAction(true, std::nullopt), Action{Action::Add{}});
    EXPECT_EQ(Plugins::pageAction(true, PluginInstallMode::teamRequired),
              Action{Action::Managed{"Managed by your team"}});
    // The two team modes differ: a default plugin can be removed, a required one is only labelled
    // as managed.
    EXPECT_EQ(Plugins::pageAction(true, PluginInstallMode::teamDefault), Action{Action::Remove{"Added by your team"}});
    EXPECT_EQ(Plugins::pageAction(true, PluginInstallMode::user), Action{Action::Uninstall{}});

    // The id is encoded as form data: a space becomes "+", "é" its two UTF-8 bytes, and "~" is
    // escaped while "*", "-", "." and "_" stay as they are.
    const QString link = Plugins::shareLink(QString::fromUtf8("a b/é*-._~"));
    EXPECT_TRUE(link.startsWith(u"https://")) << link.toStdString();
    EXPECT_TRUE(link.endsWith(u"/?pluginId=a+b%2F%C3%A9*-._%7E")) << link.toStdString();
    EXPECT_TRUE(Plugins::shareLink("a b/é").endsWith(u"?pluginId=a+b%2F%C3%A9"));
}

TEST(PluginWords, EmptyTexts)
{
    // The cases are tried in order. A false first argument gives the loading text even with
    // filters and a query set; after that the filter wording wins over the query.
    EXPECT_EQ(Plugins::emptyText(false, true, true, "x"), QString::fromUtf8("Loading connectors…"));
    EXPECT_EQ(Plugins::emptyText(true, true, true, "x"), u"No connectors match the current filters");
    // The query is trimmed before it is quoted, and a blank one counts as no query, as the next
    // call shows.
    EXPECT_EQ(Plugins::emptyText(true, false, false, " git\n"), u"No connectors match \"git\"");
    EXPECT_EQ(Plugins::emptyText(true, false, false, " "), u"Connectors aren't available right now. Check back later.");
    EXPECT_EQ(Plugins::yoursEmptyText(" g "), u"No connectors you added match \"g\"");
    EXPECT_EQ(Plugins::yoursEmptyText(""), u"Nothing added yet. Find connectors in Available.");
    // Without an agent the query is ignored, since there is no list to search.
    EXPECT_EQ(Plugins::privateSkillsEmptyText(false, "q"), u"Open an agent to see its private skills");
    EXPECT_EQ(Plugins::privateSkillsEmptyText(true, "q"), u"No private skills match \"q\"");
    EXPECT_EQ(Plugins::privateSkillsEmptyText(true, ""), u"No private skills yet. Ask your Agent to create one for you.");

    PluginEntry entry{.id = "p"};
    EXPECT_EQ(Plugins::marketplaceLabel(entry), std::nullopt);
    entry.marketplace = PluginEntry::Marketplace{"m", "Market", std::nullopt};
    EXPECT_EQ(Plugins::marketplaceLabel(entry), QStringLiteral("Market"));
    // The marketplace is still set, yet this publisher hides its label.
    entry.publisher = PluginEntry::Publisher{"me", "Me", true};
    EXPECT_EQ(Plugins::marketplaceLabel(entry), std::nullopt);
}

TEST(PluginNotices, AddedAndSynced)
{
    // The sync message takes precedence: the failed skill "a" is not named when there is one.
    EXPECT_EQ(Plugins::addedNotice("X", 3, {"a"}, QStringLiteral("sync broke")),
              (Notice{true, "Added X, but not all of its skills: sync broke."}));
    EXPECT_EQ(Plugins::addedNotice("X", 3, {"a", "b"}, std::nullopt),
              (Notice{true, "Added X, but not all of its skills: couldn't add a, b."}));
    // Zero skills are left out of the sentence, and one takes the singular.
    EXPECT_EQ(Plugins::addedNotice("X", 0, {}, std::nullopt), (Notice{false, "Added X"}));
    EXPECT_EQ(Plugins::addedNotice("X", 1, {}, std::nullopt), (Notice{false, "Added X and 1 skill"}));
    EXPECT_EQ(Plugins::addedNotice("X", 4, {}, std::nullopt), (Notice{false, "Added X and 4 skills"}));
    EXPECT_EQ(Plugins::skillsAddedNotice("X", 2), (Notice{false, "Added 2 skills from X"}));
    EXPECT_EQ(Plugins::skillsAddedNotice("X", 1), (Notice{false, "Added 1 skill from X"}));
    EXPECT_EQ(Plugins::skillsAddedNotice("X", 0), (Notice{false, "Added X"}));
    // An inserted name holding a placeholder is not filled in again.
    EXPECT_EQ(Plugins::skillsAddedNotice("%1 %2", 5).text, u"Added 5 skills from %1 %2");
    EXPECT_EQ(Plugins::skillsSyncFailedNotice("X", "timeout"), (Notice{true, "Added X, but its skills didn't sync: timeout"}));
    // This failure stays up for 6 seconds and the success below for 3.5.
    EXPECT_DOUBLE_EQ(Plugins::skillsSyncFailedNotice("X", "t").duration(), 6.0);
    EXPECT_DOUBLE_EQ(Plugins::skillsAddedNotice("X", 1).duration(), 3.5);
}

TEST(PluginNotices, FailuresAreNeverWordedEmpty)
{
    // Compared through the function, so this test does not depend on how that sentence is worded.
    const QString unavailable = PlainWords::serviceUnavailable();
    EXPECT_EQ(Plugins::agentStartFailedNotice("  "), (Notice{true, "Couldn't start the agent: " + unavailable}));
    EXPECT_EQ(Plugins::agentStartFailedNotice("No seats left"), (Notice{true, "Couldn't start the agent: No seats left"}));
    EXPECT_EQ(Plugins::skillsSyncFailedNotice("X", ""), (Notice{true, "Added X, but its skills didn't sync: " + unavailable}));
    // A blank message still marks the sync as failed. It must not pass for "no error", so the
    // general text fills the gap.
    const Notice blankSync = Plugins::addedNotice("X", 0, {}, QStringLiteral(" "));
    EXPECT_TRUE(blankSync.isError);
    EXPECT_EQ(blankSync.text, "Added X, but not all of its skills: " + unavailable);
}

TEST(PluginNotices, SignInOutcomes)
{
    // The detail is used differently by outcome: ignored for "started", shown alone for
    // "not-supported", appended for "unreachable". An unknown outcome shows its detail, or else
    // its own name, and an empty outcome falls back to the general sentence. A blank detail counts
    // as absent.
    struct Case {
        const char* outcome;
        std::optional<QString> detail;
        bool isError;
        const char* text;
    } cases[] = {
        {"already-authenticated", std::nullopt, false, "Already authenticated"},
        {"started", QStringLiteral("ignored"), false,
         "Opened the OAuth flow in your browser. Return here once it completes."},
        {"not-configured", std::nullopt, true, "Server is not configured"},
        {"not-supported", QStringLiteral("Only API keys"), true, "Only API keys"},
        {"not-supported", std::nullopt, true, "This server doesn't support sign-in"},
        {"not-supported", QStringLiteral("  "), true, "This server doesn't support sign-in"},
        {"unreachable", QStringLiteral("DNS failed"), true, "Couldn't start sign-in: DNS failed"},
        {"unreachable", std::nullopt, true, "Couldn't start sign-in"},
        {"weird", QStringLiteral("Said no"), true, "Said no"},
        {"weird", std::nullopt, true, "weird"},
        {"", std::nullopt, true, "Couldn't start sign-in"},
        {"", QStringLiteral("\n"), true, "Couldn't start sign-in"},
    };
    // The outcome is printed on failure, since the loop would not otherwise tell which row broke.
    for (const Case& c : cases)
        EXPECT_EQ(Plugins::authNotice(c.outcome, c.detail), (Notice{c.isError, c.text})) << c.outcome;
}

TEST(PluginNotices, Removal)
{
    // Success is decided by the flag alone. The source only matters once removal has failed, when
    // "team-server" picks the wording that names the team.
    EXPECT_EQ(Plugins::removalNotice("S", true, QStringLiteral("team-server")), (Notice{false, "Removed S"}));
    EXPECT_EQ(Plugins::removalNotice("S", false, QStringLiteral("team-server")),
              (Notice{true, "S is provided by your team and can't be removed here"}));
    EXPECT_EQ(Plugins::removalNotice("S", false, std::nullopt),
              (Notice{true, "Couldn't remove S. It may be managed elsewhere. Reopen settings and try again."}));
    EXPECT_EQ(Plugins::setupSavedNotice("P"), (Notice{false, "Saved P's setup values"}));
    EXPECT_EQ(Plugins::skillDeletedNotice("K"), (Notice{false, "Deleted K"}));
    EXPECT_EQ(Plugins::noAgentNotice(), (Notice{true, "Open an agent to add skills"}));
}

TEST(AppsComingSoon, KeysSetsAndParsing)
{
    EXPECT_EQ(AppsComingSoon::ids().size(), 16);
    EXPECT_EQ(AppsComingSoon::label(), u"Coming soon");
    EXPECT_TRUE(AppsComingSoon::contains(AppsComingSoon::ids(), "Microsoft To Do"));
    // Both sides are compared as keys, so case, spaces and punctuation don't matter: "gusto!"
    // becomes "gusto".
    EXPECT_TRUE(AppsComingSoon::contains(AppsComingSoon::ids(), "gusto!"));
    EXPECT_TRUE(AppsComingSoon::contains(AppsComingSoon::ids(), "Follow Up Boss"));
    EXPECT_FALSE(AppsComingSoon::contains(AppsComingSoon::ids(), ""));
    // Punctuation alone reduces to an empty key, which must match nothing.
    EXPECT_FALSE(AppsComingSoon::contains(AppsComingSoon::ids(), "!!"));
    EXPECT_FALSE(AppsComingSoon::contains(AppsComingSoon::ids(), "slack"));
    // Only the space goes and the letters are lowered; the combining accent and "º" are kept, so
    // the accent is not merged into its letter.
    EXPECT_EQ(AppsComingSoon::key(QString::fromUtf8("Cafe\u0301 Nº 5")), QString::fromUtf8("cafe\u0301nº5"));

    // Names are turned into keys while reading, and the number 3 is skipped without rejecting the
    // list.
    EXPECT_EQ(AppsComingSoon::parse(JSON::parseText(R"({"comingSoon":["GUSTO","Xero",3]})")),
              (QSet<QString>{"gusto", "xero"}));
    // An empty list is a valid answer and differs from no answer, which the cases below expect
    // when the member is missing or is not a list.
    EXPECT_EQ(AppsComingSoon::parse(JSON::parseText(R"({"comingSoon":[]})")), QSet<QString>{});
    for (const char* none : {"{}", "[]", R"({"other":1})", R"({"comingSoon":"gusto"})"})
        EXPECT_EQ(AppsComingSoon::parse(JSON::parseText(none)), std::nullopt) << none;
    EXPECT_EQ(AppsComingSoon::parse(std::nullopt), std::nullopt);
}

} // namespace PluginWordsTests
