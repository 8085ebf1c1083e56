/*
 * Pins the exact wording that a voice call puts into its instructions, greetings, notes and status
 * phrases. The tests call free functions with literal input and compare the strings, so they share
 * no state and can run in any order. Small helpers build chat entries in the shape recentLines
 * reads, and paragraphs splits the instructions into blocks: who the agent is, the teammates, the
 * recent chat, how to talk and, for some languages, a language block. Tests address those blocks
 * by index, so a new or moved block shifts the numbers here.
 */
#include "core/voice/VoiceCallText.h"

#include <gtest/gtest.h>

namespace VoiceCallTextTests {

using namespace pelmar;
using namespace pelmar::VoiceCallText;

namespace {

// The entry shape that recentLines turns into a Line with true, meaning the person spoke.
JSON personSays(const QString& text)
{
    return JSON::object({{"kind", "message"}, {"role", "user"}, {"content", text}});
}

// The text sits one level deeper than in a person's entry. A type other than "text" makes an entry
// that recentLines leaves out.
JSON agentSays(const QString& text, const QString& type = "text")
{
    return JSON::object({{"kind", "send-message"}, {"message", JSON::object({{"type", type}, {"content", text}})}});
}

// Blocks are separated by a blank line and use single newlines inside, so one list item is one
// whole block.
QStringList paragraphs(const QString& text)
{
    return text.split("\n\n");
}

} // namespace

TEST(VoiceCallText, CollapseAndCutCountWhatAPersonSees)
{
    // The line separator U+2028 and the no-break space U+00A0 count as white space too, and both
    // ends are trimmed.
    EXPECT_EQ(collapse(" a\n\tb\u2028 c \u00a0"), "a b c");
    EXPECT_EQ(collapse(" \n "), "");
    EXPECT_EQ(cut(QString(800, 'x'), 800), QString(800, 'x'));
    // The ellipsis counts towards the limit: 801 characters cut to 800 keep 799 and add one.
    EXPECT_EQ(cut(QString(801, 'x'), 800), QString(799, 'x') + "…");
    // The piece kept is trimmed of spaces before the ellipsis.
    EXPECT_EQ(cut("abc   defgh", 7), "abc…");
    // A family emoji is one character, whole or not at all.
    const QString family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // One family is five code points and eight UTF-16 units, yet counts as one. Three fit a limit
    // of 3; with the "x" there are four characters, so two families and the ellipsis remain.
    EXPECT_EQ(cut(family + family + family, 3), family + family + family);
    EXPECT_EQ(cut(family + family + family + "x", 3), family + family + "…");
}

TEST(VoiceCallText, VoiceLanguages)
{
    // The part before "-" or "_" decides, whatever its case and the spaces around it. Codes
    // without a voice language here, such as "ja" or "zh-Hant", fall back to English, as do an
    // empty code and "Base".
    const std::pair<QString, QString> cases[] = {
        {"pt_BR", "pt"}, {"de-AT", "de"}, {"en-GB", "en"}, {"ja", "en"}, {"ko", "en"}, {"zh-Hant", "en"},
        {"", "en"},      {"Base", "en"},  {" fr ", "fr"},  {"sv", "sv"}, {"PT-br", "pt"},
    };
    for (const auto& [code, language] : cases)
        EXPECT_EQ(voiceLanguage(code), language) << code.toStdString();
}

TEST(VoiceCallText, RecentLinesKeepTheLastTextLines)
{
    QList<JSON> entries;
    // Odd numbers are the person and even ones the agent: p1, a2, p3 and so on to p9.
    for (int i = 1; i <= 9; ++i)
        entries << (i % 2 ? personSays(QString("p%1").arg(i)) : agentSays(QString("a%1").arg(i)));
    // None of these five gives a line: a card, an assistant message of the wrong kind, a value
    // that is no object, blank text and a message without content. They come last, so if one used
    // up a place in the limit of 6, the first line would no longer be a4.
    entries << agentSays("a card", "products")
            << JSON::object({{"kind", "message"}, {"role", "assistant"}, {"content", "not a line"}})
            << JSON("not an object") << personSays(" \n ")
            << JSON::object({{"kind", "send-message"}, {"message", JSON::Object()}});
    const QList<Line> lines = recentLines(entries, 6);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.first(), (Line{false, "a4"}));
    EXPECT_EQ(lines.last(), (Line{true, "p9"}));

