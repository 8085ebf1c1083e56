#include "core/base/SerialQueue.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace SerialQueueTests {

using namespace pelmar;

TEST(SerialQueue, RunsWorkInOrderAndSyncSeesEverythingBefore)
{
    SerialQueue queue(QStringLiteral("test.serial"));
    std::vector<int> seen; // touched only through the queue
    std::atomic<bool> overlap = false, running = false;
    for (int i = 0; i < 200; ++i) {
        queue.post([&, i] {
            if (running.exchange(true))
                overlap = true;
            seen.push_back(i);
            running = false;
        });
        if (i % 50 == 0) {
            const size_t count = queue.sync([&] {
                if (running.exchange(true))
                    overlap = true;
                running = false;
                return seen.size();
            });
            EXPECT_EQ(count, size_t(i + 1));
        }
    }
    queue.sync([] {});
    EXPECT_FALSE(overlap);
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);

    // Idle, a sync runs on the caller's thread. The worker marks itself idle
    // a moment after handing back the last result, so give it that moment.
    bool ranInline = false;
    for (int attempt = 0; attempt < 1000 && !ranInline; ++attempt) {
        ranInline = queue.sync([] { return QThread::currentThread(); }) == QThread::currentThread();
        if (!ranInline)
            QThread::usleep(100);
    }
    EXPECT_TRUE(ranInline);
}

} // namespace SerialQueueTests
