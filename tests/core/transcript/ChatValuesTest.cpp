#include "core/transcript/ChannelTag.h"
#include "core/transcript/ChatRow.h"
#include "core/agents/ChatImage.h"
#include "core/transcript/Emoji.h"
#include "core/transcript/RichTextDocument.h"
#include "core/transcript/TextLimits.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace ChatValuesTests {

using namespace pelmar;

TEST(ChatValues, LimitTextCutsAtALateLineBreakElseWithEllipsis)
{
    // Line break after the ninth character: 9 > 10 * 4 / 5, cut there.
    EXPECT_EQ(Chat::limitText("123456789\nabc", 10), (Chat::LimitedText{"123456789", true}));
    // Line break after the third: too early, the first ten plus "…".
    EXPECT_EQ(Chat::limitText("abc\nefghijklmno", 10), (Chat::LimitedText{"abc\nefghij\u2026", true}));
    EXPECT_EQ(Chat::limitText("short", 10), (Chat::LimitedText{"short", false}));
    // Counted in user-perceived characters: three flags fit a limit of 3.
    const QString flags = QString::fromUtf8("🇩🇪🇫🇷🇮🇹");
    EXPECT_EQ(Chat::limitText(flags, 3), (Chat::LimitedText{flags, false}));
    EXPECT_EQ(Chat::limitText(flags, 2).text, QString::fromUtf8("🇩🇪🇫🇷…"));
}

TEST(ChatValues, LimitLinesKeepsEmptyLinesAndShortensLongOnes)
{
    EXPECT_EQ(Chat::limitLines("first\n\nthird", 2, 80), (Chat::LimitedText{"first\n", true}));
    EXPECT_EQ(Chat::limitLines("abcdef\nxy", 5, 4), (Chat::LimitedText{"abcd\u2026\nxy", true}));
    EXPECT_EQ(Chat::limitLines("a\nb", 2, 4), (Chat::LimitedText{"a\nb", false}));
}

TEST(ChatValues, EmojiCharacters)
{
    struct Case {
        const char* text;
        bool single;
    } cases[] = {
        {"👍", true},
        {"👍🏽", true},        // skin tone: first scalar has Emoji_Presentation
        {"❤️", true},          // Emoji scalar + U+FE0F
        {"1️⃣", true},          // keycap sequence
        {"🇩🇪", true},          // regional indicators
        {" 👍\n", true},       // trimmed
        {"1", false},          // Emoji property without presentation
        {"1\u0301", false},    // digit with a combining accent: no emoji mark
        {"a\uFE0F", false},    // letter has no Emoji property
        {"👍👍", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chat::isSingleEmoji(QString::fromUtf8(c.text)), c.single) << c.text;
    EXPECT_TRUE(Chat::hasEmojiMark(QString::fromUtf8("x\u20E3")));
    EXPECT_FALSE(Chat::hasEmojiMark(QString::fromUtf8("👍")));
}

TEST(ChatValues, PictureFromJSON)
{
    EXPECT_FALSE(ChatImage::fromJSON(JSON::object({{"url", "http://x.io/a.png"}})));
    EXPECT_FALSE(ChatImage::fromJSON(JSON::object({{"url", "javascript:alert(1)"}})));
    EXPECT_FALSE(ChatImage::fromJSON(JSON::object({{"url", "relative/a.png"}})));
    EXPECT_FALSE(ChatImage::fromJSON(JSON("")));
    EXPECT_FALSE(ChatImage::fromJSON(JSON(3)));

    const auto path = ChatImage::fromJSON(JSON::object({{"url", "/tmp/a.png"}, {"width", 0}, {"height", 20}, {"alt", 5}}));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (ChatImage{"/tmp/a.png", "", std::nullopt, 20.0}));
    EXPECT_DOUBLE_EQ(path->aspectRatio(), 4.0 / 3.0);

    const auto bare = ChatImage::fromJSON(JSON("https://x.io/a.png"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (ChatImage{"https://x.io/a.png", "", std::nullopt, std::nullopt}));
    EXPECT_DOUBLE_EQ((ChatImage{"/a", "", 300.0, 100.0}).aspectRatio(), 3.0);

    const auto list = ChatImage::listFromJSON(JSON::array({"https://a", 1, "ftp://b", JSON::object({{"url", "file:///c"}})}));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].url, "file:///c");
}

