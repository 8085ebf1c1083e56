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

// `text` with the colour emoji face ahead of its own families, so that an
// emoji the text face also draws (❤, 😂, 😮 in black and white) is drawn in
// colour, and a sequence joined by zero-width joiners stays whole.
QFont colourFace(QFont text);
// An emoji as the colour face draws it: without the emoji presentation
// selector U+FE0F. That face has no glyph of its own for it, so the font
// machinery hands the selector to another face and a joined sequence (❤️‍🔥)
// falls apart into two pictures; the face draws emoji in colour anyway.
QString forColourFace(const QString& emoji);

} // namespace EmojiImages

} // namespace pelmar
