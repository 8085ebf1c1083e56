#pragma once

#include "app/composer/ComposerLists.h"

class QPainter;
class QRectF;

namespace pelmar {

class AgentRoster;
struct Look;

// The small icon of a mention, shared by the mention list and the chips:
// an agent's mark, a clock for a routine, the app's tile for a connector,
// two people for everyone and groups.
namespace MentionIcon {

// Draws the icon centred in `rect` (16 points on a side).
void paint(QPainter& painter, const QRectF& rect, const ComposerLists::MentionRow::Icon& icon, const Look& look,
           const AgentRoster* store);

} // namespace MentionIcon

} // namespace pelmar
