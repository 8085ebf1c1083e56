// Number literals from outside: every finite one reads as the double a
// correctly rounded strtod gives, one beyond the range of doubles is an
// error, and none can crash the reader.
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>
#include <string>

namespace JSONNumbersTests {

using pelmar::JSON;
using pelmar::JSONError;

namespace {

// The number `text` reads as, or none when parsing fails.
std::optional<double> parsedNumber(const std::string& text)
{
    try {
        return JSON::parseData(QByteArray::fromStdString(text)).numberValue();
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// strtod of the "C" locale: the test runner's application object may have
// switched the process to one whose decimal point is a comma.
double referenceStrtod(const std::string& text, bool& overflow)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    errno = 0;
    const double value = strtod_l(text.c_str(), nullptr, c);
    overflow = errno == ERANGE && std::isinf(value);
    return value;
}

} // namespace

TEST(JSONNumbers, LiteralsThatOnceCrashedOrReadWrongGiveTheirValue)
{
    constexpr double max = std::numeric_limits<double>::max();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    const std::string maxAsInteger = "17976931348623157" + std::string(292, '0');
    const struct {
        std::string text;
        std::optional<double> expected; // none: a parse error
    } cases[] = {
        {"1.0000000000000001e-333", 0.0},
        {"0e38", 0.0},
        {"0E+57", 0.0},
        {"-0E88", -0.0},
        {"-0E+596", -0.0},
        {"-0", -0.0},
        {"0.0e400", 0.0},
        {"9e308", std::nullopt},
        {"2e308", std::nullopt},
        {"2222222231111111112222222222e308", std::nullopt},
        {"1.7976931348623159e308", std::nullopt},
        {"-1e2147483648", std::nullopt},
        {"1e-2147483649", 0.0},
        {"-1e-400", -0.0},
        {"2.4703282292062327e-324", 0.0},
        {"2.4703282292062328e-324", tiny},
        {"1.7976931348623157e308", max},
        {maxAsInteger, max},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775808", -9223372036854775808.0},
        {"9007199254740993", 9007199254740992.0}, // ties go to even
        {"0.1", 0.1},
        {"-12.5e-1", -1.25},
        {"1E+002", 100.0},
        // Not JSON numbers at all.
        {"01", std::nullopt},
        {"-01", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"+1", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1.e5", std::nullopt},
        {"Infinity", std::nullopt},
        {"-NaN", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = parsedNumber(c.text);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        if (read) {
            EXPECT_TRUE(sameBits(*read, *c.expected)) << c.text << " read as " << *read;
        }
    }
    // Inside containers too, and a bad number spoils the whole document.
    const JSON array = JSON::parseData("[1.0000000000000001e-333,-0E+596,{\"n\":0e38}]");
    EXPECT_EQ(array, JSON::array({0.0, 0.0, JSON::object({{"n", 0}})}));
    EXPECT_TRUE(std::signbit(*array.element(1)->numberValue()));
    EXPECT_THROW(JSON::parseData("{\"a\":[1,2,9e308]}"), JSONError);
}

TEST(JSONNumbers, GeneratedLiteralsReadExactlyAsStrtodReadsThem)
{
    std::mt19937_64 random(20260126);
    const auto below = [&](unsigned n) { return unsigned(random() % n); };
    const auto digits = [&](std::string& out, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            out += char('0' + below(10));
    };
    int differences = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string literal;
        if (below(2))
            literal += '-';
        // Integer part: a zero, or up to 40 digits without a leading zero.
        if (const unsigned length = below(41); length == 0) {
            literal += '0';
        } else {
            literal += char('1' + below(9));
            digits(literal, length - 1);
        }
        if (below(2)) {
            literal += '.';
            literal += std::string(below(4) == 0 ? below(30) : 0, '0');
            digits(literal, 1 + below(40));
        }
        if (below(3)) {
            literal += below(2) ? 'e' : 'E';
            if (const unsigned sign = below(3); sign > 0)
                literal += sign == 1 ? '+' : '-';
            literal += std::string(below(3), '0');
            literal += std::to_string(below(701));
        }
        bool overflow = false;
        const double expected = referenceStrtod(literal, overflow);
        // Alternately bare, in an array and as a member.
        const std::string document = i % 3 == 0 ? literal
            : i % 3 == 1                         ? "[" + literal + "]"
                                                 : "{\"n\":" + literal + "}";
        std::optional<double> read;
        try {
            const JSON value = JSON::parseData(QByteArray::fromStdString(document));
            read = i % 3 == 0 ? value.numberValue()
                : i % 3 == 1  ? value.element(0)->numberValue()
                              : value.value(u"n")->numberValue();
        } catch (const JSONError&) {
        }
        const bool right = overflow ? !read : read && sameBits(*read, expected);
        if (!right && ++differences <= 10) {
            ADD_FAILURE() << literal << " read as " << (read ? QString::number(*read, 'g', 17).toStdString() : "an error")
                          << ", strtod gives " << QString::number(expected, 'g', 17).toStdString();
        }
    }
    EXPECT_EQ(differences, 0);
}

} // namespace JSONNumbersTests
