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

// Whether a cluster always ends before and after this scalar when its
// neighbours also stand alone: a scalar that joins nothing (no mark, joiner,
// Hangul jamo or syllable, regional indicator, prepended or spacing mark,
// and not CR). Between two such scalars there is always a boundary, so text
// can be cut there and each side segmented on its own.
bool standsAlone(char32_t scalar);

} // namespace Graphemes

} // namespace pelmar
