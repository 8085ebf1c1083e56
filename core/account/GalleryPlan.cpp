/*
 * Lays pictures out as one row by trying three layouts in turn: all of them at a common height,
 * then the first two or three with any others folded into the last tile, then the first picture
 * alone. Unknown or unusable sizes are replaced by defaults beforehand, so the fitting steps never
 * meet a missing value.
 */
#include "core/account/GalleryPlan.h"

#include <algorithm>
#include <cmath>

namespace pelmar::GalleryPlan {

namespace {

double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

double aspectOf(const Size& size)
{
    if (size.width && size.height && *size.width > 0 && *size.height > 0 && std::isfinite(*size.width / *size.height))
        return *size.width / *size.height;
    return defaultAspect;
}

// Without a width the height is ignored too; a NaN height fails the comparison and also gets the
// maximum.
double heightOf(const Size& size)
{
    if (!size.width || !size.height || !(*size.height > 0))
        return maxHeight;
    return std::clamp(*size.height, minHeight, maxHeight);
}

} // namespace

double rowWidth(double width)
{
    if (!(width > 0) || width < 82)
        return 0;
    // 400 gives 318 from the first limit, 600 gives 516 from the second, and 700 stops at 560.
    return std::min({width - 82, width * 86 / 100, 560.0});
}

Plan plan(const QList<Size>& sizes, double available, double gap)
{
    const int n = int(sizes.size());
    if (!(available > 0))
        return Plan{maxHeight, {}, n};
    if (n == 0)
        return Plan{maxHeight, {}, 0};

    QList<double> aspects, heights;
    for (const Size& size : sizes) {
        aspects.append(aspectOf(size));
        heights.append(heightOf(size));
    }
    const double rowHeight = std::min(*std::min_element(heights.cbegin(), heights.cend()), maxHeight);

    double total = gap * (n - 1);
    for (const double aspect : aspects)
        total += roundHalfUp(rowHeight * aspect);
    if (total <= available) {
        Plan result{rowHeight, {}, 0};
        for (const double aspect : aspects)
            result.widths.append(std::min(available, roundHalfUp(rowHeight * aspect)));
        return result;
    }

    if (n >= 2) {
        for (int c = std::min(maxTiles, n); c >= 2; --c) {
            double aspectSum = 0;
            double cap = maxHeight;
            for (int i = 0; i < c; ++i) {
                aspectSum += aspects[i];
                cap = std::min(cap, heights[i]);
            }
            if (aspectSum <= 0)
                continue;
            const double gaps = gap * (c - 1);
            // Three large squares in 300 with a gap of 6: (300 - 12) / 3 gives 96, and 12 + 3 * 96
            // fits exactly.
            double h = std::min(std::ceil((available - gaps) / aspectSum), cap);
            const auto rowOf = [&](double height) {
                double width = gaps;
                for (int i = 0; i < c; ++i)
                    width += roundHalfUp(height * aspects[i]);
                return width;
            };
            // Rounding the height up and the widths to whole units can overshoot, so the height
            // drops by one until the row fits.
            while (h > 0 && rowOf(h) > available)
                h -= 1;
            if (h >= minHeight) {
                // The last tile counts itself: five pictures in three tiles give 5 - 3 + 1 = 3.
                Plan result{h, {}, c < n ? n - c + 1 : 0};
                for (int i = 0; i < c; ++i)
                    result.widths.append(std::min(available, roundHalfUp(h * aspects[i])));
                return result;
            }
        }
    }

    const double height = heights.first();
    return Plan{height, {std::min(available, roundHalfUp(height * aspects.first()))}, n >= 2 ? n : 0};
}

} // namespace pelmar::GalleryPlan
