#include "desktop/SyscallFilter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelmar::SyscallFilter {

namespace {

struct Rule {
    const char* name;
    int error;
    // Refused only when the argument `argument`, masked by `mask`, equals
    // `value`; every call when `mask` is 0.
    unsigned argument = 0;
    scmp_datum_t mask = 0;
    scmp_datum_t value = 0;
};

// What an agent's command has no use for and what would reach past the
// sandbox: the kernel keyring (shared by every process of the user, with
// whatever keys the session put there), tracing another process or reading
// its memory, new namespaces (a user namespace of its own would give it
// mounts and the capabilities to undo the masks), new mounts, and the rarer
// calls of the kernel's attack surface that the desktop's app sandboxes
// refuse as well. Each fails with an error, as on a kernel without it.
const Rule rules[] = {
    {"keyctl", EPERM},
    {"add_key", EPERM},
    {"request_key", EPERM},
    {"ptrace", EPERM},
    {"process_vm_readv", EPERM},
    {"process_vm_writev", EPERM},
    {"perf_event_open", EPERM},
    {"unshare", EPERM},
    {"setns", EPERM},
    {"clone", EPERM, 0, CLONE_NEWUSER, CLONE_NEWUSER},
    // Its flags lie in memory the filter cannot read: callers (glibc
    // included) fall back to clone, whose flags it can.
    {"clone3", ENOSYS},
    {"mount", EPERM},
    {"umount", EPERM},
    {"umount2", EPERM},
    {"pivot_root", EPERM},
    {"chroot", EPERM},
    {"open_tree", ENOSYS},
    {"move_mount", ENOSYS},
    {"fsopen", ENOSYS},
    {"fsconfig", ENOSYS},
    {"fsmount", ENOSYS},
    {"fspick", ENOSYS},
    {"mount_setattr", ENOSYS},
    // Typing into a terminal it shares (it has a session of its own too).
    {"ioctl", EPERM, 1, 0xFFFFFFFFu, TIOCSTI},
    {"ioctl", EPERM, 1, 0xFFFFFFFFu, TIOCLINUX},
    {"syslog", EPERM},
    {"uselib", EPERM},
    {"acct", EPERM},
    {"quotactl", EPERM},
    {"modify_ldt", EPERM},
    {"move_pages", EPERM},
    {"mbind", EPERM},
    {"get_mempolicy", EPERM},
    {"set_mempolicy", EPERM},
    {"migrate_pages", EPERM},
    // The kernel's newest and most often flawed interfaces, which programs
    // do without: asynchronous I/O rings (ENOSYS: callers fall back to
    // plain reads and writes), page faults handled by the program itself
    // (what makes a kernel race easy to win), and comparing the kernel
    // objects of other processes.
    {"io_uring_setup", ENOSYS},
    {"userfaultfd", EPERM},
    {"kcmp", EPERM},
};

// Calls allowed with only some values of their first argument; any other
// value fails with `error`, as on a kernel that knows no such value.
struct AllowList {
    const char* name;
    int error;
    std::vector<scmp_datum_t> allowed;
};

const std::vector<AllowList>& allowLists(UnixSockets sockets)
{
    // Linux's own execution domain, its 32-bit form, and the old kernel
    // version some builds ask for, each alone or together; 0xffffffff only
    // asks which is in force. Everything else (READ_IMPLIES_EXEC, no address
    // randomisation, another system's domain) weakens what protects memory
    // or reaches code few ever run.
    static const AllowList personality{
        "personality", EPERM, {0, PER_LINUX32, UNAME26, unsigned(UNAME26) | PER_LINUX32, 0xffffffffu}};
    // Local sockets and the internet's; never the kernel's own channels
    // (netlink), a virtual machine's (vsock), raw packets or the rarer
    // families, each a surface of its own.
    static const std::vector<AllowList> any{personality, {"socket", EAFNOSUPPORT, {AF_UNIX, AF_INET, AF_INET6}}};
    // The internet's sockets, and of the local ones only connected pairs.
    static const std::vector<AllowList> pairsOnly{personality, {"socket", EAFNOSUPPORT, {AF_INET, AF_INET6}},
                                                  {"socketpair", EAFNOSUPPORT, {AF_UNIX}}};
    return sockets == UnixSockets::PairsOnly ? pairsOnly : any;
}

// Refuses `list`'s call for every value of its first argument but the
// allowed ones. The kernel reads that argument as 32 bits, so only those
// are compared: a value whose higher bits are set is the value below them.
// libseccomp compares an argument only once in a rule, so the values
// between two allowed ones are refused in aligned blocks (a value under a
// mask, at most two per bit), and those past the last by one comparison.
bool refuseAllBut(scmp_filter_ctx filter, const AllowList& list)
{
    constexpr scmp_datum_t top = 0xffffffffu;
    const int number = ::seccomp_syscall_resolve_name(list.name);
    if (number == __NR_SCMP_ERROR)
        return true;
    bool good = true;
    const auto refuse = [&](scmp_arg_cmp comparison) {
        const int result = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(list.error), number, 1, comparison);
        good = good && (result == 0 || result == -EDOM || result == -EOPNOTSUPP);
    };
    // Every value from `low` to `high`, both in.
    const auto refuseRange = [&](scmp_datum_t low, scmp_datum_t high) {
        for (;;) {
            scmp_datum_t size = 1;
            while ((low & (2 * size - 1)) == 0 && 2 * size - 1 <= high - low)
                size *= 2;
            refuse(SCMP_A0(SCMP_CMP_MASKED_EQ, ~(size - 1) & top, low));
            if (high - low == size - 1)
                return;
            low += size;
        }
    };
    std::vector<scmp_datum_t> allowed = list.allowed;
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    scmp_datum_t from = 0;
    for (const scmp_datum_t value : allowed) {
        if (value > from)
            refuseRange(from, value - 1);
        if (value == top)
            return good;
        from = value + 1;
    }
    // Past the last allowed value; as a 64-bit comparison this refuses an
    // allowed value with higher bits set too, which no caller passes.
    refuse(SCMP_A0(SCMP_CMP_GE, from));
    return good;
}

