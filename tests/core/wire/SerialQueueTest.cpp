#include "core/wire/SerialQueue.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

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

    // Idle, a sync runs on the caller's thread; after a post it waits for
    // the worker.
    EXPECT_EQ(queue.sync([] { return QThread::currentThread(); }), QThread::currentThread());
}
