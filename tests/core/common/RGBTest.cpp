#include "core/common/RGB.h"

#include <gtest/gtest.h>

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
