#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The desktop's own files the window reads and writes on the person's
// behalf (its desktop entries, its mimeapps.list defaults): what stands at
// their paths is whatever anyone put there, a link to a device, a FIFO no
// writer ever opens, a file of hundreds of megabytes. They are read only as
// regular files of a bounded size and written only by replacing them whole.
namespace pelmar::DesktopFiles {

struct Read {
    enum class State {
        // Nothing stands there (nor the folder it would be in).
        absent,
        read,
        // Something stands there that is not read: a link, a FIFO, a
        // device, a folder, a file past the cap, one this user can't read.
        refused,
    };
    State state = State::absent;
    QByteArray bytes;
    // The file's permission bits, kept by the file that replaces it.
    unsigned mode = 0644;
};

// `path` opened without following a link or waiting for a writer, and read
// to its end when it is a regular file of at most `cap` bytes.
Read read(const QString& path, qint64 cap);

// Replaces `path` with `bytes`, whole or not at all: a new file beside it
// (created for this user, never through a link), given `mode`, synced and
// renamed over it, so a reader sees the old file or the new one, and a link
// standing there is replaced, never written through. The error's words on
// failure, the new file gone.
std::optional<QString> replace(const QString& path, const QByteArray& bytes, unsigned mode);

} // namespace pelmar::DesktopFiles
