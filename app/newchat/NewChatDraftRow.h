#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace pelmar {

struct Look;

// The sidebar's row for the unsent new chat while the pane is open: a plus
// disc and the draft's title ("Create new" or the recipient's name) on a
// strong tint; in the collapsed rail a 54 × 54 square with the disc alone.
// A click on it asks the recipient field to take the keyboard.
namespace NewChatDraftRow {

inline constexpr qreal height = 54;
inline constexpr qreal railSide = 54;

QString accessibleName(const QString& title);
// The rail's square form is painted centred in `rect`.
void paint(QPainter& painter, const QRectF& rect, bool rail, const QString& title, const Look& look);
// The rectangle the row fills in `rect`.
QRectF frame(const QRectF& rect, bool rail, const Look& look);

} // namespace NewChatDraftRow

} // namespace pelmar
