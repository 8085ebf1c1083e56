#pragma once

#include <QByteArray>
#include <QString>

namespace pelmar::PrivateFiles {

// Creates `path` and its missing parents, each new folder for the user
// alone (0700), and narrows `path` itself to 0700. False when it cannot be
// made or is not a folder.
bool ensureFolder(const QString& path);

// Makes `path` (empty) and its missing folders when it does not exist, and
// narrows the file to 0600 and its folder to 0700: for a file that others
// then write in place or replace keeping its permissions (as QSettings
// does). False when it cannot be made or is not a plain file.
bool ensureFile(const QString& path);

// Writes `bytes` to `path` in one step for readers: a temporary file in the
// same folder (the path + "." + process id + ".tmp", created for the user
// alone, 0600, never through a link), synced, then renamed over the target.
// The folder is created as by `ensureFolder`. False, with the temporary
// file gone, when any step fails.
bool writeAtomically(const QString& path, const QByteArray& bytes);

// Appends `bytes` to `path`, creating it for the user alone (0600) and never
// through a link.
bool append(const QString& path, const QByteArray& bytes);

} // namespace pelmar::PrivateFiles
