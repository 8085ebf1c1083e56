#pragma once

#include "desktop/ShellProcess.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace pelmar::ShellSandbox {

// The programs a sandbox is made of; empty: the system's own
// (`systemProgram`), never one found on the PATH.
struct Programs {
    QString bubblewrap;
    QString slirp4netns;
};

// What one agent shell sees of this computer.
struct Layout {
    QString home;
    // The host folder it may change (with what lies in it), when it exists.
    QString chosen;
    // The host folder that is its /tmp, shared by one host's shells only.
    QString temporary;
    // Where it starts.
    QString folder;
    // Its whole environment.
    std::map<QString, QString> environment;
    // The application's own environment, which names the session's sockets
    // (bus, agents, display) to keep out of reach.
    std::map<QString, QString> session;
};

// The agents' shells run under bubblewrap: the system as it is but
// read-only; a home of their own (an empty one) in which only the chosen
// folder is put back writable (of a home as the chosen folder, its visible
// folders), a short list of what development tools read (`allowList`)
// read-only, their settings written anew without a secret, and folders of
// their own for the tools' downloads; a /tmp of their own, a fresh /dev and
// /proc, none of the
// session's sockets and no Unix socket outside their /tmp, every sensitive
// place hidden or made read-only whether or not it exists, only the
// environment they are given, and a network of their own (slirp4netns: out
// to the world, not to this computer's loopback or the abstract sockets of
// its display and session bus). The text scan of commands stays the first
// line; this is the boundary that holds whatever a command does.
//
// The program, its arguments and its descriptors in front of the shell for
// `layout`; throws `LocalHandsError` when they cannot be set up (nothing
// runs then). None when the sandbox cannot start here (no bubblewrap, or
// no user namespaces): the shell then runs as it is, and the local-exec log
// says so once. Without slirp4netns (or when it cannot start) the sandbox
// has no network at all, never this computer's, and the log says that once
// too.
//
// The arguments reach bubblewrap on a descriptor, so no other local user
// reads them (or which sensitive places exist) from /proc. Making the list
// makes the missing places it guards inside writable folders (empty, for the
// user alone): a mount needs something to stand on.
//
// Throws `LocalHandsError` (`refusedLayoutText`) when `layout` can't be
// written as arguments (see `arguments`), and (`systemFolderRefusal`) when
// its chosen folder is one of the system's own: no command runs then.
std::optional<ShellProcess::Wrapper> wrapper(const Layout& layout, const Programs& programs = {});

// A host folder (or file) bound into the sandbox: opened here, never
// through a link, and handed to bubblewrap as that open descriptor, so what
// is bound is what was opened whatever a link has been put in its place
// since.
struct Bind {
    // Where it is, links resolved; also where it shows in the sandbox
    // unless `shownAt` says otherwise.
    QString path;
    bool writable = true;
    // This process's descriptor of it, and its number in bubblewrap.
    int fd = -1;
    int descriptor = -1;
    // Where it shows instead, when elsewhere (the sandbox's /tmp, or an
    // allowed entry of the home reached through a link).
    QString shownAt;
    // The descriptor holds the bytes of a file made for the sandbox (npm's
    // settings written anew), not a file of the host.
    bool data = false;

    QString shown() const { return shownAt.isEmpty() ? path : shownAt; }
};

// One entry of the home that development tools read, put back read-only in
// the sandbox's empty home.
struct Allowed {
    // How it comes back: a folder or file of the host as it is (programs,
    // toolchains, the shell's startup files, git's ignore and attributes
    // files), or settings written anew from those of its kind that hold no
    // secret (HomeSettings).
    enum class As { Folder, File, GitSettings, NpmSettings, CargoSettings, CargoEnvironment };
    // Relative to the home.
    QString entry;
    As as = As::File;
};
// The short list: git's settings (and the files they include, each written
// anew too) and its ignore and attributes files, zsh's startup files (the
// agents' own shell reads them), Cargo's programs, settings and rustup's
// ~/.cargo/env, the toolchains of Rust and Go, the person's own programs
// (~/.local/bin and the Python packages they run on), and npm's settings.
// No credentials file of Cargo's, nor anything else of ~/.cargo. A link
// there is followed only to a place that is neither hidden in the home nor
// sensitive.
const QList<Allowed>& allowList();
// The sandbox's own folders in its home, writable and kept in its /tmp for
// as long as the host's shells last: where Cargo, npm and the like keep
// what they download and build (~/.cargo, ~/.npm, ~/.cache), never the
// person's own.
const QStringList& ownFolders();

