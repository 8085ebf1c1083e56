#pragma once

#include <QtGlobal>

namespace pelmar {

// The composer's stack, in points: the gaps between its rows, the height of
// a notice line and of the attachment strip, the room kept for the attach
// button before the capsule, the margin under it, the tallest the field
// grows, and the gap above the dock.
inline constexpr qreal composerSpacing = 6;
inline constexpr qreal composerNoticeHeight = 14;
inline constexpr qreal composerStripHeight = 54;
inline constexpr qreal composerLead = 48;
inline constexpr qreal composerBottom = 16;
inline constexpr qreal composerMaxField = 120;
inline constexpr qreal composerDockGap = 8;

} // namespace pelmar
