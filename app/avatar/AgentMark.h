#pragma once

#include <QList>
#include <QRectF>

class QPainter;

namespace pelmar {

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

} // namespace AgentMark

} // namespace pelmar
