#pragma once

#include <QString>

#include <optional>

namespace pelmar {

// The square an agent's own picture is cut from: a zoom and a centre over
// the source image, kept inside the image whatever was stored, and the
// mapping to the editor's square preview.
struct AvatarCrop {
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Rect&) const = default;
    };

    static constexpr double previewSide = 96;
    static constexpr double outputSide = 256;
    static constexpr double maxSourceSide = 1024;
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 5;
    static constexpr double zoomStep = 0.5;
    static constexpr qint64 maxFileBytes = 26'214'400;

    double zoom = 1;
    double centerX = 0;
    double centerY = 0;
    double width = 0;
    double height = 0;

    AvatarCrop() = default;
    // Zoom 1, centred on the image.
    AvatarCrop(double width, double height) : centerX(width / 2), centerY(height / 2), width(width), height(height) {}
    AvatarCrop(double zoom, double centerX, double centerY, double width, double height)
        : zoom(zoom), centerX(centerX), centerY(centerY), width(width), height(height)
    {
    }

    bool operator==(const AvatarCrop&) const = default;

    double effectiveZoom() const;
    double side() const;
    Point clampedCenter() const;
    Rect cropRect() const;
    // Preview points per image pixel.
    double previewScale() const;
    // Where the whole image lies in the preview, in points.
    Rect previewFrame() const;
    // The crop after a drag of (dx, dy) preview points from this one.
    AvatarCrop dragged(double dx, double dy) const;
    AvatarCrop zoomed(double zoom) const;

    // The size an imported image is scaled to: its longer side at most
    // 1024 pixels, neither side below 1.
    static Size fittedSize(double width, double height);
    // The complaint about a file too big to import, or none.
    static std::optional<QString> sizeProblem(qint64 bytes);
};

} // namespace pelmar