    // A limit of zero or less gives an empty list.
    EXPECT_TRUE(recentLines(entries, 0).isEmpty());
    EXPECT_TRUE(recentLines(entries, -2).isEmpty());
    // A line is cut to 600 characters, ellipsis included: 650 become 599 and "…".
    EXPECT_EQ(recentLines({personSays(QString(650, 'w'))}, 6).first().text, QString(599, 'w') + "…");
}

TEST(VoiceCallText, InstructionsForANamedPersonWithTeammatesAndChat)
{
    // The teammate list holds the agent itself and a blank name, and both must be left out. Max
    // has no role, so his name stands without brackets, while Lena's role follows hers.
    const QString text = instructions(
        "Ava", "Chief of Staff", "Keeps  my week\nin order", {{true, "Move the review?"}, {false, "Done."}}, "Sam",
        {{"Ava", "twin"}, {"Max", ""}, {"  ", "nobody"}, {"Lena", "Research"}}, "en");
    const QStringList parts = paragraphs(text);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0],
              "You are Ava, Chief of Staff, one of Sam's Pelmar agents, on a live phone call with Sam. Pelmar is a "
              "team of always-on agents that work for them on their computer and on a computer of their own. What "
              "you are for, in their words: Keeps my week in order Call them Sam now and then, the way a colleague "
              "would, never in every sentence. You are Ava yourself. Speak in the first person (\"I'll do that\", "
              "\"I've sent it\"). The work you set going is your own: never talk about a hand-off, a second voice or "
              "a system behind you.");
    EXPECT_TRUE(parts[1].startsWith("Your teammates, other agents on Sam's team that you can message, ask and hand "
                                    "work to: Max, Lena (Research). When they ask you"));
    EXPECT_EQ(parts[2], "Your latest text messages with them, oldest first, so you know what you are both talking "
                        "about:\nSam: Move the review?\nYou: Done.");
    EXPECT_TRUE(parts[3].startsWith("How you talk:\n- This is a phone call."));
    EXPECT_TRUE(parts[3].endsWith("\n- If the line goes quiet, check in lightly once, like a person would."));
    // Fourteen newlines mean fourteen lines below the heading. Adding or removing a rule changes
    // this number.
    EXPECT_EQ(parts[3].count('\n'), 14);
}

TEST(VoiceCallText, InstructionsWithoutNamesOrTeammates)
{
    // The names run from T0 to T24, but the list stops after twenty, so T19 is the last one named
    // and the full stop follows it directly.
    QList<Teammate> many;
    for (int i = 0; i < 25; ++i)
        many.append({QString("T%1").arg(i), ""});
    // A blank agent name becomes "your agent". Without a person's name the text says "the person"
    // and "their team", leaves out the sentence about calling them by name, and marks their chat
    // lines "Them".
    const QStringList parts = paragraphs(instructions(" \n", "", "", {{true, "hi"}}, std::nullopt, many, "ja"));
    ASSERT_EQ(parts.size(), 4); // Japanese is spoken in English, with no language block
    EXPECT_TRUE(parts[0].startsWith("You are your agent, one of the person's Pelmar agents, on a live phone call "
                                    "with the person. "));
    EXPECT_FALSE(parts[0].contains("Call them"));
    EXPECT_TRUE(parts[0].contains(" You are your agent yourself."));
    EXPECT_TRUE(parts[1].contains("other agents on their team"));
    EXPECT_TRUE(parts[1].contains("T19. When"));
    EXPECT_FALSE(parts[1].contains("T20"));
    // Drops the heading line of the chat block and keeps the lines under it.
    EXPECT_EQ(parts[2].section('\n', 1), "Them: hi");

    // The one teammate listed is the agent itself, so after filtering the list is empty and the
    // text for having no teammates is used.
    const QStringList alone = paragraphs(instructions("Ava", "", "", {}, "   ", {{"Ava", "x"}}, "en"));
    EXPECT_EQ(alone[1], "You have no teammates yet. When they ask for one, you can create one with send_task, and "
                        "then message it.");
    EXPECT_EQ(alone[2], "You and they have not written to each other yet.");
}

TEST(VoiceCallText, ThePersonsNameIsCleanedAndCut)
{
    // The line break in the name becomes a space, so a name cannot split the block it stands in.
    const QString text = instructions("Ava", "", "", {}, "Sam\n  Lee", {}, "en");
    EXPECT_TRUE(text.contains("call with Sam Lee."));
    const QString longName = QString(61, 'n');
    // The limit for a name is 60: 61 letters become 59 and "…", and the sentence's own full stop
    // comes after that.
    EXPECT_TRUE(instructions("Ava", "", "", {}, longName, {}, "en").contains("with " + QString(59, 'n') + "…."));
}

