#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;
class QPixmap;

namespace pelmar {

class AgentPictureSource;
struct Agent;
struct Look;

// The small picture of an agent everywhere it is listed: its own picture or
// stock face in a circle, or for a group without a picture of its own the
// pictures of up to four members. Decoded pictures are kept, by picture and
// pixel size, for the whole run, so painting a list costs no decoding after
// the first frame.
namespace AgentMark {

// Paints the agent's mark filling `rect` (a square). `roster` finds a
// group's members.
void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster, const Look& look);

// A picture of the group's own (an avatar data URL starting "data:image"),
// or for an agent its picture; what a group badge asks.
bool hasOwnPicture(const Agent& agent);

// Paints one picture source in a circle filling `rect`; false (nothing
// painted) when it cannot be read.
bool paintSource(QPainter& painter, const QRectF& rect, const AgentPictureSource& source);

} // namespace AgentMark

// A row of overlapping circular pictures, each 0.625 of a unit after the
// one before; a blank member is an empty grey circle.
namespace MarkRow {

// The row's width for `count` members of `unit` (any length unit).
double width(qsizetype count, double unit);
// Paints the members (none: blank) from `origin`, `unit` pixels across.
void paint(QPainter& painter, QPointF origin, const QList<std::optional<AgentPictureSource>>& members, qreal unit,
           const Look& look);

} // namespace MarkRow

} // namespace pelmar
