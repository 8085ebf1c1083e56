#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace pelmar {

// Images an agent reads are sent at most 1024 px on their longest side
// (1280 px for WebP, which is re-encoded as PNG), with their orientation
// applied, and shrunk by steps of 0.8 until they are at most 1 MiB. Data
// that cannot be read as an image goes out unchanged.
namespace LocalImageShrink {

QByteArray shrink(const QByteArray& data);
// A thumbnail of the image in `data`, at most `side` pixels on its longest
// side, in `format` ("png", "jpeg", …); none when that fails.
std::optional<QByteArray> thumbnail(const QByteArray& data, int side, const QByteArray& format);

} // namespace LocalImageShrink

} // namespace pelmar