TEST(VoiceCallText, LanguageBlocks)
{
    const QStringList german = paragraphs(instructions("Ava", "", "", {}, "Sam", {}, "de-AT"));
    // The language block is the fifth. English has none, which is why the English tests above
    // expect four.
    ASSERT_EQ(german.size(), 5);
    EXPECT_EQ(german[4], "Language:\n- Speak German for the whole call. If they speak another language to you, "
                         "answer in theirs.\n- Say \"du\" to them, warm and direct, never stiff, unless they ask for "
                         "\"Sie\" or their messages above say \"Sie\".\n- Names stay as they are: Pelmar, your name "
                         "and your teammates' names, and the names of apps (Gmail, Slack, Shop).");
    // The region matters here, although voiceLanguage reduces both codes to "pt": pt_BR asks for
    // Brazilian Portuguese, pt-PT for Portuguese.
    const QString brazil = languageRules("pt_BR");
    EXPECT_TRUE(brazil.contains("Speak Brazilian Portuguese for"));
    EXPECT_TRUE(brazil.contains("\"você\" to them") && brazil.contains("\"o senhor/a senhora\""));
    EXPECT_TRUE(languageRules("pt-PT").contains("Speak Portuguese for"));
    EXPECT_EQ(paragraphs(instructions("Ava", "", "", {}, "Sam", {}, "Base")).size(), 4);
}

TEST(VoiceCallText, Greetings)
{
    // The last argument picks the phrase, so fixed numbers make the choice repeatable. The same
    // phrase has a form with the person's name and one without: compare 0.25 with no name and 0.3
    // with Sam.
    EXPECT_EQ(greeting("Ava", "Sam", "en", 0), "Hey Sam, it's Ava. What's up?");
    EXPECT_EQ(greeting("Ava", std::nullopt, "en", 0.25), "Hi, Ava here. What can I do for you?");
    EXPECT_EQ(greeting("Ava", "Sam", "en", 0.99), "Ava here. What's on your mind?");
    // The agent's fallback name stays English inside a French greeting. The escapes are a curly
    // apostrophe and a narrow no-break space before the question mark; plain characters would not
    // match.
    EXPECT_EQ(greeting("", "Sam", "fr", 0.8), "your agent \u00e0 l\u2019appareil. Qu\u2019est-ce que tu as en t\u00eate\u202f?");
    EXPECT_EQ(greeting("Ava", "Sam", "pt-BR", 0.85), "Aqui \u00e9 Ava. O que voc\u00ea tem em mente?");
    EXPECT_EQ(greeting("Ava", "Sam", "ja", 0.3), "Hi Sam, Ava here. What can I do for you?");
    EXPECT_EQ(greeting("Ava", "Sam", "de", 0), "Hey Sam, hier ist Ava. Was gibt\u2019s?");
    // Not a number must still give a whole greeting, since it cannot be turned into a valid index.
    EXPECT_EQ(greeting("Ava", "Sam", "es", std::nan("")), "Hola Sam, soy Ava. \u00bfQu\u00e9 tal?");
    EXPECT_EQ(greeting("Ava", QString(70, 's'), "en", 0), "Hey " + QString(59, 's') + "…, it's Ava. What's up?");
}

TEST(VoiceCallText, DigestAndRepliesNote)
{
    EXPECT_EQ(messageDigest({}), "There are no text messages between you yet.");
    EXPECT_EQ(messageDigest({{true, "Hi"}, {false, "Hello"}}),
              "Your latest text messages, oldest first:\nThem: Hi\nYou: Hello");

    // Each reply is collapsed and cut separately: the first stays whole, while 2500 characters
    // become 1999 and "…".
    const QString note = repliesNote({"First\nreply", QString(2500, 'r'), ""});
    EXPECT_TRUE(note.startsWith("Your work came back: First reply " + QString(1999, 'r') + "…  If it answers"));
    EXPECT_TRUE(note.endsWith("say nothing about it and stay silent with skip_turn."));
}

