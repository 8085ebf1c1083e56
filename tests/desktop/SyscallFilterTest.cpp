// The system call filter the agents' commands and the document converter
// run under: loaded by hand in a child process to try each value at its
// edges, both 64-bit and 32-bit calls, then as the sandbox loads it, with a
// real program built and run inside by an ordinary user.
#include "desktop/ShellSandbox.h"
#include "desktop/SyscallFilter.h"
#include "support/LocalHandsFixture.h"
#include "support/Needs.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SyscallFilterTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// What a call gave: 0 when it succeeded, else its error.
int outcome(long result)
{
    return result < 0 ? errno : 0;
}

// A system call made the 32-bit way (int 0x80), as a 32-bit program makes it.
long compatCall(long number, long first = 0, long second = 0, long third = 0)
{
    long result = number;
    __asm__ volatile("int $0x80" : "+a"(result) : "b"(first), "c"(second), "d"(third) : "memory");
    if (result < 0 && result > -4096) {
        errno = int(-result);
        return -1;
    }
    return result;
}

struct Call {
    const char* what;
    std::function<long()> call;
    int expected;
    // Refused by the filter though this kernel would make it: run without
    // the filter too, to show the refusal is the filter's.
    bool kernelMakes = false;
};

// Runs every call in a child that has loaded `program` (when not empty),
// and returns each one's outcome; nothing in the child allocates.
std::vector<int> outcomesUnder(const QByteArray& program, const std::vector<Call>& calls)
{
    std::vector<int> results(calls.size(), -1);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (!program.isEmpty()) {
            sock_fprog filter{static_cast<unsigned short>(program.size() / sizeof(sock_filter)),
                              reinterpret_cast<sock_filter*>(const_cast<char*>(program.constData()))};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
                ::_exit(2);
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            results[i] = outcome(calls[i].call());
            ::personality(PER_LINUX);
        }
        const ssize_t size = ssize_t(results.size() * sizeof(int));
        ::_exit(::write(pipe[1], results.data(), size_t(size)) == size ? 0 : 3);
    }
    ::close(pipe[1]);
    const ssize_t size = ssize_t(results.size() * sizeof(int));
    const bool read = child > 0 && ::read(pipe[0], results.data(), size_t(size)) == size;
    ::close(pipe[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return results;
}

// Each call under `program` gives the outcome expected, and each the
// filter refuses though this kernel would make it is made without the
// filter: the refusal was the filter's doing.
void expectOutcomes(const QByteArray& program, const std::vector<Call>& calls)
{
    const std::vector<int> filtered = outcomesUnder(program, calls);
    ASSERT_EQ(filtered.size(), calls.size()) << "the filter could not be loaded in a child";
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(filtered[i], calls[i].expected) << calls[i].what << ": " << std::strerror(filtered[i]);
    const std::vector<int> unfiltered = outcomesUnder({}, calls);
    ASSERT_EQ(unfiltered.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kernelMakes) {
            EXPECT_EQ(unfiltered[i], 0) << calls[i].what << " unfiltered: " << std::strerror(unfiltered[i]);
        }
    }
}

} // namespace

