#pragma once

#include "Stage.h"

namespace pelmar::screens {

// A sheet that is a window of its own: its picture is painted into a widget
// over the dimmed window, where the sheet would stand, for the gallery to
// grab. A sheet inside the window is the window's picture.
QWidget* sheetShot(Stage& stage, QWidget* sheet);

} // namespace pelmar::screens