TEST(VoiceCallText, ActivityPhrases)
{
    // An empty phrase means there is nothing to show, which differs from the general "Working on
    // it…" for a tool that is not known.
    struct Case {
        std::optional<QString> kind, tool, detail;
        std::optional<QString> phrase;
    };
    // A missing, empty or blank detail gives the tool's general phrase. A detail is cut to 40, so
    // 50 letters become 39 and "…", and the phrase adds its own ellipsis after it. Tool names are
    // matched with their case: "shell" is unknown although "Shell" is not. Some tools, such as
    // ExternalAwaitShell, ignore the detail.
    const Case cases[] = {
        {"thinking", "Read", "a.txt", std::nullopt},
        {"tool", std::nullopt, "a.txt", std::nullopt},
        {"tool", "Read", " \n ", "Reading a file…"},
        {"tool", "Read", QString(50, 'd'), "Reading " + QString(39, 'd') + "……"},
        {"tool", "Shell", "notes.md", "Editing notes.md…"},
        {"tool", "Shell", std::nullopt, "Running a command…"},
        {"tool", "ExternalShell", std::nullopt, "Running a command on your computer…"},
        {"tool", "ExternalRead", "", "Reading a file on your computer…"},
        {"tool", "WebFetch", "example.com", "Reading example.com…"},
        {"tool", "CallMcpTool", "mcp", "Using an app…"},
        {"tool", "CallMcpTool", "composio_slack_send_message", "Using Slack Send Message…"},
        {"tool", "McpAuth", "linear", "Signing in to Linear…"},
        {"tool", "ExternalAwaitShell", "x", "Waiting on a command…"},
        {"tool", "Browse", "x", "Working on it…"},
        {"tool", "shell", "x", "Working on it…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activityPhrase(c.kind, c.tool, c.detail), c.phrase) << c.tool.value_or("-").toStdString();
}

TEST(VoiceCallText, ToolLabels)
{
    EXPECT_EQ(toolLabel("composio_GMAIL_SEND_EMAIL"), "GMAIL SEND EMAIL");
    // Underscores become spaces and the next letter a capital, but a colon inside the name does
    // not start a new word, so "create" stays small.
    EXPECT_EQ(toolLabel("mcp-linear:create_issue"), "Linear:create Issue");
    // The prefix is found in any case and may end in a colon; the double underscore leaves one
    // space.
    EXPECT_EQ(toolLabel("MCP:go__tools"), "GO Tools");
    // With nothing left after the prefix there is no label, rather than an empty one.
    EXPECT_EQ(toolLabel("mcp_"), std::nullopt);
    EXPECT_EQ(toolLabel("  "), std::nullopt);
}

TEST(VoiceCallText, TaskPhrasesAndProgressiveVerbs)
{
    // A polite opening and closing punctuation are removed first, then the first word must be a
    // known verb. "Could you book a table for four?" leaves "book a table for four". "Re-send" and
    // "Weather" are no such verbs, and "please" leaves nothing, so all three get the general
    // phrase.
    const std::pair<QString, QString> cases[] = {
        {"Please send the weekly report.", "Sending the weekly report…"},
        {"Could you book a table for four?", "Booking a table for four…"},
        {"Can you update the deck!!", "Updating the deck…"},
        {"send", "Sending…"},
        {"  Reply   to Max ", "Replying to Max…"},
        {"Re-send it", "Working on it…"},
        {"Weather tomorrow", "Working on it…"},
        {"please", "Working on it…"},
        {"", "Working on it…"},
    };
    for (const auto& [task, phrase] : cases)
        EXPECT_EQ(taskPhrase(task), phrase) << task.toStdString();

    // A final "e" goes in "write" but stays after "e", "y" or "o", as in "see", "eye" and "hoe".
    // "ie" turns into "y", so "lie" gives "Lying". "run" doubles its last letter; "cancel" and
    // "email" do not.
    const std::pair<QString, QString> verbs[] = {
        {"write", "Writing"},   {"file", "Filing"},     {"organise", "Organising"}, {"cancel", "Canceling"},
        {"reply", "Replying"},  {"lie", "Lying"},       {"email", "Emailing"},      {"run", "Running"},
        {"see", "Seeing"},      {"agree", "Agreeing"},  {"eye", "Eyeing"},          {"hoe", "Hoeing"},
        {"untie", "Untying"},   {"Text", "Texting"},
    };
    for (const auto& [verb, form] : verbs)
        EXPECT_EQ(progressiveVerb(verb), form) << verb.toStdString();
}

} // namespace VoiceCallTextTests
