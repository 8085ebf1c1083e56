#pragma once

#include <QByteArray>
#include <QWindow>

namespace pelmar::WindowScheme {

// Tells the window manager which scheme a window's frame (its title bar,
// drawn by the manager, not by Qt) should wear: "_GTK_THEME_VARIANT" on
// X11, which GNOME's and other managers honour, "dark" or "light". Nothing
// on other platforms or for a window not yet made.
void tell(QWindow* window, bool dark);

// What the window says now ("" when it says nothing or is not on X11).
QByteArray told(QWindow* window);

} // namespace pelmar::WindowScheme
