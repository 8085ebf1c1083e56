#pragma once

#include <QUrl>

class QWidget;

namespace pelmar {

// The one way a link leaves the application for the desktop (the browser,
// the mail client, a registered handler). When nothing could be started
// for it (no browser, no handler), the window says so, "Couldn't open the
// browser", with the link and a button that copies it, rather than
// nothing happening.
namespace Links {

// Hands `url` to the desktop; `near` (may be none: the active window
// then) is a widget of the window that tells of a failure. Returns whether
// the desktop took it.
bool open(const QUrl& url, QWidget* near = nullptr);

// The notice of `window`'s last link that could not be opened, while it
// shows (none otherwise).
QWidget* failureNotice(QWidget* window);

} // namespace Links

} // namespace pelmar
