// libFuzzer entry for what the sandbox's home is given back of npm's, git's
// and Cargo's settings: whatever a settings file holds, what is written
// anew reads back as itself and keeps no credential (HomeSettingsInputs.h).
#include "fuzz/HomeSettingsInputs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* fault = pelmar::fuzz::homeSettingsFault(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (*fault) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    return 0;
}
