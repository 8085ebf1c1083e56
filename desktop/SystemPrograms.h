#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The helpers the application starts on the person's behalf (bubblewrap,
// slirp4netns, zsh, LibreOffice's soffice) are the system's own: taken from
// the folders Debian's packages install them into, never from the PATH or
// anything under the home, where a command of an agent could have put a
// program of the same name. A copy that this user could change (its file,
// a link on the way to it or any folder above either is not owned by root,
// or can be written by a group, by everyone or by this user) is refused.

// The system's `name` ("bwrap", "slirp4netns", "zsh", "soffice", or any
// other program of /usr/bin and /bin), its links resolved; looked up once
// for the process. None when it is missing or refused; then `why`, when
// given, says which program and why, in words for the person.
std::optional<QString> systemProgram(const QString& name, QString* why = nullptr);

// The same below `root` as if it were "/", looked up anew at each call: a
// test points it at folders of its own.
std::optional<QString> systemProgramBelow(const QString& root, const QString& name, QString* why = nullptr);

// Where `name` is looked for, in order (relative to the root).
QStringList systemProgramPlaces(const QString& name);

} // namespace pelmar
