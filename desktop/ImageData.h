#pragma once

#include <QByteArray>

#include <optional>

namespace pelmar {

enum class ImageFormat { PNG, JPEG };

// Largest picture decoded at all: more pixels than this could take
// gigabytes once decoded.
constexpr qint64 maxImagePixels = 24'000'000;

// Whether an image reader's format is a drawing (SVG) rather than pixels.
// QtSvg draws one, opening whatever files and devices its document names
// (a style sheet, an <image> path, /dev/zero), so bytes from outside never
// reach it through an image reader: a drawing is refused there, or drawn
// through the SVG logos' gate.
bool isDrawing(const QByteArray& format);

// The image re-encoded with its longer edge at most `largestEdge` pixels
// (never enlarged), its stored orientation applied: PNG, or JPEG at
// `jpegQuality`. None when the bytes are no readable image, are a drawing
// (the platform's image reader reads none), announce more than
// `maxImagePixels` pixels (checked before decoding), or can't be encoded. Pictures re-encoded small for the disk
// caches (site icons, logos).
std::optional<QByteArray> downscaledImageData(const QByteArray& image, int largestEdge, ImageFormat format,
                                              int jpegQuality = 82);

} // namespace pelmar
