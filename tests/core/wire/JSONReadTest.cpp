/*
 * Checks the JSONRead helpers, which look up a member by key and answer with a null pointer, none
 * or an empty list when it is missing or of another kind. The tests read one shared constant
 * object holding members of many kinds, so a reader can be tried on its own kind and on wrong
 * ones. A last test covers the JSON functions that report failure as none instead of throwing.
 */
#include "core/wire/JSONRead.h"

#include <gtest/gtest.h>

#include <limits>

namespace JSONReadTests {

namespace JR = pelmar::JSONRead;
using pelmar::JSON;

namespace {

// One object holding a member of every kind, read by every reader.
const JSON& sample()
{
    // Built on the first call and kept for the whole run, so the returned reference and the
    // pointers into it stay valid.
    static const JSON value = JSON::object({
        {"empty", ""},
        {"text", "  words \n"},
        {"yes", true},
        {"no", false},
        {"half", 2.5},
        {"negative", -3},
        {"huge", 1e19},
        {"null", nullptr},
        {"list", JSON::array({"a", "", 3, JSON(), "b"})},
        {"nested", JSON::object({{"inner", JSON::object({{"deep", "found"}})}})},
    });
    return value;
}

} // namespace

TEST(JSONRead, StringReadersTellEmptyFromMissingAndNeverConvert)
{
    const JSON& v = sample();
    EXPECT_EQ(JR::optString(v, u"empty"), QString(""));
    // An empty string counts as no text here, while optString above still reports it as present.
    EXPECT_EQ(JR::text(v, u"empty"), std::nullopt);
    EXPECT_EQ(JR::text(v, u"text"), QString("  words \n"));
    EXPECT_EQ(JR::trimmed(v, u"text"), QString("words"));
    EXPECT_EQ(JR::trimmed(v, u"empty"), std::nullopt);
    // Emptiness is judged before trimming: " \n" is not empty, so it gives a present "", while ""
    // itself gives none.
    EXPECT_EQ(JR::trimmed(JSON::object({{"blank", " \n"}}), u"blank"), QString(""));
    EXPECT_EQ(JR::stringOr(v, u"half", "fallback"), "fallback");
    EXPECT_EQ(JR::string(v, u"yes"), nullptr);
    EXPECT_EQ(JR::textPtr(v, u"missing"), nullptr);
    EXPECT_TRUE(JR::hasText(v, u"text", u"  words \n"));
    EXPECT_FALSE(JR::hasText(v, u"text", u"words"));
}

TEST(JSONRead, FlagsNumbersAndWholeNumbers)
{
    const JSON& v = sample();
    EXPECT_TRUE(JR::flag(v, u"yes"));
    EXPECT_FALSE(JR::flag(v, u"no"));
    EXPECT_FALSE(JR::flag(v, u"text"));
    EXPECT_EQ(JR::boolean(v, u"no"), false);
    EXPECT_EQ(JR::boolean(v, u"half"), std::nullopt);
    EXPECT_EQ(JR::number(v, u"half"), 2.5);
    EXPECT_EQ(JR::number(v, u"yes"), std::nullopt);
    EXPECT_EQ(JR::positive(v, u"half"), 2.5);
    EXPECT_EQ(JR::positive(v, u"negative"), std::nullopt);
    // Rounds half away from zero, so 2.5 gives 3; 1e19 is past the 64-bit limit of about 9.22e18
    // and gives none.
    EXPECT_EQ(JR::whole(v, u"half"), 3);
    EXPECT_EQ(JR::whole(v, u"negative"), -3);
    EXPECT_EQ(JR::whole(v, u"huge"), std::nullopt);
}

TEST(JSONRead, MembersObjectsArraysAndNestedReads)
{
    const JSON& v = sample();
    // A member holding null is found by member but counts as absent for nonNull.
    ASSERT_NE(JR::member(v, u"null"), nullptr);
    EXPECT_EQ(JR::nonNull(v, u"null"), nullptr);
    EXPECT_NE(JR::nonNull(v, u"no"), nullptr);
    EXPECT_EQ(JR::object(v, u"list"), nullptr);
    EXPECT_NE(JR::object(v, u"nested"), nullptr);
    ASSERT_NE(JR::array(v, u"list"), nullptr);
    EXPECT_EQ(JR::array(v, u"list")->size(), 5);
    // Of the five elements "a", "", 3, null and "b", texts drops the empty string and what is not
    // a string; strings drops only the latter.
    EXPECT_EQ(JR::texts(v, u"list"), QStringList({"a", "b"}));
    EXPECT_EQ(JR::strings(v, u"list"), QStringList({"a", "", "b"}));
    EXPECT_TRUE(JR::texts(v, u"text").isEmpty());
    EXPECT_EQ(JR::elements(v, u"list"), *JR::array(v, u"list"));
    EXPECT_TRUE(JR::elements(v, u"nested").isEmpty());
    // Missing links of a chain read as null, never as an error.
    EXPECT_EQ(JR::text(JR::at(JR::at(v, u"nested"), u"inner"), u"deep"), QString("found"));
    EXPECT_EQ(JR::text(JR::at(JR::at(v, u"missing"), u"inner"), u"deep"), std::nullopt);
    EXPECT_TRUE(JR::at(v, u"missing").isNull());
    // Nothing is read from a value that is not an object.
    for (const JSON& notObject : {JSON(), JSON("text"), JSON::array({JSON::object({{"k", "v"}})})})
        EXPECT_EQ(JR::member(notObject, u"k"), nullptr);
}

TEST(JSONRead, TheTryFormsAnswerNoneWhereParsingOrEncodingFails)
{
    EXPECT_EQ(JSON::tryParse("{\"a\": [1, true]}"), JSON::object({{"a", JSON::array({1, true})}}));
    EXPECT_EQ(JSON::tryParse("7"), JSON(7));
    // Empty input, an open object, a trailing comma, a cut word and a byte that is not UTF-8.
    for (const char* bad : {"", "{", "[1,]", "nul", "\"\xff\""})
        EXPECT_EQ(JSON::tryParse(QByteArray(bad)), std::nullopt) << bad;
    EXPECT_EQ(JSON::tryParseText(QStringLiteral("\"\u00e9\"")), JSON(QStringLiteral("\u00e9")));
    EXPECT_EQ(JSON::tryParseText(QStringLiteral("{nope}")), std::nullopt);
    EXPECT_EQ(JSON::object({{"b", 1}, {"a", "/"}}).tryEncodedData(), QByteArray("{\"a\":\"/\",\"b\":1}"));
    // One number that cannot be written makes the whole array fail; no partial text comes back.
    EXPECT_EQ(JSON::array({std::numeric_limits<double>::quiet_NaN()}).tryEncodedData(), std::nullopt);
}

} // namespace JSONReadTests
