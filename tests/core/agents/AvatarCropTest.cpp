/*
 * Pins the geometry of cropping a square avatar: zoom and centre give a square in image pixels,
 * which is then scaled to a preview 96 units wide. Stored values may lie out of range, so the
 * checks read the clamped results. Separate cases cover shrinking the image and the file size
 * limit.
 */
#include "core/agents/AvatarCrop.h"

#include <gtest/gtest.h>

#include <limits>

namespace AvatarCropTests {

using pelmar::AvatarCrop;

TEST(AvatarCrop, LandscapeImageCropsItsMiddleSquare)
{
    const AvatarCrop crop(400, 300);
    EXPECT_EQ(crop.side(), 300);
    EXPECT_EQ(crop.clampedCenter(), (AvatarCrop::Point{200, 150}));
    EXPECT_EQ(crop.cropRect(), (AvatarCrop::Rect{50, 0, 300, 300}));
    // 96 / 300 = 0.32. The frame places the whole image, so its x is -50 * 0.32 = -16 and its
    // width 400 * 0.32 = 128.
    EXPECT_DOUBLE_EQ(crop.previewScale(), 0.32);
    const AvatarCrop::Rect frame = crop.previewFrame();
    EXPECT_DOUBLE_EQ(frame.x, -16);
    EXPECT_DOUBLE_EQ(frame.y, 0);
    EXPECT_DOUBLE_EQ(frame.width, 128);
    EXPECT_DOUBLE_EQ(frame.height, 96);
}

TEST(AvatarCrop, StoredZoomOutsideItsRangeIsAbsorbed)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(AvatarCrop(0.5, 200, 150, 400, 300).effectiveZoom(), 1);
    EXPECT_EQ(AvatarCrop(nan, 200, 150, 400, 300).effectiveZoom(), 1);
    EXPECT_EQ(AvatarCrop(10, 200, 150, 400, 300).effectiveZoom(), 5);
    const AvatarCrop crop(400, 300);
    // Infinity falls back to 1, not to the upper limit of 5, as only finite values are clamped.
    EXPECT_EQ(crop.zoomed(inf).zoom, 1);
    EXPECT_EQ(crop.zoomed(10).zoom, 5);
    EXPECT_EQ(crop.zoomed(0.2).zoom, 1);
    EXPECT_EQ(crop.zoomed(nan).zoom, 1);
}

TEST(AvatarCrop, DragMovesTheSquareAgainstThePointerAndStaysInside)
{
    const AvatarCrop crop(400, 300);
    EXPECT_EQ(crop.dragged(50, 0).centerX, 150); // 200 - 50 / 0.32 = 43.75, clamped
    // 10 / 0.32 = 31.25 gives 231.25, below the upper limit of 400 - 150 = 250.
    EXPECT_EQ(crop.dragged(-10, 0).centerX, 200 + 10 / 0.32);
    // A centre that is not a number lands on the lower limit.
    const AvatarCrop lost(1, std::numeric_limits<double>::quiet_NaN(), 150, 400, 300);
    EXPECT_EQ(lost.clampedCenter().x, 150);
    // A square image at zoom 2 keeps its centre within [side/2, width - side/2].
    const AvatarCrop square(2, 1000, -1000, 200, 200);
    EXPECT_EQ(square.clampedCenter(), (AvatarCrop::Point{150, 50}));
}

TEST(AvatarCrop, FittedSizeAndFileLimit)
{
    EXPECT_EQ(AvatarCrop::fittedSize(4000, 3000), (AvatarCrop::Size{1024, 768}));
    // The height would shrink to about 0.34, so it is held at 1.
    EXPECT_EQ(AvatarCrop::fittedSize(3000, 1), (AvatarCrop::Size{1024, 1}));
    EXPECT_EQ(AvatarCrop::fittedSize(1024, 1024), (AvatarCrop::Size{1024, 1024}));
    EXPECT_EQ(AvatarCrop::fittedSize(800, 600), (AvatarCrop::Size{800, 600}));
    // The limit is inclusive: 25 * 1024 * 1024 = 26214400 passes.
    EXPECT_EQ(AvatarCrop::sizeProblem(26'214'400), std::nullopt);
    EXPECT_EQ(AvatarCrop::sizeProblem(26'214'401), QStringLiteral("Choose an image smaller than 25 MB."));
}

} // namespace AvatarCropTests
