#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace pelmar {

// A short run of text drawn from a picture made once: for the emoji a view
// paints again in every frame (a reaction's pill), whose colour glyphs the
// font engine would otherwise decode from their PNG bitmaps and shape anew
// at each paint. The picture is the text as `QPainter::drawText` draws it,
// placed on the device's pixel grid.
namespace EmojiImages {

// Draws `text` in `font` and `ink` with its left edge at `box`'s and
// centred down it, as drawText(box, AlignLeft | AlignVCenter) would.
void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& ink);

// How many pictures have been made so far (they are kept while few).
int made();

} // namespace EmojiImages

} // namespace pelmar
