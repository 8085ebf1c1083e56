#pragma once

#include <QByteArray>
#include <QStringList>

// The system call filter every agent shell's sandbox and the document
// converter's run under, for bubblewrap's --seccomp: everything is allowed
// but the kernel keyring, tracing other processes, new user namespaces (and
// namespaces and mounts at all), typing into a terminal, execution domains
// other than Linux's own, sockets other than local and internet ones,
// io_uring, userfaultfd, kcmp, and the rarer calls the desktop's app
// sandboxes refuse too. A refused call fails with EPERM (ENOSYS for the
// newer mount calls, clone3 and io_uring; EAFNOSUPPORT for a socket
// family), so programs see it as a kernel without it.
namespace pelmar::SyscallFilter {

// Which Unix sockets a filtered program may make.
enum class UnixSockets {
    // Any.
    Any,
    // Connected pairs alone (socketpair, of streams or sequenced packets):
    // no socket that could be bound, connected or sent to by its path or
    // an abstract name. For a kernel whose Landlock can't refuse a Unix
    // socket's path, where nothing else keeps a command from every socket
    // it can see, those made after it started included.
    PairsOnly,
};

// The filter as a classic BPF program for this machine's architectures,
// made once for the process; empty when libseccomp could not make it.
QByteArray program(UnixSockets sockets = UnixSockets::Any);

// A filter to load beside that one (bubblewrap's --add-seccomp-fd) for a
// helper that must stay one process, whatever takes it over: no fork,
// vfork, clone or clone3, so no process or thread of its own making, and
// the memory limit of its one process holds for all it does. A refused
// call fails with EPERM (ENOSYS for clone3, so callers fall back to clone).
// Empty when libseccomp could not make it.
QByteArray aloneProgram();

// The names of the calls the filter refuses (some only with certain
// arguments: clone with CLONE_NEWUSER, ioctl with TIOCSTI or TIOCLINUX,
// personality and socket with values outside their allow-lists).
QStringList refusedCalls();

} // namespace pelmar::SyscallFilter
