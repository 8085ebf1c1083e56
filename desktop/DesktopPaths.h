#pragma once

#include <QString>

namespace pelmar {

// Where the client keeps its files on this computer.
namespace DesktopPaths {

// Application data (logs): ~/.local/share/Pelmar.
QString appData();
// Disk caches (chats, site icons, airline logos, link previews): ~/.cache/Pelmar.
QString cache();
// The agents' local-execution home (log, approvals, terminals): ~/.pelmar.
QString pelmarHome();

// Creates `path` (and its parents) when missing and restricts it to the
// user (0700). False when it can't be made or isn't a folder.
bool ensurePrivateFolder(const QString& path);

} // namespace DesktopPaths

} // namespace pelmar
