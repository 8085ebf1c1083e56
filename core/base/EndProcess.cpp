#include "core/base/EndProcess.h"

#include <QThreadPool>

#include <cstdio>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace pelmar {

void endProcess(int status)
{
    // The application object waits for the global pool as it goes; a
    // process that ends with it still up waits here.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
    std::fflush(nullptr);
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

} // namespace pelmar
