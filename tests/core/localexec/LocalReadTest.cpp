#include "core/localexec/LocalRead.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace LocalReadTests {

using namespace pelmar;
using LocalRead::Kind;

TEST(LocalRead, KindOfTheFirstBytes)
{
    QByteArray text(100, 'a');
    QByteArray fourFeeds = text, fiveFeeds = text;
    for (int i = 0; i < 4; ++i)
        fourFeeds[10 * i] = '\x0c';
    for (int i = 0; i < 5; ++i)
        fiveFeeds[10 * i] = '\x0c';
    QByteArray zero = text;
    zero[50] = '\0';
    struct Case {
        const char* name;
        QByteArray bytes;
        Kind kind;
    };
    const Case cases[] = {
        {"empty", {}, Kind::Text},
        {"png", QByteArray("\x89PNG\r\n\x1a\n", 8), Kind::Image},
        {"gif89a", QByteArray("GIF89a\0\0\0\0\0\0\0\0", 14), Kind::Image},
        {"gif88a", QByteArray("GIF88a\0\0\0\0\0\0\0\0", 14), Kind::Binary},
        {"four form feeds", fourFeeds, Kind::Text},
        {"five form feeds", fiveFeeds, Kind::Binary},
        {"a zero byte", zero, Kind::Binary},
        {"utf-16le without a mark", QByteArray("h\0e\0l\0l\0o\0", 10), Kind::Text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalRead::kind(c.bytes), c.kind) << c.name;
}

TEST(LocalRead, DecodingAnyUnicodeFormOrLatin1)
{
    EXPECT_EQ(LocalRead::decodeText(QByteArray("h\0i\0!\0!\0", 8)), QStringLiteral("hi!!"));
    EXPECT_EQ(LocalRead::decodeText(QByteArray("\xff\xfeh\0i\0", 6)), QStringLiteral("hi"));
    EXPECT_EQ(LocalRead::decodeText("a\r\nb\r\n"), QStringLiteral("a\nb\n"));
    QByteArray mostlyLF;
    for (int i = 0; i < 29; ++i)
        mostlyLF += "x\n";
    mostlyLF += "y\r\n";
    EXPECT_TRUE(LocalRead::decodeText(mostlyLF).contains(u'\r'));
    EXPECT_EQ(LocalRead::decodeText("caf\xe9"), QStringLiteral("café"));
    EXPECT_EQ(LocalRead::decodeText("\xef\xbb\xbfok"), QStringLiteral("ok"));
}

TEST(LocalRead, WindowsOfLinesAndTheCap)
{
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QString::number(i);
    const QString text = lines.join(u'\n');
    EXPECT_EQ(LocalRead::lineCount(text), 10);
    EXPECT_EQ(LocalRead::lineCount(QStringLiteral("a\n")), 2);
    EXPECT_EQ(LocalRead::window(text, 10, -3, std::nullopt), (LocalRead::Window{"8\n9\n10", true}));
    EXPECT_EQ(LocalRead::window(text, 10, 4, 2), (LocalRead::Window{"4\n5", true}));
    EXPECT_EQ(LocalRead::window(text, 10, 11, std::nullopt), (LocalRead::Window{text, false}));
    EXPECT_EQ(LocalRead::window(text, 10, 0, 1), (LocalRead::Window{"1", true}));
}

TEST(LocalRead, WindowsTakeAnyNumbersTheServiceSends)
{
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines << QString::number(i);
    const QString text = lines.join(u'\n');
    const auto span = [&](int from, int to) { return lines.mid(from - 1, to - from + 1).join(u'\n'); };
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    const struct {
        std::optional<qint64> offset;
        std::optional<qint64> limit;
        LocalRead::Window expected;
    } cases[] = {
        // Further back than the first line reads from the first line.
        {least, std::nullopt, {text, true}},
        {least, 3, {span(1, 3), true}},
        {-2001, 2, {span(1, 2), true}},
        {1100, 9223372036854774784, {span(1100, 2000), true}},
        {1100, most, {span(1100, 2000), true}},
        {-5, most, {span(1996, 2000), true}},
        {most, 1, {text, false}},
        {2001, std::nullopt, {text, false}},
        {5, least, {QString(), true}},
        {5, -1, {QString(), true}},
        {std::nullopt, most, {text, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalRead::window(text, 2000, c.offset, c.limit), c.expected)
            << c.offset.value_or(0) << " " << c.limit.value_or(0);
    const QString big = QString(8388607, u'a') + QStringLiteral("😀");
    const auto capped = LocalRead::capText(big);
    EXPECT_TRUE(capped.truncated);
    EXPECT_EQ(capped.text.size(), 8388608);
    EXPECT_EQ(capped.text.back(), QChar::ReplacementCharacter);
}

TEST(LocalRead, PathsAndTypes)
{
    EXPECT_EQ(LocalRead::unsupportedMessage("/tmp/archive.ZIP"),
              QStringLiteral("Binary files of type .zip are not supported by the read executor"));
    EXPECT_EQ(LocalRead::unsupportedMessage("/tmp/blob"),
              QStringLiteral("Binary files without an extension are not supported by the read executor"));
    EXPECT_TRUE(LocalRead::isPDF("/a/b.PDF"));
    EXPECT_TRUE(LocalRead::isVideo("/a/b.mkv"));
    EXPECT_EQ(LocalRead::expandPath("file://~/x", "/r", "/home/u"), QStringLiteral("/home/u/x"));
    EXPECT_EQ(LocalRead::expandPath("a/../b", "/r", "/home/u"), QStringLiteral("/r/b"));
}

} // namespace LocalReadTests
