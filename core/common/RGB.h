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

    // "#RRGGBB", "RRGGBB" or "#RRGGBBAA" (any case); text that is not a
    // hexadecimal number of at most 64 bits reads as 0. Never fails.
    static RGB fromHex(QStringView text);
};

size_t qHash(const RGB& colour, size_t seed = 0);

} // namespace pelmar
