#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

class QPainter;
class QRectF;

namespace pelmar {

// The application's symbols: one table from the symbol names the views use
// ("xmark", "chevron.left", "circle.fill", …) to the bundled SVG icons,
// tinted on demand and cached by name, size, colour and pixel ratio.
// A name the table lacks draws nothing (and `has` says so).
namespace Icons {

bool has(QStringView symbol);
// The resource path of the symbol's SVG, or empty.
QString file(QStringView symbol);

// The symbol tinted `colour`, `points` (already zoomed) on a side, for a
// device pixel ratio.
QPixmap pixmap(QStringView symbol, qreal points, const QColor& colour, qreal devicePixelRatio = 1.0);
// For actions and buttons that take a QIcon.
QIcon icon(QStringView symbol, const QColor& colour);
// Draws the symbol centred in `rect`, fitted to its shorter side.
void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& colour);

} // namespace Icons

} // namespace pelmar
