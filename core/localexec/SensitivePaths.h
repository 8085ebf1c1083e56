#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

// The places on this computer that hold keys and sign-ins (SSH and GPG
// keys, cloud and registry credentials, browser profiles, keyrings, this
// application's own data), which agents may never read, write, list or run
// anything in, whatever the access setting says.
//
// The path rule is exact. The command rule is a heuristic: it scans a
// command's text for mentions of those places, following changes of
// folder, home shorthands, quoting, escapes and ".." steps, and catches the
// usual ways of naming them; a determined command can still name a place
// in ways no text scan sees, so it is never the only boundary.
namespace SensitivePaths {

// The entries, in the order that decides which is reported. Without a
// leading "/" an entry is relative to the home folder.
const QStringList& entries();

// The refusal text for an action ("run-command", "read-file", "write-file",
// "list-directory") on `target`, or none.
std::optional<QString> refusal(const QString& action, const QString& target, const QString& home,
                               const QStringList& candidates = {});
std::optional<QString> refusalText(const QString& entry);

std::optional<QString> pathEntry(const QString& path, const QString& home);
// `candidates`: the folders the command may start in.
std::optional<QString> commandEntry(const QString& command, const QString& home, const QStringList& candidates);

QString normalizedHome(const QString& home);
QStringList components(const QString& path);
QString expandHome(const QString& path, const QString& home);
QString resolve(const QString& path, const QString& current, const QString& home);
QStringList visitedDirectories(const QString& command, const QString& current, const QString& home);
QStringList commandVariants(const QString& command, const QString& home, const std::optional<QString>& previous);
QString foldDotDot(const QString& text);
bool isPathPosition(const QString& before, std::optional<QChar> next);

} // namespace SensitivePaths

} // namespace pelmar