// Unix socket pairs of streams and sequenced packets alone, whatever
// flags ride along: a pair of datagram sockets could still send to a path.
bool refusePairsButConnected(scmp_filter_ctx filter)
{
    const int number = ::seccomp_syscall_resolve_name("socketpair");
    if (number == __NR_SCMP_ERROR)
        return true;
    bool good = true;
    for (scmp_datum_t type = 0; type <= 0xf; ++type) {
        if (type == SOCK_STREAM || type == SOCK_SEQPACKET)
            continue;
        const int result = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPROTONOSUPPORT), number, 1,
                                              SCMP_A1(SCMP_CMP_MASKED_EQ, 0xf, type));
        good = good && (result == 0 || result == -EDOM || result == -EOPNOTSUPP);
    }
    return good;
}

QByteArray build(UnixSockets sockets)
{
    const scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return {};
    bool good = true;
#if defined(__x86_64__)
    // 32-bit programs get the same rules (an architecture the filter does
    // not know would be killed outright). Their sockets may be made through
    // socketcall, whose arguments lie in memory the filter cannot read:
    // libseccomp then refuses making a socket that way outright.
    const int added = ::seccomp_arch_add(filter, SCMP_ARCH_X86);
    good = added == 0 || added == -EEXIST;
#endif
    for (const Rule& rule : rules) {
        const int number = ::seccomp_syscall_resolve_name(rule.name);
        if (number == __NR_SCMP_ERROR)
            continue;
        const int result =
            rule.mask == 0
                ? ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(rule.error), number, 0)
                : ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(rule.error), number, 1,
                                     scmp_arg_cmp{rule.argument, SCMP_CMP_MASKED_EQ, rule.mask, rule.value});
        // A call an architecture lacks (modify_ldt has no 32-bit form here
        // and so on) is no fault.
        good = good && (result == 0 || result == -EDOM || result == -EOPNOTSUPP);
    }
    for (const AllowList& list : allowLists(sockets))
        good = refuseAllBut(filter, list) && good;
    if (sockets == UnixSockets::PairsOnly)
        good = refusePairsButConnected(filter) && good;
    QByteArray program;
    if (good) {
        const int fd = ::memfd_create("pelmar-seccomp", MFD_CLOEXEC);
        if (fd >= 0 && ::seccomp_export_bpf(filter, fd) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly))
                program = file.readAll();
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::seccomp_release(filter);
    return program;
}

} // namespace

QByteArray program(UnixSockets sockets)
{
    static std::once_flag once[2];
    static QByteArray bytes[2];
    const int which = sockets == UnixSockets::PairsOnly;
    std::call_once(once[which], [&] { bytes[which] = build(sockets); });
    return bytes[which];
}

QByteArray aloneProgram()
{
    static std::once_flag once;
    static QByteArray bytes;
    std::call_once(once, [] {
        const scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
        if (!filter)
            return;
        bool good = true;
#if defined(__x86_64__)
        const int added = ::seccomp_arch_add(filter, SCMP_ARCH_X86);
        good = added == 0 || added == -EEXIST;
#endif
        for (const auto& [name, error] : {std::pair{"fork", EPERM}, std::pair{"vfork", EPERM},
                                          std::pair{"clone", EPERM}, std::pair{"clone3", ENOSYS}}) {
            const int number = ::seccomp_syscall_resolve_name(name);
            if (number == __NR_SCMP_ERROR)
                continue;
            const int result = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), number, 0);
            good = good && (result == 0 || result == -EDOM || result == -EOPNOTSUPP);
        }
        const int fd = good ? ::memfd_create("pelmar-seccomp-alone", MFD_CLOEXEC) : -1;
        if (fd >= 0 && ::seccomp_export_bpf(filter, fd) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        if (fd >= 0)
            ::close(fd);
        ::seccomp_release(filter);
    });
    return bytes;
}

QStringList refusedCalls()
{
    QStringList names;
    for (const Rule& rule : rules)
        if (!names.contains(QString::fromLatin1(rule.name)))
            names << QString::fromLatin1(rule.name);
    for (const AllowList& list : allowLists(UnixSockets::Any))
        names << QString::fromLatin1(list.name);
    return names;
}

} // namespace pelmar::SyscallFilter
