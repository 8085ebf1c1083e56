/*
 * Checks the emoji picker's logic: ranked search, the recents list, shortcodes typed after a
 * colon, decoding of the catalogue JSON, and the shipped catalogue itself. The search tests run on
 * a four-emoji sample through a wrapper that reduces results to ids, so each expectation fixes
 * both the matches and their order. The last two tests read the real catalogue instead, and the
 * final one compares it with the system's Unicode emoji list when that file can be opened.
 */
#include "core/agents/EmojiCatalog.h"
#include "core/transcript/Bubble.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <array>

#include <gtest/gtest.h>

namespace EmojiCatalogTests {

namespace EmojiCatalog = pelmar::EmojiCatalog;
using pelmar::Emoji;

namespace {

QStringList ids(const QList<Emoji>& emojis)
{
    QStringList result;
    for (const Emoji& e : emojis)
        result << e.id;
    return result;
}

// A small catalogue: "sm" begins the shortcode of smile, a later name word
// of "big smirk", and only the search words of "cat".
const QList<Emoji>& sample()
{
    // Catalogue order matters here: "cat" stands first but is the weakest match for "sm", which
    // occurs only inside "asmall". A search that merely filtered the list would return cat, smile,
    // grin and fail the ranking test.
    static const QList<Emoji> emojis = {
        {"cat", "Cat face", "🐱", {"cat"}, "cat face pet asmall"},
        {"smile", "Smiling face", "😄", {"smile"}, "smiling face smile"},
        {"grin", "Big Smirk", "😁", {"grin"}, "big smirk grin"},
        {"dog", "Dog", "🐶", {"dog"}, "dog pet"},
    };
    return emojis;
}

QStringList search(const QString& query, const QStringList& recents = {}, qsizetype limit = 12)
{
    return ids(EmojiCatalog::search(sample(), query, limit, recents));
}

} // namespace

TEST(EmojiCatalog, SearchRanksPrefixMatchesBeforeWordMatches)
{
    EXPECT_EQ(search("sm"), (QStringList{"smile", "grin", "cat"}));
    EXPECT_EQ(search("  SM "), (QStringList{"smile", "grin", "cat"}));
    // Recents reorder within a tier, never across tiers.
    EXPECT_EQ(search("sm", {"cat", "grin"}), (QStringList{"grin", "smile", "cat"}));
    // No match gives an empty list and does not fall back to the whole catalogue, as a blank query
    // does.
    EXPECT_EQ(search("zebra"), QStringList());
}

TEST(EmojiCatalog, EmptyQueryListsTheCatalogueRecentsFirst)
{
    // A query of spaces counts as empty, and the limit of 2 cuts the catalogue after smile.
    EXPECT_EQ(search("   ", {}, 2), (QStringList{"cat", "smile"}));
    // The repeated "dog" takes one place, so two recents leave one of the three places, which goes
    // to "cat", the first emoji not yet listed.
    EXPECT_EQ(search("", {"dog", "grin", "dog"}, 3), (QStringList{"dog", "grin", "cat"}));
    EXPECT_EQ(search("", {}, 0), QStringList());
}

TEST(EmojiCatalog, NoteRecentMovesToFrontAndKeepsFifty)
{
    EXPECT_EQ(EmojiCatalog::noteRecent("c", {"a", "b", "c", "d"}), (QStringList{"c", "a", "b", "d"}));
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << QString::number(i);
    // The list starts as "0" to "49". Putting "new" in front pushes out the oldest, "49", so the
    // size stays 50 and "48" ends the list.
    const QStringList after = EmojiCatalog::noteRecent("new", fifty);
    ASSERT_EQ(after.size(), 50);
    EXPECT_EQ(after.front(), "new");
    EXPECT_EQ(after.back(), "48");
}

TEST(EmojiCatalog, ShortcodeQueryFollowsTheColonRules)
{
    // A colon opens a query at the start of the text or after a space or an emoji, but not after a
    // letter or slash, which keeps web addresses from triggering it. One character is too short,
    // and capitals and "!" are refused, while "+", "_" and "-" are accepted. U+1D400 is a letter
    // stored as two UTF-16 units, so the character before the colon must be read as a whole code
    // point.
    const struct {
        const char16_t* text;
        std::optional<QString> query;
    } cases[] = {
        {u" :sm", "sm"}, {u":sm", "sm"},  {u"a:sm", std::nullopt}, {u" :s", std::nullopt},
        {u"hi :+1", "+1"}, {u"x :a_b-c", "a_b-c"}, {u" :sM", std::nullopt}, {u" :s!", std::nullopt},
        {u"http://x:ab", std::nullopt}, {u"/:ab", std::nullopt}, {u"😀:ab", "ab"}, {u"no colon", std::nullopt},
        {u"\u00e9:ab", std::nullopt}, {u"\U0001D400:ab", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmojiCatalog::shortcodeQuery(c.text), c.query) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(EmojiCatalog::shortcodeQuery(QString(u" :" + QString(51, u'a'))), std::nullopt);
    // The colon and its query give way to the emoji and a space. Text without a shortcode is kept,
    // with the emoji appended directly.
    EXPECT_EQ(EmojiCatalog::replacingShortcode(u"hi :sm", "😄"), "hi 😄 ");
    EXPECT_EQ(EmojiCatalog::replacingShortcode(u"hi", "😄"), "hi😄 ");
}

TEST(EmojiCatalog, DecodingDropsBadEmojiOneByOneAndBadCategoriesWhole)
{
    // A usable emoji here has five fields. In "custom", b has four, c has six and d has a number
    // among its shortcodes, so a and e remain. The known id "smileys-emotion" takes the built-in
    // label over the file's, and the bare 3 in "broken" discards that category along with its
    // valid emoji.
    const QList<pelmar::EmojiCategory> categories = EmojiCatalog::decode(R"({"categories":[
        {"id":"custom","label":"Mine","emojis":[["a","A","x",["a"],"a"],["b","B","y",["b"]],["c","C","z",[],"c",1],
                                               ["d","D","w",[1],"d"],["e","E","v",["e"],"e"]]},
        {"id":"smileys-emotion","label":"ignored","emojis":[["a","A","x",[],"a"]]},
        {"id":"broken","label":"B","emojis":[["a","A","x",[],"a"], 3]}]})");
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].label, "Mine");
    EXPECT_EQ(ids(categories[0].emojis), (QStringList{"a", "e"}));
    EXPECT_EQ(categories[1].label, "Smileys & emotion");
    EXPECT_TRUE(EmojiCatalog::decode(R"({"categories":[1]})").isEmpty());
}

