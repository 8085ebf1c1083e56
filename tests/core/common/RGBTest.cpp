#include "core/common/RGB.h"

#include <gtest/gtest.h>

namespace RGBTests {

using pelmar::RGB;

TEST(RGB, ReadsSixAndEightDigitHexWithOrWithoutHash)
{
    EXPECT_EQ(RGB::fromHex(u"#FF0080"), (RGB{1, 0, 128 / 255.0, 1}));
    EXPECT_EQ(RGB::fromHex(u"ff008040"), (RGB{1, 0, 128 / 255.0, 64 / 255.0}));
    // Fewer digits keep the low 24 bits as colour, opaque.
    EXPECT_EQ(RGB::fromHex(u"#fff"), (RGB{0, 15 / 255.0, 1, 1}));
}

TEST(RGB, TextThatIsNotHexReadsAsZero)
{
    EXPECT_EQ(RGB::fromHex(u"#zzzzzz"), (RGB{0, 0, 0, 1}));
    EXPECT_EQ(RGB::fromHex(u"#zzzzzzzz"), (RGB{0, 0, 0, 0}));
    EXPECT_EQ(RGB::fromHex(u""), (RGB{0, 0, 0, 1}));
    // More than 64 bits does not fit.
    EXPECT_EQ(RGB::fromHex(u"#11111111111111111"), (RGB{0, 0, 0, 1}));
}

TEST(RGB, NegativeZeroHashesLikeZero)
{
    EXPECT_EQ(RGB({-0.0, 0, 0, 1}), RGB({0, 0, 0, 1}));
    EXPECT_EQ(qHash(RGB{-0.0, 0, 0, 1}), qHash(RGB{0, 0, 0, 1}));
}

TEST(RGB, ReadsAnOptionalPlusAndFullSixtyFourBits)
{
    EXPECT_EQ(RGB::fromHex(u"#+3366cc"), (RGB{0.2, 0.4, 0.8, 1}));
    EXPECT_EQ(RGB::fromHex(u"#3366CC80"), (RGB{0.2, 0.4, 0.8, 128 / 255.0}));
    EXPECT_EQ(RGB::fromHex(u"+"), (RGB{0, 0, 0, 1}));
    EXPECT_EQ(RGB::fromHex(u"#++3366cc"), (RGB{0, 0, 0, 0})) << "eight characters: read as RRGGBBAA";
    // Leading zeros do not count towards the 64 bits.
    EXPECT_EQ(RGB::fromHex(u"00000000000000000003366cc"), (RGB{0.2, 0.4, 0.8, 1}));
    EXPECT_EQ(RGB::fromHex(u"#1ff0080"), (RGB{1, 0, 128 / 255.0, 1}));
}

TEST(RGB, Hex)
{
    EXPECT_EQ((RGB{0.2, 0.4, 0.8, 0.5}).hex(), "#3366cc");
    EXPECT_EQ((RGB{1.2, -0.1, 0.5, 1}).hex(), "#ff0080");
    for (const char16_t* text : {u"#000000", u"#ffffff", u"#3366cc", u"#0a0b0c"})
        EXPECT_EQ(RGB::fromHex(text).hex(), QString::fromUtf16(text));
}

TEST(RGB, Mixing)
{
    const RGB black{0, 0, 0, 0.3};
    const RGB white{1, 1, 1, 1};
    EXPECT_EQ(black.mix(white, 0.5), (RGB{0.5, 0.5, 0.5, 0.3}));
    EXPECT_EQ(black.mix(white, 1), (RGB{1, 1, 1, 0.3}));

    const RGB blue = RGB::fromHex(u"#3366cc");
    const RGB orange = RGB::fromHex(u"#ff8000");
    for (auto [weight, expected] : {std::pair{1.0, blue}, std::pair{0.0, orange}}) {
        const RGB mixed = (RGB{blue.r, blue.g, blue.b, 0.2}).mixOKLab(orange, weight);
        EXPECT_NEAR(mixed.r, expected.r, 1e-6);
        EXPECT_NEAR(mixed.g, expected.g, 1e-6);
        EXPECT_NEAR(mixed.b, expected.b, 1e-6);
        EXPECT_EQ(mixed.a, 1);
    }
    // Halfway between black and white in OKLab is lighter than the plain
    // average, as perceived lightness is.
    const RGB grey = RGB{0, 0, 0, 1}.mixOKLab(white, 0.5);
    EXPECT_NEAR(grey.r, grey.g, 1e-6);
    EXPECT_NEAR(grey.r, 0.3885, 0.005);
}

TEST(RGB, Luminance)
{
    EXPECT_DOUBLE_EQ((RGB{1, 1, 1, 0}).luminance(), 1);
    EXPECT_DOUBLE_EQ((RGB{0, 0, 0, 1}).luminance(), 0);
    EXPECT_NEAR((RGB{0.03928, 0, 0, 1}).luminance(), 0.2126 * 0.03928 / 12.92, 1e-12);
}

} // namespace RGBTests
