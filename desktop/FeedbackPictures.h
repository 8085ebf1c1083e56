#pragma once

#include <QByteArray>

#include <optional>

namespace pelmar::FeedbackPictures {

inline constexpr int maxSide = 1600;

// A picture file re-encoded for a report: upright, at most 1600 pixels on
// its longer side, JPEG at quality 80. Re-encoding drops what the file
// carried besides its pixels (place, camera). None when the bytes are no
// picture or announce too many pixels. Decodes: keep it off the GUI thread.
std::optional<QByteArray> jpeg(const QByteArray& file);

} // namespace pelmar::FeedbackPictures
