#pragma once

#include <QHash>
#include <QString>

namespace pelmar {

// The remote screen: its size (the space pointer positions are given in) and
// the timings the live screen's rules share.
namespace ComputerScreen {

inline constexpr double width = 1280;
inline constexpr double height = 800;

// Crashes closer together than this count towards giving up.
inline constexpr double crashWindowSeconds = 60;
// How long the pointer takes to glide to a new position.
inline constexpr double pointerMoveSeconds = 0.5;
// Paste gestures closer together than this are one gesture.
inline constexpr double gestureGapSeconds = 0.2;

// Physical key codes of the page's Ctrl shortcuts (select all, copy, paste,
// cut, undo) and the keysym of the letter each sends with Control.
const QHash<QString, int>& hostKeys();

} // namespace ComputerScreen

} // namespace pelmar
