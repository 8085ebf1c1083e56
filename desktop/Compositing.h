#pragma once

#include <QByteArray>

namespace pelmar::Compositing {

// Whether a compositing manager draws the screen the application shows on,
// so that a window's transparent pixels let what lies behind it through.
// On X11 that is the owner of the screen's "_NET_WM_CM_S<n>" selection
// (none: an X server shows transparent pixels as black); other platforms
// (Wayland, offscreen) always compose. Asked anew at every call.
bool isRunning();

// The number of the screen a display name ("host:0.1") points at; 0 when it
// names none.
int screenOf(const QByteArray& display);

} // namespace pelmar::Compositing
