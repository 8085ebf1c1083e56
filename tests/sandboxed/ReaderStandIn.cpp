// Stands in for the old workbooks' reader in its sandbox, as a reader that
// was taken over would: the "workbook" it is handed names what it tries,
//
//   processes   a fork, a vfork, clone and clone3 as calls of their own, a
//               spawn of /bin/true and a thread, each of whose child would
//               hold memory of its own;
//   keys        reading the kernel's lists of this user's keys;
//
// and it reports each outcome as a cell of a listing the window reads
// (see desktop/xlsread). Plain C++, no Qt, no sanitizers, like the reader.
#include <linux/sched.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string listing = "S\tprobe\n";
int row = 0;

void cell(const std::string& text)
{
    listing += "C\t" + std::to_string(row++) + "\t0\t" + text + '\n';
}

// What a call that makes a child gave: "made" or the error's name.
std::string made(long child)
{
    if (child < 0)
        return strerrorname_np(errno);
    if (child == 0)
        _exit(0);
    ::waitpid(pid_t(child), nullptr, 0);
    return "made";
}

void* nothing(void*)
{
    return nullptr;
}

std::string readAll(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("unread ") + strerrorname_np(errno);
    std::string out;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(count));
    ::close(fd);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string what = readAll(argv[1]);
    while (!what.empty() && (what.back() == '\n' || what.back() == ' '))
        what.pop_back();
    if (what == "processes") {
        cell("fork " + made(::fork()));
        cell("vfork " + made(::vfork()));
        cell("clone " + made(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)));
        clone_args args{};
        args.exit_signal = SIGCHLD;
        cell("clone3 " + made(::syscall(SYS_clone3, &args, sizeof args)));
        pid_t spawned = 0;
        char program[] = "/bin/true";
        char* arguments[] = {program, nullptr};
        const int spawn = ::posix_spawn(&spawned, program, nullptr, nullptr, arguments, nullptr);
        if (spawn == 0)
            ::waitpid(spawned, nullptr, 0);
        cell(std::string("spawn ") + (spawn == 0 ? "made" : strerrorname_np(spawn)));
        pthread_t thread;
        const int started = ::pthread_create(&thread, nullptr, nothing, nullptr);
        if (started == 0)
            ::pthread_join(thread, nullptr);
        cell(std::string("thread ") + (started == 0 ? "made" : strerrorname_np(started)));
    } else if (what == "keys") {
        for (const char* list : {"/proc/keys", "/proc/key-users"}) {
            const std::string text = readAll(list);
            cell(std::string(list) + ' ' + (text.rfind("unread ", 0) == 0 ? text : std::to_string(text.size()) + " bytes"));
        }
    } else {
        return 2;
    }
    listing += "R\t" + std::to_string(row) + "\nE\n";
    return std::fwrite(listing.data(), 1, listing.size(), stdout) == listing.size() && std::fflush(stdout) == 0 ? 0 : 2;
}
