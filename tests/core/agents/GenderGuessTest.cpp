/*
 * Checks the string hash and the guess of a gender from a name, both of which must give the same
 * answer on each run. The hash is pinned to exact values, and the name lists are checked for size
 * and overlap before the guesses that depend on them.
 */
#include "core/agents/AgentVoices.h"

#include <gtest/gtest.h>

namespace GenderGuessTests {

namespace AgentVoices = pelmar::AgentVoices;

TEST(StableHash, IsFnv1aOverUtf16Units)
{
    // With no input the hash is the FNV-1a starting value, unchanged.
    EXPECT_EQ(AgentVoices::stableHash(u""), 2166136261u);
    EXPECT_EQ(AgentVoices::stableHash(u"abc"), 440920331u);
    // Precomposed and decomposed forms differ; a non-BMP character feeds
    // both of its surrogates.
    EXPECT_NE(AgentVoices::stableHash(u"\u00e9"), AgentVoices::stableHash(u"e\u0301"));
    EXPECT_NE(AgentVoices::stableHash(u"\U0001F600"), AgentVoices::stableHash(u"\xD83D"));
}

TEST(GenderGuess, NameSetsAreDisjointAndOfTheirSizes)
{
    EXPECT_EQ(AgentVoices::femaleNames().size(), 1874);
    EXPECT_EQ(AgentVoices::maleNames().size(), 1396);
    // A name in both sets would have no clear answer.
    for (const QString& name : AgentVoices::femaleNames())
        EXPECT_FALSE(AgentVoices::maleNames().contains(name)) << name.toStdString();
    for (const char* name : {"mary", "anais", "zoe"})
        EXPECT_TRUE(AgentVoices::femaleNames().contains(QString::fromLatin1(name))) << name;
    for (const char* name : {"john", "enzo"})
        EXPECT_TRUE(AgentVoices::maleNames().contains(QString::fromLatin1(name))) << name;
}

TEST(GenderGuess, HonorificsAndFirstNameDecide)
{
    // A gendered title outweighs the name, so "Mr Mary" is male, while "Dr" is skipped with or
    // without its dot. After that the first word alone counts, which is why "Agent Mary" gives
    // nothing. Accents and case are ignored.
    const struct {
        const char16_t* name;
        std::optional<QString> gender;
    } cases[] = {
        {u"Mary Smith", "female"},
        {u"Dr Mary", "female"},
        {u"Dr. Mary Smith", "female"},
        {u"Mr Mary", "male"},
        {u"Mrs Smithereensworth", "female"},
        {u"Dr", std::nullopt},
        {u"Agent Mary", std::nullopt},
        {u"", std::nullopt},
        {u"John", "male"},
        {u"ZO\u00cb", "female"},
        {u"Zo\u00eb", "female"},
        {u"\u00f8enzo", "male"},
        {u"42 -- ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentVoices::guessGender(c.name), c.gender) << QString::fromUtf16(c.name).toStdString();
}

TEST(GenderGuess, StripDiacriticsKeepsBaseLetters)
{
    // The text is decomposed first, so accents stand as separate marks that can be removed without
    // losing their letters.
    EXPECT_EQ(AgentVoices::stripDiacritics(QString::fromUtf16(u"Zoe\u0308 Ma\u0300").normalized(QString::NormalizationForm_D)),
              QStringLiteral("Zoe Ma"));
}

} // namespace GenderGuessTests
