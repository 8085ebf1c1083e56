#include "desktop/CallTonePlayer.h"

#include "core/base/Clock.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace CallTonePlayerTests {

using namespace std::chrono_literals;
using namespace pelmar;

// Whether or not a device plays them, rings keep their time: the call's
// token limit is counted in rings.
TEST(CallTonePlayer, RingsTakeTheirTimeWithOrWithoutADevice)
{
    VirtualTime time;
    CallTonePlayer player(&time);
    auto ringing = test::launch([](CallTonePlayer& player) -> QCoro::Task<bool> {
        auto ring = player.ring(2);
        co_await std::move(ring);
        co_return true;
    }(player));
    time.advance(2399ms);
    EXPECT_FALSE(ringing->done);
    time.advance(1ms);
    test::drainEvents();
    EXPECT_TRUE(ringing->done);
    EXPECT_FALSE(ringing->error);

    player.playEndTone();
    player.stop();
    player.stop();
    test::drainEvents();
}

TEST(CallTonePlayer, AStoppedRingEndsWithItsToken)
{
    VirtualTime time;
    CallTonePlayer player(&time);
    CancelToken token;
    auto ringing = test::launch([](CallTonePlayer& player, CancelToken token) -> QCoro::Task<bool> {
        auto ring = player.ring(7, token);
        co_await std::move(ring);
        co_return true;
    }(player, token));
    time.advance(1s);
    token.cancel();
    player.stop();
    ASSERT_TRUE(test::waitUntil([&] { return ringing->done; }));
    EXPECT_TRUE(ringing->error);
    time.advance(1h);
    test::drainEvents();
}

} // namespace CallTonePlayerTests
