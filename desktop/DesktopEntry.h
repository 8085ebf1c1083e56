#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The application's desktop entry: the file that puts Pelmar among the
// user's applications and makes it the handler of its own links
// (x-scheme-handler/pelmar), and how to tell whether this binary has one.
// Every file here is read through DesktopFiles (regular files of at most
// `largestFile` bytes, no link followed, no FIFO waited on) and written by
// replacing it whole; these calls read and write the disk, so the window
// makes them off its own thread.
namespace DesktopEntry {

inline const QString fileName = QStringLiteral("pelmar.desktop");
inline const QString linkType = QStringLiteral("x-scheme-handler/pelmar");
// The largest desktop entry or mimeapps.list read.
inline constexpr qint64 largestFile = 1024 * 1024;

// Whether an entry can start `binary`: an absolute path of characters a
// desktop entry carries as they are (no control character: a line feed
// would end the line, and what follows it would be a key of its own; no
// byte that is not UTF-8).
bool carries(const QString& binary);
// The entry for `binary`; none when it `carries` none.
std::optional<QString> text(const QString& binary);
// `binary` as the first word of an Exec line, quoted and escaped as the
// Desktop Entry Specification has it; none when it `carries` none.
std::optional<QString> execWord(const QString& binary);
// The program an entry's Exec line starts, unquoted; none without one.
std::optional<QString> execProgram(const QString& entry);

// Where desktop entries live, the user's own folder first.
QStringList applicationFolders(const QProcessEnvironment& environment);
// The mimeapps.list files that name default handlers, most important first.
QStringList defaultsFiles(const QProcessEnvironment& environment);
// The desktop file named as default handler of `type` by the first of
// `files` that names one.
std::optional<QString> defaultHandler(const QStringList& files, const QString& type);
// Some entry (a top-level .desktop file of `folders`) starts `binary`,
// symbolic links resolved on both sides.
bool runsBinary(const QString& entryPath, const QString& binary, const QProcessEnvironment& environment);

// Worth offering: an entry can start this binary, and none does or another
// program's entry is the default handler of the application's links.
bool needsOffer(const QString& binary, const QProcessEnvironment& environment);

// Writes the entry into the user's own folder (replacing whatever stands
// at its name, a link too, never writing through it); the error's words on
// failure.
std::optional<QString> write(const QString& binary, const QProcessEnvironment& environment);

// The bytes of a mimeapps.list with `desktopFile` as the first default
// handler of `type`: every other line stays byte for byte as it was (bytes
// that are not UTF-8, a byte order mark, line endings), and the file is
// left as it is when it already says so.
QByteArray withDefault(const QByteArray& lines, const QByteArray& type, const QByteArray& desktopFile);
// Makes the entry the default handler of the application's links in the
// user's own mimeapps.list (replacing it whole, its other lines kept); the
// error's words on failure, the file untouched, and so when what stands
// there is no regular file of at most `largestFile` bytes (a link, where the
// defaults are kept elsewhere, among them).
std::optional<QString> makeDefault(const QProcessEnvironment& environment);

} // namespace DesktopEntry

} // namespace pelmar
