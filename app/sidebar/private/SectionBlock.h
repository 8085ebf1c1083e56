#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pelmar {

struct Look;

// The parts of a section block the list paints: the header line (also the
// hidden agents footer's look), the empty section's hint, and the drop
// marks a drag draws over a block.
namespace SectionBlock {

// The header line in `rect` (its full 30 points): the label at the left,
// the count when given, and while hovered a chevron (right when folded,
// down when open) over the highlight.
void paintHeader(QPainter& painter, const QRectF& rect, const QString& label, std::optional<int> count, bool folded,
                 bool hovering, const Look& look);
// Where the header's label sits (the rename field goes there).
QRectF labelRect(const QRectF& rect, const Look& look);
void paintHint(QPainter& painter, const QRectF& rect, const Look& look);
// "Drag chats here".
QString hint();

} // namespace SectionBlock

} // namespace pelmar