// What a sandbox for `layout` binds, in order; closes its descriptors.
//
// The chosen folder is writable, opened as it resolves now. When the home
// lies in the chosen folder (the home is the default choice) its visible
// folders are bound back, each opened from the home one name below it,
// writable but for those on the PATH or named in the shell's startup files
// (and ~/bin, which Debian's ~/.profile puts on the PATH), which stay
// read-only; no hidden entry, no ~/snap and no link is bound. A temporary
// folder in the layout is the sandbox's /tmp, and holds the sandbox's own
// folders (`ownFolders`). Then the allow-list, read-only.
class Binds {
public:
    Binds() = default;
    ~Binds();
    Binds(Binds&& other) noexcept : list(std::move(other.list)) { other.list.clear(); }
    Binds(const Binds&) = delete;
    Binds& operator=(const Binds&) = delete;
    Binds& operator=(Binds&&) = delete;

    QList<Bind> list;
};
Binds binds(const Layout& layout);

// bubblewrap's arguments for `layout` with `binds`, one list in one place.
// The sandbox always has a network namespace of its own; `network`:
// slirp4netns feeds it (otherwise it has none but its own loopback).
// Throws `LocalHandsError` when an argument would hold a NUL (the list's
// separator) or the start folder any control character.
QStringList arguments(const Layout& layout, bool network, const QList<Bind>& binds);

// The refusal of a layout `arguments` can't write.
QString refusedLayoutText();

// The refusal of a chosen folder that is, or resolves to, one of the
// system's own folders (/, /usr, /etc, /home, /tmp, /var and the like, or
// anything in the system's own trees): none for any other folder, and none
// for the home itself wherever it lies. No command runs in such a folder:
// the sandbox would show the agents the system, other users' homes or the
// shared temporary folder as their own.
std::optional<QString> systemFolderRefusal(const QString& chosen, const QString& home);

// Why `program` (the system's bubblewrap when empty) cannot start a sandbox
// here, or none when it can. Tried once per program for the process.
std::optional<QString> unavailableReason(const QString& program = {});
// Why a sandbox cannot have a network of its own through slirp4netns here,
// or none. Tried once per pair of programs for the process.
std::optional<QString> networkUnavailableReason(const Programs& programs = {});

// The log lines for a sandbox that cannot start and for one without a
// network.
QString unavailableLine(const QString& reason);
QString noNetworkLine(const QString& reason);

// Whether this kernel's Landlock can refuse the lookup of a Unix socket by
// its path and the sandbox's first program, which asks it to, can run here
// (a system that forbids running memory files can't run it). Where it
// can, no Unix socket outside the sandbox's /tmp answers. Where it can't
// (Debian 12's Linux 6.1), commands make no Unix socket at all but
// connected pairs (the system call filter refuses the rest), and the
// local-exec log says so once for each bubblewrap: a read-only mount does not stop connect(),
// and no look at the folders shown could see the sockets made, or moved,
// there after a command started.
bool kernelShutsSockets();
// The log line for that, and its saying once for each bubblewrap.
QString noUnixSocketsLine();
void unixSocketsRefused(const QString& bubblewrap);

// The one line the person sees where commands are approved and in the
// settings while commands here run with less than the whole sandbox: what
// is missing, why, and the package that mends it. None when all of it
// starts. Starts no probe: what is not known yet (`known` false) is
// learned by `probe`.
struct Notice {
    bool known = false;
    std::optional<QString> line;
};
Notice notice(const Programs& programs = {});
// Tries the sandbox and its network now (blocking, once per process), so
// that `notice` knows.
void probe(const Programs& programs = {});

} // namespace pelmar::ShellSandbox
