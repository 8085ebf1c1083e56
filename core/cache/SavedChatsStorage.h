#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

// The file primitives under the saved-chats cache.
namespace SavedChatsStorage {

// Files larger than this are not read: the cache never writes one, so it is
// not ours.
inline constexpr qint64 maxReadBytes = 64 * 1024 * 1024;

// The whole file, or none when it can't be read.
std::optional<QByteArray> read(const QString& path);

// Replaces `path` atomically with `data` (a reader sees the old file or the
// new one, never a torn one), creating missing folders. Folders from
// `privateRoot` down to the file's own are restricted to the user (0700),
// the file too (0600). Failures are ignored; false tells a test about them.
bool write(const QByteArray& data, const QString& path, const QString& privateRoot);

} // namespace SavedChatsStorage

} // namespace pelmar
