#include "app/ui/PopoverPlace.h"

#include <gtest/gtest.h>

namespace PopoverPlaceTests {

using namespace pelmar;
using Side = PopoverPlace::Side;
using Align = PopoverPlace::Align;

// A window at (100, 50), 1000 × 700; a popover of 300 × 320.
TEST(PopoverPlace, PrefersItsSideThenFlipsThenMovesInsideTheWindow)
{
    const QRect window(100, 50, 1000, 700);
    const QSize size(300, 320);
    const struct {
        const char* what;
        QRect anchor;
        Side prefer;
        Align align;
        int gap;
        QPoint at;
    } cases[] = {
        {"room below: below, centred", {500, 100, 100, 20}, Side::below, Align::centre, 0, {400, 120}},
        {"the gap parts it from the anchor", {500, 100, 100, 20}, Side::below, Align::centre, 6, {400, 126}},
        {"no room below: above", {500, 600, 100, 20}, Side::below, Align::centre, 0, {400, 280}},
        {"no room above: below", {500, 100, 100, 20}, Side::above, Align::centre, 0, {400, 120}},
        {"room on neither side: moved up to fit", {500, 360, 100, 80}, Side::below, Align::centre, 0, {400, 430}},
        {"past the right edge: moved in", {1050, 100, 40, 20}, Side::below, Align::centre, 0, {800, 120}},
        {"past the left edge: moved in", {110, 100, 40, 20}, Side::below, Align::centre, 0, {100, 120}},
        {"leading edge on the anchor's", {300, 100, 100, 20}, Side::below, Align::leading, 0, {300, 120}},
        {"trailing edge on the anchor's", {300, 100, 100, 20}, Side::below, Align::trailing, 4, {100, 124}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopoverPlace::within({size, c.anchor, c.prefer, c.align, c.gap}, window), c.at) << c.what;

    // Larger than the window: its top left corner stays in.
    EXPECT_EQ(PopoverPlace::within({QSize(1200, 900), QRect(500, 100, 10, 10)}, window), QPoint(100, 50));
}

} // namespace PopoverPlaceTests
