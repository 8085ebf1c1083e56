#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

// The header and footer of a background shell's terminal file, the plain
// text an agent reads to see a shell's command, status and running time.
// The header keeps one length for as long as the shell runs, so it can be
// rewritten in place above the output.
namespace TerminalFile {

// The running time shown is capped here (about 11.6 days), which keeps the
// header's length whatever the shell's age.
inline constexpr qint64 maxShownMs = 999999999;

QString header(qint64 pid, const QString& folder, const QString& command, const std::optional<QString>& title,
               const QString& status, const QDateTime& started, qint64 runningMs);
// `exitCode` none: a signal ended the shell.
QString footer(std::optional<int> exitCode, qint64 elapsedMs, const QDateTime& ended);
QString quote(const QString& text);
// UTC with milliseconds: 2024-05-01T10:00:00.000Z.
QString timestamp(const QDateTime& time);

} // namespace TerminalFile

} // namespace pelmar
