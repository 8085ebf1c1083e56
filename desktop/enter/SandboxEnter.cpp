// The first program in the agents' sandbox: once bubblewrap has made its
// mounts, it shuts the door they leave open and runs the shell. A read-only
// mount does not stop connect(): a socket anywhere the sandbox can see (an
// agent listening in the home or in the chosen folder, the system's
// sockets under /run) would answer. Where the kernel's Landlock can refuse
// the lookup of a Unix socket by its path, this allows it only beneath the
// sandbox's own /tmp, where its own commands make theirs (ssh-agent and
// the like put them in $TMPDIR), and nowhere else: not in the folders
// bound from the host, wherever they show.
//
//   sandbox-enter PROGRAM ARGUMENTS...
//
// Started as /proc/self/fd/N (its bytes travel on a descriptor), it closes
// that descriptor first. Exits 126 when it cannot shut the door the kernel
// offers, 127 when the program cannot run. Plain C++, no Qt: it starts for
// every command.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's Landlock interface (linux/landlock.h), spelled out: the
// build machine's headers may predate the access right used here.
struct RulesetAttributes {
    std::uint64_t handledFilesystem;
    std::uint64_t handledNetwork;
    std::uint64_t scoped;
};
struct PathBeneath {
    std::uint64_t allowed;
    std::int32_t parent;
} __attribute__((packed));
constexpr int rulePathBeneath = 1;
constexpr std::uint64_t resolveUnix = 1ULL << 16;

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

void fail(const char* what)
{
    std::fprintf(stderr, "pelmar sandbox: %s: %s\n", what, std::strerror(errno));
}

// A mount point as /proc/self/mountinfo writes it (space, tab, newline and
// backslash as octal escapes), unescaped.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct Mount {
    std::string point;
};

// The sandbox's mounts but its /proc and /dev.
std::vector<Mount> mounts()
{
    std::vector<Mount> all;
    FILE* info = std::fopen("/proc/self/mountinfo", "re");
    if (!info)
        return all;
    char* line = nullptr;
    std::size_t size = 0;
    while (::getline(&line, &size, info) > 0) {
        // id parent major:minor root mount-point options ... - type source super-options
        std::vector<std::string> fields;
        for (char* field = std::strtok(line, " \n"); field; field = std::strtok(nullptr, " \n"))
            fields.emplace_back(field);
        if (fields.size() < 6)
            continue;
        std::string type;
        for (std::size_t i = 6; i + 1 < fields.size(); ++i)
            if (fields[i] == "-") {
                type = fields[i + 1];
                break;
            }
        const std::string point = unescaped(fields[4]);
        if (type == "proc" || point == "/dev" || point.rfind("/dev/", 0) == 0 || point.rfind("/proc/", 0) == 0)
            continue;
        // A later mount at the same point hides the earlier one.
        std::erase_if(all, [&](const Mount& mount) { return mount.point == point; });
        all.push_back({point});
    }
    std::free(line);
    std::fclose(info);
    return all;
}

bool beneath(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path != "/";
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Allows sockets beneath `folder` but not beneath any mount inside it (a
// folder of the host bound there, a home in the host's /tmp): then
// everything beside the way to them instead.
bool allow(int ruleset, const std::string& folder, const std::vector<Mount>& all, int depth = 0)
{
    std::vector<std::string> shut;
    for (const Mount& mount : all)
        if (beneath(mount.point, folder))
            shut.push_back(mount.point);
    if (shut.empty()) {
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return true;
        PathBeneath rule{resolveUnix, fd};
        const bool added = ::syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0) == 0;
        ::close(fd);
        return added;
    }
    // Too deep to walk: nothing is allowed there.
    if (depth > 32)
        return true;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return true;
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            children.push_back((folder == "/" ? std::string() : folder) + "/" + entry->d_name);
    ::closedir(listing);
    for (const std::string& child : children) {
        if (std::find(shut.begin(), shut.end(), child) != shut.end())
            continue;
        if (!allow(ruleset, child, all, depth + 1))
            return false;
    }
    return true;
}

// False only when the kernel offers the restriction and it could not be
// put in place.
bool shutSockets()
{
    RulesetAttributes attributes{resolveUnix, 0, 0};
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    const std::vector<Mount> all = mounts();
    if (!allow(ruleset, "/tmp", all)) {
        fail("the sandbox's /tmp could not be allowed its sockets");
        ::close(ruleset);
        return false;
    }
    const bool done = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    if (!done)
        fail("sockets could not be shut");
    ::close(ruleset);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 127;
    }
    // This program's own bytes, when it was started from a descriptor.
    if (std::strncmp(argv[0], "/proc/self/fd/", 14) == 0)
        ::close(std::atoi(argv[0] + 14));
    if (!shutSockets())
        return 126;
    ::execvp(argv[1], argv + 1);
    fail(argv[1]);
    return 127;
}
