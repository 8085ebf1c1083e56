#include "core/viewers/JSONTree.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace JSONTreeTests {

using namespace pelmar;

QStringList jsonTreeNames(const JSONTree& tree)
{
    QStringList names;
    for (qsizetype i = 0; i < tree.childCount(); ++i)
        names << tree.childName(i);
    return names;
}

TEST(JSONTree, RefusesAnythingButOneValue)
{
    const char* refused[] = {"", "  ", "{", "[1,]", "{\"a\":1,}", "01", "\f1", "1 2", "[1]]", "tru", "-",
                             "1.", "1e", "\"a\nb\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "{1:2}", "[1 2]"};
    for (const char* text : refused)
        EXPECT_EQ(JSONTree::parse(QString::fromUtf8(text)), std::nullopt) << text;
    EXPECT_EQ(JSONTree::parse(u" 7 "), JSONTree::makeNumber(7));
    EXPECT_EQ(JSONTree::parse(u"\t[true, false, null]\r\n")->items.size(), 3u);
}

TEST(JSONTree, MemberOrder)
{
    const std::optional<JSONTree> tree = JSONTree::parse(u"{\"b\":1,\"10\":2,\"a\":3,\"2\":4,\"02\":5}");
    ASSERT_TRUE(tree);
    EXPECT_EQ(jsonTreeNames(*tree), (QStringList{"2", "10", "b", "a", "02"}));

    const std::optional<JSONTree> twice = JSONTree::parse(u"{\"a\":1,\"b\":0,\"a\":2}");
    ASSERT_TRUE(twice);
    EXPECT_EQ(jsonTreeNames(*twice), (QStringList{"a", "b"}));
    EXPECT_EQ(twice->members[0].value, JSONTree::makeNumber(2));

    const std::optional<JSONTree> odd = JSONTree::parse(u"{\"4294967295\":1,\"-1\":2,\"4294967294\":3,\"0\":4}");
    EXPECT_EQ(jsonTreeNames(*odd), (QStringList{"0", "4294967294", "4294967295", "-1"}));

    const std::optional<JSONTree> list = JSONTree::parse(u"[1,2,3]");
    const auto children = JSONTree::children(*list);
    ASSERT_TRUE(children);
    EXPECT_EQ((*children)[2].name, QStringLiteral("2"));
    EXPECT_EQ(JSONTree::children(JSONTree::makeString(QStringLiteral("x"))), std::nullopt);
}

TEST(JSONTree, DepthLimit)
{
    const auto nested = [](int depth, const QString& inner) -> QString {
        return QString(depth, u'[') + inner + QString(depth, u']');
    };
    EXPECT_TRUE(JSONTree::parse(nested(512, QString())));
    EXPECT_FALSE(JSONTree::parse(nested(513, QString())));
    EXPECT_FALSE(JSONTree::parse(nested(512, QStringLiteral("1"))));
    // A hostile depth fails quickly without running out of stack.
    EXPECT_FALSE(JSONTree::parse(nested(200000, QString())));
}

TEST(JSONTree, StringEscapes)
{
    const struct {
        const char* json;
        std::u16string text;
    } cases[] = {
        {R"("\uD83D\uDE00")", u"\U0001F600"},
        {R"("\uD83D")", u"\uFFFD"},
        {R"("\uDE00")", u"\uFFFD"},
        {R"("\uD83Dx")", u"\uFFFDx"},
        {R"("\uD83D\n")", u"\uFFFD\n"},
        {R"("\uD83D\uD83D\uDE00")", u"\uFFFD\U0001F600"},
        {R"("\u00e9\u00E9")", u"éé"},
        {R"("\/\b\f\t\"\\")", u"/\b\f\t\"\\"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", u"café \U0001F600"},
    };
    for (const auto& c : cases) {
        const std::optional<JSONTree> tree = JSONTree::parse(QString::fromUtf8(c.json));
        ASSERT_TRUE(tree) << c.json;
        EXPECT_EQ(tree->text, QString::fromStdU16String(c.text)) << c.json;
    }
    EXPECT_EQ(JSONTree::quoted(u"a\tb\u0001\"/é"), QStringLiteral("\"a\\tb\\u0001\\\"/é\""));
}

TEST(JSONTree, NumberTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1e21", "1e+21"},     {"1e20", "100000000000000000000"}, {"0.1", "0.1"},      {"1e-7", "1e-7"},
        {"0.000001", "0.000001"}, {"-0", "0"},                   {"1.5e-7", "1.5e-7"}, {"123.456", "123.456"},
        {"-42", "-42"},        {"1e400", "null"},                 {"1e-400", "0"},     {"12345678901234567890", "12345678901234567000"},
    };
    for (const auto& [json, text] : cases) {
        const std::optional<JSONTree> tree = JSONTree::parse(QString::fromUtf8(json));
        ASSERT_TRUE(tree) << json;
        EXPECT_EQ(JSONTree::scalarText(*tree), QString::fromUtf8(text)) << json;
    }
    EXPECT_EQ(JSONTree::numberText(std::nan("")), QStringLiteral("null"));
    EXPECT_EQ(JSONTree::scalarText(*JSONTree::parse(u"[null,true]")), QString());
}

TEST(JSONTree, Summaries)
{
    EXPECT_EQ(JSONTree::summary(true, 1), QStringLiteral("[1 item]"));
    EXPECT_EQ(JSONTree::summary(true, 0), QStringLiteral("[0 items]"));
    EXPECT_EQ(JSONTree::summary(false, 12), QStringLiteral("{12 keys}"));
    EXPECT_EQ(JSONTree::summary(false, 1), QStringLiteral("{1 key}"));
}

} // namespace JSONTreeTests
