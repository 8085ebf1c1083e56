/*
 * Works out the square cut from a source image and where that image lies in the preview. The
 * effective zoom gives the side, the side limits the centre, and the rectangles are built from
 * both, so stored values out of range do not reach them. dragged() and zoomed() leave this crop
 * alone and return a new one with the limited centre stored.
 */
#include "core/agents/AvatarCrop.h"

#include "core/common/L10n.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

double clampedAxis(double center, double extent, double half)
{
    // Here the lower limit exceeds the upper one; without this return the final min could place
    // the square's edge before 0.
    if (extent - half < half)
        return half;
    // A centre that is not a number fails both comparisons and would pass
    // through std::max/min; it lands on the lower limit instead.
    if (!(center >= half))
        return half;
    return std::min(center, extent - half);
}

double limitedZoom(double zoom)
{
    // std::clamp would let a NaN through. Infinity also lands on the minimum, not the maximum.
    if (!std::isfinite(zoom))
        return AvatarCrop::minZoom;
    return std::clamp(zoom, AvatarCrop::minZoom, AvatarCrop::maxZoom);
}

} // namespace

double AvatarCrop::effectiveZoom() const
{
    if (!std::isfinite(zoom) || zoom < minZoom)
        return minZoom;
    return std::min(zoom, maxZoom);
}

double AvatarCrop::side() const
{
    // A 400 by 200 image at zoom 2 gives a side of 100.
    return std::min(width, height) / effectiveZoom();
}

AvatarCrop::Point AvatarCrop::clampedCenter() const
{
    const double half = side() / 2;
    return {clampedAxis(centerX, width, half), clampedAxis(centerY, height, half)};
}

AvatarCrop::Rect AvatarCrop::cropRect() const
{
    const double s = side();
    const Point c = clampedCenter();
    return {c.x - s / 2, c.y - s / 2, s, s};
}

double AvatarCrop::previewScale() const
{
    return previewSide / side();
}

AvatarCrop::Rect AvatarCrop::previewFrame() const
{
    const double scale = previewScale();
    const Point c = clampedCenter();
    // Puts the crop's centre at the preview's middle. For that image centred at (200, 100) the
    // scale is 0.96, so the frame starts at (-144, -48) and measures 384 by 192.
    return {previewSide / 2 - c.x * scale, previewSide / 2 - c.y * scale, width * scale, height * scale};
}

AvatarCrop AvatarCrop::dragged(double dx, double dy) const
{
    const double scale = previewScale();
    // The image follows the pointer, so the centre moves the opposite way: 48 points at scale 0.96
    // are 50 pixels.
    AvatarCrop moved(zoom, centerX - dx / scale, centerY - dy / scale, width, height);
    const Point c = moved.clampedCenter();
    moved.centerX = c.x;
    moved.centerY = c.y;
    return moved;
}

AvatarCrop AvatarCrop::zoomed(double newZoom) const
{
    AvatarCrop result(limitedZoom(newZoom), centerX, centerY, width, height);
    const Point c = result.clampedCenter();
    result.centerX = c.x;
    result.centerY = c.y;
    return result;
}

AvatarCrop::Size AvatarCrop::fittedSize(double w, double h)
{
    const double longer = std::max(w, h);
    if (!(longer > maxSourceSide))
        return {w, h};
    // A 4000 by 1 image becomes 1024 by 1, as the rounded height of 0 is raised to 1.
    const double s = maxSourceSide / longer;
    // std::round rounds halves away from zero.
    return {std::max(1.0, std::round(w * s)), std::max(1.0, std::round(h * s))};
}

std::optional<QString> AvatarCrop::sizeProblem(qint64 bytes)
{
    if (bytes > maxFileBytes)
        return L10n::string("Choose an image smaller than 25 MB.");
    return std::nullopt;
}

} // namespace pelmar