TEST(ChatValues, ChannelTags)
{
    EXPECT_EQ(ChannelTag::fromChannel(QString("slack:C123"), true, std::nullopt)->platform, "Slack");
    EXPECT_EQ(ChannelTag::fromChannel(QString(" Discord : 9 "), true, std::nullopt)->platform, "Discord");
    EXPECT_EQ(ChannelTag::fromChannel(QString("teams:x"), false, std::nullopt)->platform, "teams");
    for (const char* bad : {"slack:", ":C1", "slack", "  "})
        EXPECT_FALSE(ChannelTag::fromChannel(QString(bad), true, std::nullopt)) << bad;
    EXPECT_FALSE(ChannelTag::fromChannel(std::nullopt, true, std::nullopt));

    EXPECT_EQ((ChannelTag{"Slack", true, QString("Ana")}).text(), "From Ana on Slack");
    EXPECT_EQ((ChannelTag{"Slack", true, QString("")}).text(), "From Slack");
    EXPECT_EQ((ChannelTag{"Slack", true, std::nullopt}).text(), "From Slack");
    EXPECT_EQ((ChannelTag{"Slack", false, QString("Ana")}).text(), "Sent to Slack");
}

// A bubble keeps its rarely set members (the reply, its quote, the lone
// link, the channel tag) and a draft or request row its card off the row:
// rows still compare and copy by what they hold, which the store relies on
// to leave a chat alone when a rebuild gives the same rows.
TEST(ChatValues, RowsCompareAndCopyWhatTheyHoldOffTheRow)
{
    Bubble full;
    full.id = "b1";
    full.text = "Sure";
    full.replyTo = QString("a1");
    full.quote = QString("Book the venue");
    full.loneLink = QUrl("https://example.com/venue");
    full.channel = ChannelTag{"Slack", true, QString("Ana")};

    const Bubble copy = full;
    EXPECT_EQ(copy, full);
    EXPECT_EQ(copy.quote, QString("Book the venue"));
    EXPECT_EQ(copy.channel->sender, QString("Ana"));
    // A copy holds its own values: changing it leaves the original.
    Bubble changed = full;
    *changed.quote = "Book the hall";
    EXPECT_EQ(*full.quote, "Book the venue");
    EXPECT_NE(changed, full);

    Bubble bare = full;
    bare.quote.reset();
    EXPECT_NE(bare, full);
    EXPECT_FALSE(bare.quote);
    EXPECT_EQ(bare.quote.value_or(QString("none")), "none");
    bare.loneLink = std::optional<QUrl>();
    EXPECT_FALSE(bare.loneLink);
    Bubble moved = std::move(changed);
    EXPECT_EQ(*moved.quote, "Book the hall");

    // Rows compare through the values, whether or not they share them.
    EXPECT_EQ(ChatRow(full), ChatRow(copy));
    EXPECT_NE(ChatRow(full), ChatRow(bare));
    DraftCard card;
    card.subject = "Venue";
    card.body = "Shall I book it?";
    const ChatRow draft = ChatRow::Draft{"d1", card};
    EXPECT_EQ(draft, ChatRow(ChatRow::Draft{"d1", card}));
    EXPECT_EQ(draft.textLength(), 16);
    card.body = "Shall I book the hall?";
    EXPECT_NE(draft, ChatRow(ChatRow::Draft{"d1", card}));
    const ChatRow request = ChatRow::Request{"r1", RequestCard{RequestCard::Computer{"q1", "Log in", std::nullopt}}};
    EXPECT_EQ(request, ChatRow(ChatRow::Request{"r1", RequestCard{RequestCard::Computer{"q1", "Log in", std::nullopt}}}));
    EXPECT_NE(request, ChatRow(ChatRow::Request{"r1", RequestCard{RequestCard::Computer{"q2", "Log in", std::nullopt}}}));
}

TEST(ChatValues, RichTextDocumentRecognition)
{
    EXPECT_TRUE(Chat::richTextDocument(QString(R"({"type":"doc"})")));
    for (const char* other : {R"({"type":"Doc"})", R"({"type":"paragraph"})", R"([{"type":"doc"}])", R"("doc")",
                              R"({"type":"doc")", R"({"text":"hi"})", "plain words", ""})
        EXPECT_FALSE(Chat::richTextDocument(QString(other))) << other;
    EXPECT_FALSE(Chat::richTextDocument(std::nullopt));
}

// Texts with plain ASCII neighbours are more than one character without
// asking ICU; sequences that mix ASCII with marks still go to it.
TEST(ChatValues, EmojiTestsOfMixedText)
{
    const struct {
        const char* text;
        bool single;
    } cases[] = {
        {"ok", false},
        {"👍 ok", false},
        {"#\uFE0F\u20E3", true}, // keycap "#": ASCII followed by marks
        {"a\r\nb", false},
        {"1\u20E3", true},       // keycap without the variation selector
        {"  ok then", false},    // opening white space before two letters
        {"\t1\u20E3 \n", true},  // white space around a keycap
        {" 1 ", false},          // one digit between spaces
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chat::isSingleEmoji(QString::fromUtf8(c.text)), c.single) << c.text;
}

} // namespace ChatValuesTests