TEST(EmojiCatalog, ShippedCatalogueFindsByShortcode)
{
    ASSERT_EQ(EmojiCatalog::categories().size(), 9);
    const QList<Emoji> found = EmojiCatalog::search(u"thumbsup", 12, {});
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.front().character.startsWith(QStringLiteral("👍")));
}

// Every emoji offered must be one this platform draws and other clients send:
// of the Unicode version ICU knows, in the fully-qualified form Unicode lists,
// and a single emoji to the bubbles' own test.
TEST(EmojiCatalog, OffersOnlyFullyQualifiedEmojiOfThePlatformsUnicode)
{
    // Stays empty when the list can't be opened, and the qualification check below is then skipped
    // rather than failing for each emoji.
    QSet<QString> qualified;
    QFile test(QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt"));
    if (test.open(QIODevice::ReadOnly)) {
        const QRegularExpression line(QStringLiteral("^([0-9A-F ]+?)\\s*;\\s*fully-qualified"));
        while (!test.atEnd()) {
            const auto match = line.match(QString::fromUtf8(test.readLine()));
            if (!match.hasMatch())
                continue;
            QString text;
            // One emoji may span several code points, so the hex numbers are joined in order:
            // "1F468 200D 1F4BB" becomes a single string of five UTF-16 units.
            for (const QString& hex : match.captured(1).split(u' ', Qt::SkipEmptyParts))
                text += QString::fromUcs4(std::array{char32_t(hex.toUInt(nullptr, 16))}.data(), 1);
            qualified.insert(text);
        }
    }

    const QList<Emoji>& all = EmojiCatalog::all();
    ASSERT_GT(all.size(), 1800);
    for (const Emoji& emoji : all) {
        pelmar::Bubble bubble;
        bubble.text = emoji.character;
        EXPECT_TRUE(bubble.isEmojiOnly()) << emoji.id.toStdString();
        if (!qualified.isEmpty()) {
            EXPECT_TRUE(qualified.contains(emoji.character)) << emoji.id.toStdString() << " is not fully qualified";
        }
    }
}

} // namespace EmojiCatalogTests
