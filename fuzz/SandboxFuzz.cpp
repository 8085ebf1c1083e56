// libFuzzer entry for the agents' sandbox: whatever start folder and
// environment a layout holds, bubblewrap's argument list read back as
// bubblewrap reads it keeps every mask and binds nothing but the chosen
// folders (see SandboxArguments.h), or the layout is refused.
#include "fuzz/SandboxArguments.h"

#include "core/common/L10n.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellProcess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

// What the sandbox's file takes from the rest of the libraries beside the
// list itself (descriptors raised, the log, its wording, memory files, the
// first program it embeds), standing in here so the target builds from the list's
// sources alone.
extern const unsigned char pelmar_sandbox_enter_program[] = {0};
extern const std::size_t pelmar_sandbox_enter_program_size = 0;

namespace pelmar {

namespace L10n {
QString string(const char* english)
{
    return QString::fromUtf8(english);
}
} // namespace L10n

int ShellProcess::raised(int fd)
{
    if (fd < 0 || fd >= 32)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 32);
    ::close(fd);
    return moved;
}

void logLocalExec(const QString&) {}

} // namespace pelmar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const char* fault = pelmar::fuzz::sandboxArgumentsFault(input); *fault) {
        std::fprintf(stderr, "sandbox arguments: %s\n", fault);
        std::abort();
    }
    return 0;
}
