#pragma once

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace pelmar {

// Pictures that agents name by a local path ("file://" or an absolute
// path). Such a path comes from outside, so only a regular file under a size
// cap is read, never a device, a pipe or a folder, and never on the GUI
// thread: a pipe or a device could block it or feed it without end. Any
// refusal shows as the broken-picture state (none).
namespace LocalPicture {

constexpr qint64 defaultCap = 32 * 1024 * 1024;

// The local path of a picture address, or none for anything else.
std::optional<QString> localPath(const QString& url);
// Reads the file now, on the calling thread.
std::optional<QByteArray> read(const QString& path, qint64 cap = defaultCap);
// Reads the picture of `url` on a worker thread.
QCoro::Task<std::optional<QByteArray>> load(QString url, qint64 cap = defaultCap);

} // namespace LocalPicture

} // namespace pelmar
