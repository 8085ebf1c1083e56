#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The application's desktop entry: the file that puts Pelmar among the
// user's applications and makes it the handler of its own links
// (x-scheme-handler/pelmar), and how to tell whether this binary has one.
namespace DesktopEntry {

inline const QString fileName = QStringLiteral("pelmar.desktop");
inline const QString linkType = QStringLiteral("x-scheme-handler/pelmar");

// The entry for `binary`.
QString text(const QString& binary);
// `binary` as the first word of an Exec line, quoted where it has to be.
QString execWord(const QString& binary);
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

// Worth offering: no entry starts this binary, or another program's entry
// is the default handler of the application's links.
bool needsOffer(const QString& binary, const QProcessEnvironment& environment);

// Writes the entry into the user's own folder (atomically); the error's
// words on failure.
std::optional<QString> write(const QString& binary, const QProcessEnvironment& environment);

// `lines` of a mimeapps.list with `desktopFile` as the first default
// handler of `type`; every other line stays as it was.
QString withDefault(const QString& lines, const QString& type, const QString& desktopFile);
// Makes the entry the default handler of the application's links in the
// user's own mimeapps.list (atomically, the file's other lines kept); the
// error's words on failure.
std::optional<QString> makeDefault(const QProcessEnvironment& environment);

} // namespace DesktopEntry

} // namespace pelmar
