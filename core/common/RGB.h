#pragma once

#include <QString>

#include <cstddef>

namespace pelmar {

// A plain colour: red, green, blue and opacity, each from 0 to 1. The core
// has no QtGui, so views turn it into a QColor themselves.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGB&) const = default;

    // "#RRGGBB", "RRGGBB" or "#RRGGBBAA" (any case, an optional "+" before
    // the digits); text that is not a hexadecimal number of at most 64 bits
    // reads as 0. Never fails. There is no short form: "abc" is 0x000ABC.
    static RGB fromHex(QStringView text);

    // "#" and six lower-case hex digits; components are limited to 0...1
    // and alpha is not written.
    QString hex() const;
    // Each of red, green and blue moved by `t` towards `other`, as stored
    // (no gamma); the alpha stays this colour's.
    RGB mix(const RGB& other, double t) const;
    // A perceptual mix in the OKLab space: `weight` is this colour's share
    // (1 gives this colour, 0 the other). Opaque, components within 0...1.
    RGB mixOKLab(const RGB& other, double weight) const;
    // Relative luminance of red, green and blue (alpha ignored): 0 for
    // black, 1 for white.
    double luminance() const;
};

size_t qHash(const RGB& colour, size_t seed = 0);

} // namespace pelmar
