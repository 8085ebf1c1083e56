// libFuzzer entry for the desktop's files the window writes: any
// mimeapps.list is rewritten with Pelmar's handler first, every other line
// byte for byte as it was, once and for all, and read back so; any program
// path gives an entry whose lines it can't break and whose Exec line reads
// back as that path, or none.
#include "fuzz/DesktopFileInputs.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* desktopFilesScratch = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    desktopFilesScratch = new QTemporaryDir;
    return desktopFilesScratch->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString scratch = desktopFilesScratch->filePath(QStringLiteral("mimeapps.list"));
    if (const char* fault = pelmar::fuzz::desktopFileFault(input, scratch); *fault) {
        std::fprintf(stderr, "desktop files: %s\n", fault);
        std::abort();
    }
    return 0;
}
