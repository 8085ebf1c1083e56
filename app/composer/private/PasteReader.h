#pragma once

#include "app/state/IncomingFile.h"

#include <QList>

#include <optional>

class QMimeData;

namespace pelmar {

// What a paste or a drag into the message field carries. Files first (local
// file URLs only), then a text, then a picture; HTML is never read.
namespace PasteReader {

// The files to stage, or none when the paste is text: local file URLs in
// order; else, unless there is a non-empty text, a picture as "image.png"
// (PNG bytes as they are, any other image format re-encoded to PNG).
std::optional<QList<IncomingFile>> readFiles(const QMimeData& mime);

// Whether a drag brings local files.
bool dragHasFiles(const QMimeData& mime);

} // namespace PasteReader

} // namespace pelmar
