/*
 * Converts colours between hex text, stored components, OKLab and luminance. Parsing gathers the
 * digits into one 64-bit integer and cuts a byte out of it for each component. An OKLab mix
 * decodes both colours to linear light, interpolates in OKLab and takes the same steps back,
 * limiting the result at the end. The plain mix limits nothing.
 */
#include "core/common/RGB.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Reads the whole text or nothing: a single foreign character gives 0, not the value of the digits
// before it.
quint64 hexNumber(QStringView text)
{
    const QStringView digits = text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.isEmpty())
        return 0;
    quint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return 0;
        if (value >> 60 != 0) // one more digit would not fit in 64 bits
            return 0;
        // Makes room for four bits and fills them: for "1f", 1 becomes 16 | 15 = 31.
        value = value << 4 | quint64(digit);
    }
    return value;
}

double channel(quint64 value, int shift)
{
    return double((value >> shift) & 0xFF) / 255.0;
}

} // namespace

RGB RGB::fromHex(QStringView text)
{
    const QStringView digits = text.startsWith(u'#') ? text.mid(1) : text;
    const quint64 value = hexNumber(digits);
    // Eight characters put the alpha in the lowest byte. With any other length the lowest 24 bits
    // are the colour, higher digits are ignored and the result is opaque.
    if (digits.size() == 8)
        return {channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0)};
    return {channel(value, 16), channel(value, 8), channel(value, 0), 1.0};
}

namespace {

double limited(double c)
{
    // Not a number counts as nothing rather than reaching an integer cast.
    return std::isnan(c) ? 0.0 : std::clamp(c, 0.0, 1.0);
}

struct OKLab {
    double L, a, b;
};

double decodeSRGB(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double encodeSRGB(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Björn Ottosson's published matrices, from linear sRGB.
OKLab toOKLab(const RGB& colour)
{
    const double r = decodeSRGB(colour.r), g = decodeSRGB(colour.g), b = decodeSRGB(colour.b);
    // std::cbrt also takes negative sums, which components outside 0...1 can produce; std::pow
    // with a fractional exponent would give NaN for them.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

RGB fromOKLab(const OKLab& lab)
{
    // Cubing undoes the cube root taken in toOKLab, so the two functions must change together.
    const double l = std::pow(lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    // A mix can fall outside what sRGB can show, hence the limits. A negative channel takes the
    // straight branch of encodeSRGB, so std::pow never sees it.
    return {limited(encodeSRGB(r)), limited(encodeSRGB(g)), limited(encodeSRGB(b)), 1.0};
}

double linearForLuminance(double c)
{
    // The threshold differs from the one in decodeSRGB, so sharing one function would change the
    // result for components between the two.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QString RGB::hex() const
{
    // Limits before the cast, so each component fits two digits: 0.5 becomes 127.5, rounds to 128
    // and is written "80".
    auto byte = [](double c) { return int(std::round(limited(c) * 255)); };
    return QString::asprintf("#%02x%02x%02x", byte(r), byte(g), byte(b));
}

RGB RGB::mix(const RGB& other, double t) const
{
    return {r + t * (other.r - r), g + t * (other.g - g), b + t * (other.b - b), a};
}

RGB RGB::mixOKLab(const RGB& other, double weight) const
{
    const OKLab s = toOKLab(*this);
    const OKLab o = toOKLab(other);
    // The step towards `other` is what `weight` leaves over: a weight of 0.25 goes 0.75 of the
    // way.
    const double k = 1 - weight;
    return fromOKLab({s.L + k * (o.L - s.L), s.a + k * (o.a - s.a), s.b + k * (o.b - s.b)});
}

double RGB::luminance() const
{
    return 0.2126 * linearForLuminance(r) + 0.7152 * linearForLuminance(g) + 0.0722 * linearForLuminance(b);
}

size_t qHash(const RGB& colour, size_t seed)
{
    // Adding 0.0 turns -0 into +0, so equal colours hash alike.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, ::qHash(colour.r + 0.0));
    seed = combine(seed, ::qHash(colour.g + 0.0));
    seed = combine(seed, ::qHash(colour.b + 0.0));
    return combine(seed, ::qHash(colour.a + 0.0));
}

} // namespace pelmar
