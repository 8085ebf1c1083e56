#pragma once

#include <QByteArray>

#include <optional>

namespace pelmar {

// Pictures re-encoded small for the disk caches (site icons, logos).
namespace ImageData {

enum class Format { PNG, JPEG };

// Largest picture decoded at all: more pixels than this could take
// gigabytes once decoded.
constexpr qint64 maxPixels = 24'000'000;

// The image re-encoded with its longer edge at most `largestEdge` pixels
// (never enlarged): PNG, or JPEG at quality 82. None when the bytes are no
// readable image, announce more than `maxPixels` pixels (checked before
// decoding), or can't be encoded.
std::optional<QByteArray> downscaled(const QByteArray& image, int largestEdge, Format format);

} // namespace ImageData

} // namespace pelmar
