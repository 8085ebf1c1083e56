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

namespace {

// What the player's sounds did, in order: "start ring 1", "stop ring 1"…
struct ToneJournal {
    QStringList steps;
    int count = 0;

    CallTonePlayer::Play play()
    {
        return [this](const QByteArray& pcm, int rate) -> std::shared_ptr<void> {
            EXPECT_EQ(rate, 44'100);
            // Rings are 1.2 s a cycle, the chime well under a second.
            const QString name = (pcm.size() >= 44'100 * 2 ? QStringLiteral("ring %1") : QStringLiteral("chime %1"))
                                     .arg(++count);
            steps.append(QStringLiteral("start ") + name);
            return std::shared_ptr<void>(nullptr, [this, name](void*) { steps.append(QStringLiteral("stop ") + name); });
        };
    }
};

QCoro::Task<> callTonePlayerRing(CallTonePlayer& player, int count)
{
    CancelToken never;
    auto ring = player.ring(count, never);
    co_await std::move(ring);
}

} // namespace

TEST(CallTonePlayer, ASecondRingStopsTheFirstAndStopSparesTheChime)
{
    VirtualTime time;
    ToneJournal journal;
    {
        CallTonePlayer player(&time, journal.play());
        auto first = test::launch(callTonePlayerRing(player, 1));
        auto second = test::launch(callTonePlayerRing(player, 1));
        test::drainEvents();
        EXPECT_EQ(journal.steps, (QStringList{"start ring 1", "stop ring 1", "start ring 2"}));

        player.playEndTone();
        player.stop();
        player.stop(); // nothing rings any more
        test::drainEvents();
        EXPECT_EQ(journal.steps, (QStringList{"start ring 1", "stop ring 1", "start ring 2", "start chime 3",
                                              "stop ring 2"}));
        time.advance(1200ms);
        test::drainEvents();
        EXPECT_TRUE(first->done && second->done);
    }
    // The chime plays out while the player lives; it goes with the player.
    EXPECT_EQ(journal.steps.last(), "stop chime 3");
}

} // namespace CallTonePlayerTests
