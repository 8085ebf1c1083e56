#include "core/base/EndProcess.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace pelmar::test {

// The process ends with its status once the pool's work is done and what it
// wrote is out, and what the libraries left for the exit never runs.
TEST(EndProcess, EndsWithItsStatusAfterThePoolsWorkAndSkipsTheExitTeardown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Held back until something flushes it.
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::atexit([] { std::fputs("teardown ran\n", stderr); });
            QThreadPool::globalInstance()->start([] {
                QThread::msleep(200);
                std::fputs("pool's work done\n", stderr);
            });
            endProcess(3);
        },
        ::testing::ExitedWithCode(3), "^pool's work done\n$");
}

} // namespace pelmar::test