// personality keeps Linux's own domains (its 32-bit form and the old kernel
// version, alone or together) and the query, whatever lies past the 32 bits
// the kernel reads; socket keeps local and internet sockets; the values
// just beside them are refused, for 64-bit and 32-bit calls alike.
// io_uring, userfaultfd and kcmp are refused outright.
TEST(SyscallFilter, AllowsOnlyTheListedValues)
{
    const QByteArray program = SyscallFilter::program();
    ASSERT_FALSE(program.isEmpty());
    const auto personality = [](unsigned long value) { return [value] { return ::syscall(SYS_personality, value); }; };
    const auto socket = [](long family) { return [family] { return ::syscall(SYS_socket, family, SOCK_STREAM, 0); }; };
    const auto datagram = [](long family) { return [family] { return ::syscall(SYS_socket, family, SOCK_DGRAM, 0); }; };
    // A 32-bit program's socketcall(SYS_SOCKET, …) reads its arguments
    // from memory below 4 GiB.
    static unsigned* words = static_cast<unsigned*>(
        ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
    ASSERT_NE(words, MAP_FAILED);
    words[0] = AF_INET;
    words[1] = SOCK_STREAM;
    words[2] = 0;
    // io_uring_setup's parameters, zeroed: the kernel's defaults.
    static char ringParameters[120] = {};
    constexpr long compatPersonality = 136, compatSocketcall = 102, compatSocket = 359;
    const std::vector<Call> calls{
        {"personality(query)", personality(0xffffffffu), 0},
        {"personality(PER_LINUX)", personality(PER_LINUX), 0},
        {"personality(PER_LINUX32)", personality(PER_LINUX32), 0},
        {"personality(UNAME26)", personality(UNAME26), 0},
        {"personality(UNAME26 | PER_LINUX32)", personality(unsigned(UNAME26) | PER_LINUX32), 0},
        {"personality(READ_IMPLIES_EXEC)", personality(READ_IMPLIES_EXEC), EPERM, true},
        {"personality(ADDR_NO_RANDOMIZE)", personality(ADDR_NO_RANDOMIZE), EPERM},
        {"personality(PER_BSD)", personality(PER_BSD), EPERM},
        {"personality(PER_LINUX32 + 1)", personality(PER_LINUX32 + 1), EPERM},
        {"personality(UNAME26 - 1)", personality(UNAME26 - 1), EPERM},
        {"personality(0xfffffffe)", personality(0xfffffffeu), EPERM},
        {"personality(PER_LINUX32 | READ_IMPLIES_EXEC)", personality(unsigned(PER_LINUX32) | READ_IMPLIES_EXEC), EPERM},
        // The kernel reads 32 bits: what lies past them changes nothing.
        {"personality(PER_LINUX32 past 32 bits)", personality((1UL << 32) | PER_LINUX32), 0},
        {"personality(query as -1)", personality(~0UL), 0},
        {"personality(READ_IMPLIES_EXEC past 32 bits)", personality((1UL << 32) | READ_IMPLIES_EXEC), EPERM},
        {"socket(AF_UNIX)", socket(AF_UNIX), 0},
        {"socket(AF_INET)", socket(AF_INET), 0},
        {"socket(AF_INET6)", socket(AF_INET6), 0},
        {"socket(AF_UNSPEC)", socket(AF_UNSPEC), EAFNOSUPPORT},
        {"socket(AF_NETLINK)", datagram(AF_NETLINK), EAFNOSUPPORT, true},
        {"socket(AF_VSOCK)", socket(AF_VSOCK), EAFNOSUPPORT},
        {"socket(AF_PACKET)", datagram(AF_PACKET), EAFNOSUPPORT},
        {"socket(AF_ALG)", datagram(AF_ALG), EAFNOSUPPORT},
        {"socket(AF_INET6 + 1)", socket(AF_INET6 + 1), EAFNOSUPPORT},
        {"socket(AF_UNIX past 32 bits)", socket((1L << 32) | AF_UNIX), EAFNOSUPPORT},
        {"socket(AF_VSOCK past 32 bits)", socket((1L << 32) | AF_VSOCK), EAFNOSUPPORT},
        {"io_uring_setup", [] { return ::syscall(SYS_io_uring_setup, 1, ringParameters); }, ENOSYS, true},
        {"userfaultfd", [] { return ::syscall(SYS_userfaultfd, O_CLOEXEC | 1 /* UFFD_USER_MODE_ONLY */); }, EPERM, true},
        {"kcmp", [] { return ::syscall(SYS_kcmp, ::getpid(), ::getpid(), 0 /* KCMP_FILE */, 0, 0); }, EPERM, true},
        {"32-bit personality(query)", [] { return compatCall(compatPersonality, 0xffffffffL); }, 0},
        {"32-bit personality(PER_LINUX32)", [] { return compatCall(compatPersonality, PER_LINUX32); }, 0},
        {"32-bit personality(READ_IMPLIES_EXEC)", [] { return compatCall(compatPersonality, READ_IMPLIES_EXEC); }, EPERM, true},
        {"32-bit socket(AF_INET)", [] { return compatCall(compatSocket, AF_INET, SOCK_STREAM, 0); }, 0},
        {"32-bit socket(AF_VSOCK)", [] { return compatCall(compatSocket, AF_VSOCK, SOCK_STREAM, 0); }, EAFNOSUPPORT},
        {"32-bit socket(AF_NETLINK)", [] { return compatCall(compatSocket, AF_NETLINK, SOCK_DGRAM, 0); }, EAFNOSUPPORT},
        // Its family can't be read there: no socket is made that way.
        {"32-bit socketcall(SYS_SOCKET)", [] { return compatCall(compatSocketcall, 1, long(words)); }, EAFNOSUPPORT, true},
    };
    expectOutcomes(program, calls);
}

// The filter for a kernel whose Landlock can't refuse a Unix socket's path:
// no Unix socket is made but a connected pair of streams or sequenced
// packets (a pair of datagram sockets could still send to a path),
// whatever flags ride along, for 64-bit and 32-bit calls alike; the
// internet's sockets are made as before.
TEST(SyscallFilter, WithoutTheSocketRightOnlyConnectedPairsAreLocal)
{
    const QByteArray program = SyscallFilter::program(SyscallFilter::UnixSockets::PairsOnly);
    ASSERT_FALSE(program.isEmpty());
    EXPECT_NE(program, SyscallFilter::program());
    const auto socket = [](long family, long type) { return [family, type] { return ::syscall(SYS_socket, family, type, 0); }; };
    const auto pair = [](long family, long type) {
        return [family, type] {
            static int ends[2];
            return ::syscall(SYS_socketpair, family, type, 0, ends);
        };
    };
    constexpr long compatSocket = 359;
    const std::vector<Call> calls{
        {"socket(AF_UNIX, SOCK_STREAM)", socket(AF_UNIX, SOCK_STREAM), EAFNOSUPPORT, true},
        {"socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC)", socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC), EAFNOSUPPORT, true},
        {"socket(AF_UNIX, SOCK_SEQPACKET)", socket(AF_UNIX, SOCK_SEQPACKET), EAFNOSUPPORT, true},
        {"socket(AF_UNIX past 32 bits)", socket((1L << 32) | AF_UNIX, SOCK_STREAM), EAFNOSUPPORT},
        {"socket(AF_INET)", socket(AF_INET, SOCK_STREAM), 0},
        {"socket(AF_INET6, SOCK_DGRAM)", socket(AF_INET6, SOCK_DGRAM), 0},
        {"socket(AF_NETLINK)", socket(AF_NETLINK, SOCK_DGRAM), EAFNOSUPPORT},
        {"socketpair(AF_UNIX, SOCK_STREAM)", pair(AF_UNIX, SOCK_STREAM), 0},
        {"socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC)",
         pair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC), 0},
        {"socketpair(AF_UNIX, SOCK_SEQPACKET)", pair(AF_UNIX, SOCK_SEQPACKET), 0},
        {"socketpair(AF_UNIX, SOCK_DGRAM)", pair(AF_UNIX, SOCK_DGRAM), EPROTONOSUPPORT, true},
        {"socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC)", pair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC), EPROTONOSUPPORT, true},
        {"socketpair(AF_UNIX past 32 bits, SOCK_STREAM)", pair((1L << 32) | AF_UNIX, SOCK_STREAM), EAFNOSUPPORT},
        {"socketpair(AF_INET)", pair(AF_INET, SOCK_STREAM), EAFNOSUPPORT},
        {"32-bit socket(AF_UNIX)", [] { return compatCall(compatSocket, AF_UNIX, SOCK_STREAM, 0); }, EAFNOSUPPORT, true},
        {"32-bit socket(AF_INET)", [] { return compatCall(compatSocket, AF_INET, SOCK_STREAM, 0); }, 0},
    };
    expectOutcomes(program, calls);
}

