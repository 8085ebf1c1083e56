// The confinement suites' second run: as on Debian 12's own kernel, whose
// Landlock has no Unix-socket right. With PELMAR_TEST_WITHOUT_LANDLOCK_SOCKETS
// set to 1, the test program answers every landlock_create_ruleset with
// EINVAL before anything else runs, the sandbox and its first program
// included (a seccomp filter is inherited by every process started from
// here): the sandbox then takes the other path, and the same tests must hold.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#endif

namespace WithoutLandlockSocketsSwitch {

bool refuseLandlock()
{
    const char* wanted = std::getenv("PELMAR_TEST_WITHOUT_LANDLOCK_SOCKETS");
    if (!wanted || std::strcmp(wanted, "1") != 0)
        return false;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_create_ruleset, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{sizeof program / sizeof program[0], program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) != 0) {
        std::perror("the switch that takes Landlock's socket right away could not be set");
        std::abort();
    }
    return true;
}

const bool refused = refuseLandlock();

} // namespace WithoutLandlockSocketsSwitch
