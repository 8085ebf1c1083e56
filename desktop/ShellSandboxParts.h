#pragma once

// The pieces the sandbox's files share (ShellSandbox*.cpp): descriptor
// numbers, small file helpers, the starting of helpers, the masks and the
// network. Not for use outside the sandbox.

#include "core/localexec/SensitiveFiles.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellSandbox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <sys/types.h>

namespace pelmar::ShellSandbox::Parts {

// The descriptors bubblewrap reads its own inputs on, in the child.
constexpr int argumentsDescriptor = ShellProcess::firstWrapperDescriptor;
constexpr int infoDescriptor = argumentsDescriptor + 1;
constexpr int blockDescriptor = argumentsDescriptor + 2;
constexpr int networkDescriptor = argumentsDescriptor + 3;
constexpr int resolverDescriptor = argumentsDescriptor + 4;
// The folders and files bound into the sandbox, one descriptor each, below
// the numbers this process's own descriptors are raised to.
constexpr int enterDescriptor = argumentsDescriptor + 6;
constexpr int firstBindDescriptor = argumentsDescriptor + 7;
constexpr int lastBindDescriptor = 250;
static_assert(lastBindDescriptor < ShellProcess::raisedFloor);
// The system call filter, above the folders.
constexpr int filterDescriptor = lastBindDescriptor + 1;
static_assert(filterDescriptor < ShellProcess::raisedFloor);

// slirp4netns's resolver, as seen from inside the sandbox.
constexpr char resolverText[] = "nameserver 10.0.2.3\n";

struct Descriptors {
    int read = -1;
    int write = -1;
    bool openPipe();
    static void close(int& fd);
    void close();
};

bool isWithin(const QString& path, const QString& folder);
bool existsHere(const QString& path);
// `path` with every link resolved; empty when it does not resolve.
QString realPath(const QString& path);
// Where an open descriptor is.
QString descriptorPath(int fd);

// A descriptor holding `bytes` from its start, whatever their size.
int dataDescriptor(const QByteArray& bytes);
QByteArray nulSeparated(const QStringList& arguments);

// Starts `program` in a session of its own with only `descriptors` (and
// /dev/null on 0 to 2 unless given); -1 when it cannot start.
pid_t startHelper(const QString& program, const QStringList& arguments, const QList<std::pair<int, int>>& descriptors);
int waitFor(pid_t pid);
// Everything read from `fd` until its end (at most 64 KiB), or until
// `complete` says it is whole, waiting at most `ms` in all.
QByteArray readUntil(int fd, int ms, const std::function<bool(const QByteArray&)>& complete = {});
// The namespaces and mounts a probe needs: the smallest sandbox.
QStringList probeArguments();

// The first process of the sandbox, as bubblewrap reports it on `info`
// once it exists; none when it never does.
std::optional<pid_t> sandboxProcess(int info);
// Gives the sandbox whose first process is `child` its network through
// slirp4netns, then lets the shell start on `block`; returns once
// slirp4netns has ended, or why it could not start (ShellSandboxNetwork).
std::optional<QString> runNetwork(std::optional<pid_t> child, int& block, int& lifeline, const QString& slirp);
// Whether slirp4netns can give a probe sandbox a network.
std::optional<QString> trySlirp(const QString& bubblewrap, const QString& slirp, const QString& why);

// The sandbox's first program as a sealed descriptor of this process;
// -1 when this system can't make or run one.
int enterProgram();

// One place the sandbox puts something over.
struct Mask {
    QString path;
    bool folder = false;
    SensitiveFiles::Guard guard = SensitiveFiles::Guard::Hidden;
};
// Every guarded place of `home` the sandbox shows (within `shown`, or
// outside the home): those that exist (in any letter case) and, inside the
// writable folders, those that do not yet, made here so nothing can be
// planted in their stead. A read-only place outside the writable folders
// needs nothing: all of it is read-only there.
QList<Mask> guardedMasks(const QString& home, const QStringList& writable, const QStringList& shown);
// The sockets and files of the session the application's environment names
// (its bus, its agents, its display's cookie), wherever they are.
QStringList sessionPlaces(const std::map<QString, QString>& session, const QString& home);
// The session's runtime folders: the named one and this user's own.
QStringList runtimeFolders(const std::map<QString, QString>& session);

} // namespace pelmar::ShellSandbox::Parts
