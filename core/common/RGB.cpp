#include "core/common/RGB.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

quint64 hexNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 16)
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
    if (digits.size() == 8)
        return {channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0)};
    return {channel(value, 16), channel(value, 8), channel(value, 0), 1.0};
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
