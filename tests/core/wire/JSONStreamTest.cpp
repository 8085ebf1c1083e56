#include "core/wire/JSONStream.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace JSONStreamTests {

using namespace pelmar;

TEST(JSONStream, AMovedFromStreamOwnsNothingAndReplacingAStreamStopsIt)
{
    JSONStream first;
    const JSONStream::Writer firstWriter = first.writer();
    firstWriter.yield(JSON(1));

    JSONStream taker(std::move(first));
    // What is left behind is an ended stream: cancelling or reading it
    // touches nothing of the stream it handed over.
    first.cancel();
    EXPECT_FALSE(firstWriter.cancelled().isCancelled());
    EXPECT_EQ(test::run(first.next()), std::nullopt);
    EXPECT_EQ(test::run(taker.next()), JSON(1));

    JSONStream second;
    const JSONStream::Writer secondWriter = second.writer();
    secondWriter.yield(JSON(2));
    taker = std::move(second);
    EXPECT_TRUE(firstWriter.cancelled().isCancelled()) << "the replaced stream's producer keeps running";
    EXPECT_FALSE(secondWriter.cancelled().isCancelled());
    EXPECT_EQ(test::run(taker.next()), JSON(2));

    {
        JSONStream gone(std::move(taker));
    }
    EXPECT_TRUE(secondWriter.cancelled().isCancelled());
}

} // namespace JSONStreamTests
