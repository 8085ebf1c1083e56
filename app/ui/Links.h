#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace pelmar {

// The one way a link leaves the application for the desktop (the browser,
// the mail client, a registered handler). When nothing could be started
// for it (no browser, no handler), the window says so, "Couldn't open the
// browser", with the link and a button that copies it, rather than
// nothing happening.
namespace Links {

// Whether `url` may leave the application at all: http and https with a
// host, mailto, obsidian and tel (any case), and a valid address.
bool allowed(const QUrl& url);

// Hands `url` to the desktop when it is allowed; drops anything else.
bool openAllowed(const QUrl& url);

// Hands `url` to the desktop; `near` (may be none: the active window
// then) is a widget of the window that tells of a failure. Returns whether
// the desktop took it.
bool open(const QUrl& url, QWidget* near = nullptr);

// Off by default (tests answer links with their own URL handlers): the
// application turns it on at launch. Where the system's xdg-open is
// installed (in /usr/bin or /bin: never one on the PATH or under the home,
// where a command of an agent could have put a program of that name), a
// link then goes to it as a process of ours whose end is watched, so that
// its finding nothing (no browser, no handler) is told as well; Qt's own
// way starts it detached and takes the start for success. `opener`, when
// given, is run instead of the system's.
void watchDesktopOpener(bool watch, const QString& opener = {});

// The notice of `window`'s last link that could not be opened, while it
// shows (none otherwise).
QWidget* failureNotice(QWidget* window);

} // namespace Links

} // namespace pelmar
