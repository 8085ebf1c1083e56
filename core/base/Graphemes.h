#pragma once

#include <QList>
#include <QStringView>

namespace pelmar {

// User-perceived characters (extended grapheme clusters). Every rule of the
// system that counts "characters" as a person sees them goes through here,
// so a flag, a family emoji or an accented letter counts once.
namespace Graphemes {

// The number of clusters in `text`.
qsizetype count(QStringView text);

// UTF-16 offsets at which each cluster starts, followed by text.size();
// empty text gives {0}.
QList<qsizetype> boundaries(QStringView text);

// The offset of the end of the cluster that starts at `offset` (the next
// boundary); text.size() at the end.
qsizetype nextBoundary(QStringView text, qsizetype offset);

// The first `n` clusters of `text`.
QStringView prefix(QStringView text, qsizetype n);

} // namespace Graphemes

} // namespace pelmar