// As the sandbox loads it, for an ordinary user: a C program built inside
// finds each refused call refused, while a build, python and git still work.
class SyscallFilterSandbox : public LocalHandsFixture {
protected:
    void SetUp() override
    {
        if (const auto reason = ShellSandbox::unavailableReason())
            PELMAR_NEEDS("bubblewrap") << "the sandbox cannot start here: " << reason->toStdString();
        LocalHandsFixture::SetUp();
    }
};

TEST_F(SyscallFilterSandbox, RefusedCallsFailInsideWhileOrdinaryWorkRuns)
{
    home.writeFile("project/probe.c", R"C(
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
static void report(const char* what, long result)
{
    printf("%s=%s\n", what, result < 0 ? strerrorname_np(errno) : "ok");
}
int main(void)
{
    report("personality-query", syscall(SYS_personality, 0xffffffffUL));
    report("personality-read-implies-exec", syscall(SYS_personality, READ_IMPLIES_EXEC));
    report("socket-inet", socket(AF_INET, SOCK_STREAM, 0));
    report("socket-unix", socket(AF_UNIX, SOCK_STREAM, 0));
    report("socket-vsock", socket(AF_VSOCK, SOCK_STREAM, 0));
    report("socket-netlink", socket(AF_NETLINK, SOCK_DGRAM, 0));
    report("io_uring_setup", syscall(SYS_io_uring_setup, 1, NULL));
    report("userfaultfd", syscall(SYS_userfaultfd, O_CLOEXEC | 1));
    report("kcmp", syscall(SYS_kcmp, getpid(), getpid(), 0, 0, 0));
    return 0;
}
)C");
    QDir(home.path()).mkpath(QStringLiteral("project"));
    const ShellOutput probe = runInShell(QStringLiteral("cc -o probe probe.c && ./probe"), home.filePath("project"));
    ASSERT_EQ(probe.code, 0) << probe.bytes.constData();
    EXPECT_EQ(probe.bytes, "personality-query=ok\n"
                           "personality-read-implies-exec=EPERM\n"
                           "socket-inet=ok\n" +
                               QByteArray(ShellSandbox::kernelShutsSockets() ? "socket-unix=ok\n" : "socket-unix=EAFNOSUPPORT\n") +
                           "socket-vsock=EAFNOSUPPORT\n"
                           "socket-netlink=EAFNOSUPPORT\n"
                           "io_uring_setup=ENOSYS\n"
                           "userfaultfd=EPERM\n"
                           "kcmp=EPERM\n");

    const struct {
        const char* command;
        const char* output;
    } work[] = {
        // Names still resolve (glibc asks netlink which addresses there are
        // and, refused, assumes both kinds), sockets pair, processes pool.
        {"python3 -c \"import socket, multiprocessing as m; print(socket.getaddrinfo('localhost', 80, "
         "flags=socket.AI_ADDRCONFIG)[0][4][1], len(socket.socketpair()), m.Pool(2).map(abs, [-1, -2]))\"",
         "80 2 [1, 2]\n"},
        {"python3 -c 'import ctypes; print(ctypes.CDLL(None).personality(0xffffffff))'", "0\n"},
        {"git init -q repo && cd repo && print a > a && git add a && "
         "git -c user.email=a@example.com -c user.name=A commit -qm first && git log --oneline | wc -l | tr -d ' '",
         "1\n"},
    };
    for (const auto& each : work) {
        const ShellOutput output = runInShell(QString::fromUtf8(each.command), home.filePath("project"));
        EXPECT_EQ(output.code, 0) << each.command << "\n" << output.bytes.constData();
        EXPECT_EQ(output.bytes, each.output) << each.command;
    }
}

} // namespace SyscallFilterTests
