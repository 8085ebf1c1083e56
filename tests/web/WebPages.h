#pragma once

#include "ScreenHarness.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace pelmar::webtest {

using screentest::waitFor;

// The rows and columns of an image whose pixels `ink` picks; an empty
// rectangle when none does.
inline QRect inkBounds(const QImage& image, const std::function<bool(QColor)>& ink)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline int countPixels(const QImage& image, const std::function<bool(QColor)>& pick)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += pick(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Spins the event loop for a while (pages settle, fonts arrive).
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    waitFor([&] { return deadline.hasExpired(); }, ms + 1000);
}

} // namespace pelmar::webtest
