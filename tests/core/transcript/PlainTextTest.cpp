/*
 * Checks how chat text is reduced to plain words and what is found in it: a link that stands
 * alone, the first paragraph, and the paragraph of the last bubble with words. The link search
 * takes the plain text and, optionally, rich text as encoded JSON, and a rich text document
 * overrides the plain text. Most checks compare one call with a literal result; the line break
 * test also holds the sidebar's preview to the same reduction.
 */
#include "TranscriptFixtures.h"

#include "core/transcript/ChatRow.h"
#include "core/agents/Preview.h"
#include "core/transcript/PlainText.h"

#include <gtest/gtest.h>

namespace PlainTextTests {

using namespace pelmar;
using namespace Qt::StringLiterals;

TEST(PlainText, MarkdownReducesToWords)
{
    // Each pair is a source and its words. Runs of white space, line breaks included, become one
    // space and the ends are trimmed, so blank text gives an empty string. Underscores around a
    // word are emphasis and go; those inside a name stay.
    const std::pair<const char*, const char*> cases[] = {
        {"## Plan\n- **Buy** [milk](notes.md)\n- done", "Plan Buy milk done"},
        {"![chart](c.png) and [docs](d.md)", "chart and docs"},
        {"$$a+b$$", "a+b"},
        {"\\(x^2\\)", "x^2"},
        {"costs \\$5", "costs $5"},
        {"snake_case_name", "snake_case_name"},
        {"_word_", "word"},
        {"**bold** and *it*", "bold and it"},
        {"a | b", "a b"},
        {"> quoted\n1. first\n2) second", "quoted first second"},
        {"`code` ~~gone~~", "code gone"},
        {" \n\t ", ""},
        {"plain words,   spaced\nout", "plain words, spaced out"},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(Chat::plainText(QString::fromUtf8(text)), QString::fromUtf8(words)) << text;
}

TEST(PlainText, EveryLineBreakStartsALine)
{
    // Headings, quotes and list marks go after a carriage return, a line or
    // paragraph separator and the rest as they do after a line feed, and the
    // sidebar's previews read them the same way.
    for (const char16_t* lineBreak : {u"\n", u"\r", u"\r\n", u"\u2028", u"\u2029", u"\u0085", u"\v", u"\f"}) {
        const QString br = QString::fromUtf16(lineBreak);
        // The last line is indented by two spaces, and its "7)" must still be taken for a list
        // mark.
        const QString text = u"Intro" + br + u"## Plan" + br + u"> quoted" + br + u"- item" + br + u"3. third" + br
                             + u"  7) seventh";
        // The text is printed as hex on failure, since several of these breaks cannot be seen or
        // told apart in a log.
        EXPECT_EQ(Chat::plainText(text), "Intro Plan quoted item third seventh") << text.toUtf8().toHex().constData();
        EXPECT_EQ(Preview::plainText(text), Chat::plainText(text));
    }
    // Only the start of a line counts.
    EXPECT_EQ(Chat::plainText(u"a # b\u2028c > d\u20291. e 2. f"_s), "a # b c > d e 2. f");
}

TEST(PlainText, LoneLinks)
{
    EXPECT_EQ(Chat::loneLink(" \nhttps://x.io/a?b=1 \n", std::nullopt), QUrl("https://x.io/a?b=1"));
    EXPECT_EQ(Chat::loneLink("[label](https://x.io/t)", std::nullopt), QUrl("https://x.io/t"));
    EXPECT_EQ(Chat::loneLink("[label](https://x.io/t \"title\")", std::nullopt), QUrl("https://x.io/t"));
    // The scheme is matched whatever its case.
    EXPECT_EQ(Chat::loneLink("HTTPS://X.io/a", std::nullopt), QUrl("HTTPS://X.io/a"));
    for (const char* none : {"http://x.io/a", "see https://x.io", "https://", "https:///path", "[a](http://x.io)", ""})
        EXPECT_FALSE(Chat::loneLink(QString(none), std::nullopt)) << none;
}

TEST(PlainText, LoneLinksInRichText)
{
    auto doc = [](JSON blocks) {
        // The rich text is passed as encoded JSON, so the built document is turned into a string
        // here.
        return QString::fromUtf8(JSON::object({{"type", "doc"}, {"content", blocks}}).encodedData());
    };
    auto paragraph = [](JSON inlines) { return JSON::object({{"type", "paragraph"}, {"content", inlines}}); };
    auto text = [](const char* t, JSON marks = JSON::array({})) {
        return JSON::object({{"type", "text"}, {"text", t}, {"marks", marks}});
    };
    const JSON hardBreak = JSON::object({{"type", "hardBreak"}});
    // A link mark carries its address in attrs.href, apart from the text it covers; "click" below
    // is no address itself.
    const JSON link = JSON::array({JSON::object({{"type", "link"}, {"attrs", JSON::object({{"href", "https://x.io/h"}})}})});

    // The document decides alone, even against a plain text link.
    EXPECT_EQ(Chat::loneLink("https://plain.io", doc(JSON::array({paragraph(JSON::array({text("click", link)}))}))),
              QUrl("https://x.io/h"));
    // An empty document is still a document, so the plain text link is not used.
    EXPECT_FALSE(Chat::loneLink("https://plain.io", doc(JSON::array({}))));
    // An address marked as code is not taken for a link.
    EXPECT_FALSE(Chat::loneLink("", doc(JSON::array({paragraph(JSON::array({text(
        "https://x.io", JSON::array({JSON::object({{"type", "code"}})}))}))}))));
    // Words in a second paragraph mean the address is not alone, whereas the empty paragraphs,
    // hard breaks and blanks of the next case are passed over.
    EXPECT_FALSE(Chat::loneLink("", doc(JSON::array({paragraph(JSON::array({text("https://x.io")})),
                                                    paragraph(JSON::array({text("more")}))}))));
    EXPECT_EQ(Chat::loneLink("", doc(JSON::array({paragraph(JSON::array({})),
                                                 paragraph(JSON::array({hardBreak, text(" "), text("https://x.io/a"), hardBreak})),
                                                 paragraph(JSON::array({text("  ")}))}))),
              QUrl("https://x.io/a"));
    // Two addresses parted by a hard break are two links, so neither is a lone one.
    EXPECT_FALSE(Chat::loneLink("", doc(JSON::array({paragraph(JSON::array({text("https://x.io/a"), hardBreak,
                                                                            text("https://x.io/b")}))}))));
    // Rich text that is no document falls back to the plain text.
    EXPECT_EQ(Chat::loneLink("https://plain.io", QString("{\"type\":\"Doc\"}")), QUrl("https://plain.io"));
}

TEST(PlainText, FirstParagraphs)
{
    // Blank lines before the text are skipped, and the lines up to the next blank one are joined
    // with a space.
    EXPECT_EQ(Chat::firstParagraph("\n\n  \nFirst line\nsecond\n\nNext"), QString("First line second"));
    // A paragraph that reduces to no words, such as a bare "##", is passed over for the next one.
    EXPECT_EQ(Chat::firstParagraph("## \n\n# Real"), QString("Real"));
    EXPECT_FALSE(Chat::firstParagraph(" \n\t\n"));

    const QList<ChatRow> rows = {Bubble{.id = "a", .text = "Agent words"}, ChatRow::Notice{"n", "notice"},
                                 Bubble{.id = "b", .text = "  ", .fromPerson = true}};
    // The last bubble, b, is blank and the notice is no bubble, so the answer is a's text. The
    // Boolean goes with the bubble found: false for a, although b is from the person.
    EXPECT_EQ(Chat::lastBubbleParagraph(rows), std::pair(QString("Agent words"), false));
    EXPECT_FALSE(Chat::lastBubbleParagraph({ChatRow::Notice{"n", "x"}}));
}

// A link line followed by more than white space is no lone link, whatever
// the space: non-ASCII white space after the link still counts as space.
TEST(PlainText, LinkLinesFollowedByMore)
{
    EXPECT_EQ(Chat::loneLink(QStringLiteral("[a](https://x.io/t)\u3000\n"), std::nullopt), QUrl("https://x.io/t"));
    // Unicode no longer classes U+180E as white space, so a check by the current character class
    // alone would refuse this link.
    EXPECT_EQ(Chat::loneLink(QStringLiteral("[a](https://x.io/t)\u180E"), std::nullopt), QUrl("https://x.io/t"));
    for (const char* none : {"[a](https://x.io/t) and more", "[a](https://x.io/t)x", "[a](https://x.io/t) (b)",
                             "[a] (https://x.io/t)", "[a](https://x.io/t", "[a]\n(https://x.io/t)"})
        EXPECT_FALSE(Chat::loneLink(QString(none), std::nullopt)) << none;
}

} // namespace PlainTextTests
