/*
 * Checks the list behind DesktopCountryName: the form of its codes, its order, lookup by code and
 * that all threads get the same list. The order test uses countryIndex to turn codes into
 * positions, so two countries can be compared as numbers.
 */
#include "app/kit/DesktopCountryName.h"

#include <gtest/gtest.h>

#include <thread>

namespace CountryNameTests {

using namespace pelmar;

// Gives the first match, or -1 if no entry has exactly this code.
int countryIndex(const QString& code)
{
    const auto& all = DesktopCountryName::all();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].code == code)
            return int(i);
    }
    return -1;
}

TEST(CountryNameTest, TwoLetterCodesWithEnglishNames)
{
    const auto& all = DesktopCountryName::all();
    ASSERT_GT(all.size(), 200);
    for (const DesktopCountryName& country : all) {
        // Must stop the test on failure, as the next line indexes both characters.
        ASSERT_EQ(country.code.size(), 2) << qPrintable(country.code);
        EXPECT_TRUE(country.code[0].isLetter() && country.code[1].isLetter()) << qPrintable(country.code);
        EXPECT_FALSE(country.name.isEmpty()) << qPrintable(country.code);
    }
    // ICU's own names, not Qt's ASCII ones.
    EXPECT_EQ(DesktopCountryName::nameOf("AX"), QString::fromUtf8("Åland Islands"));
    // The apostrophe is the curly U+2019; a straight one would not match.
    EXPECT_EQ(DesktopCountryName::nameOf("CI"), QString::fromUtf8("Côte d’Ivoire"));
    EXPECT_EQ(DesktopCountryName::nameOf("DE"), "Germany");
}

TEST(CountryNameTest, SortsOnScalarValues)
{
    const auto& all = DesktopCountryName::all();
    for (qsizetype i = 1; i < all.size(); ++i) {
        // Composing first makes "Å" the single value U+00C5; decomposed, it would start with a
        // plain "A" and sort among those names. UCS-4 then compares whole code points, not UTF-16
        // halves.
        const QList<uint> a = all[i - 1].name.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> b = all[i].name.normalized(QString::NormalizationForm_C).toUcs4();
        // Fails only if the later name is strictly smaller, so equal neighbours pass.
        EXPECT_FALSE(std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()))
            << qPrintable(all[i - 1].name) << " before " << qPrintable(all[i].name);
    }
    // Accented first letters come after every plain one.
    EXPECT_GT(countryIndex("AX"), countryIndex("ZW"));
    // "Côte d’Ivoire" after every other name starting with C, "Curaçao" included.
    const int ivory = countryIndex("CI");
    // "ô" is U+00F4 and "u" is U+0075, so the second letter already puts "Côte" after "Curaçao".
    for (const DesktopCountryName& country : all) {
        if (country.code != "CI" && country.name.startsWith('C')) {
            EXPECT_LT(countryIndex(country.code), ivory) << qPrintable(country.name);
        }
    }
}

TEST(CountryNameTest, StoredCodesMatchExactly)
{
    // A lower-case code names no entry: the row shows an empty text.
    struct Case {
        const char* code;
        const char* name;
    };
    // Case, length and kind of code all count: only "US" finds a name.
    const Case cases[] = {{"US", "United States"}, {"us", ""}, {"", ""}, {"USA", ""}, {"840", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(DesktopCountryName::nameOf(c.code), QString::fromUtf8(c.name)) << c.code;
}

TEST(CountryNameTest, BuiltOnceFromAnyThread)
{
    const QList<DesktopCountryName>* seen[2] = {};
    std::thread other([&] { seen[0] = &DesktopCountryName::all(); });
    seen[1] = &DesktopCountryName::all();
    // The other thread's slot may be read only after the join.
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(*seen[0], DesktopCountryName::all());
}

} // namespace CountryNameTests
