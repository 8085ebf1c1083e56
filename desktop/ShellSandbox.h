#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar::ShellSandbox {

// The program and arguments in front of an agent's shell: bubblewrap, with
// the whole system as it is (same user, same network, same files) but every
// sensitive place that exists for `home` masked, an empty file system over
// a folder and /dev/null over a file, and a process namespace of its own
// with a fresh /proc, so no /proc/<pid>/root of a process outside leads
// back to the unmasked files. The sandbox dies with the thread that
// started it. The text scan of commands stays the first line; this is the
// boundary that holds whatever spelling a command finds.
//
// Empty when the sandbox cannot start here (no bubblewrap, or no
// unprivileged user namespaces): the shell then runs as it is, and the
// local-exec log says so once. `program` is bubblewrap on the PATH unless
// given.
QStringList wrapper(const QString& home, const QString& program = {});

// Why `program` (bubblewrap on the PATH when empty) cannot start a sandbox
// here, or none when it can. Tried once per program for the process.
std::optional<QString> unavailableReason(const QString& program = {});

// The log line for a sandbox that cannot start.
QString unavailableLine(const QString& reason);

} // namespace pelmar::ShellSandbox
