/*
 * Plays the scripted demo call on virtual time and checks the states it publishes. The fixture
 * hands one VirtualTime to the call and records each published state with its number; tests start
 * the call, advance time and look at the latest state. Timings are exact because time moves only
 * when a test advances it.
 */
#include "core/voice/DemoCall.h"

#include "ScriptedCall.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace DemoCallTests {

using namespace std::chrono_literals;
using namespace pelmar;
using Phase = CallState::Phase;

namespace {

// A test must run make before it uses call, which is null until then.
struct DemoCallTest : ::testing::Test {
    VirtualTime time;
    test::Published published;
    std::shared_ptr<DemoCall> call;

    void make(double speed)
    {
        // The same object is passed twice, so both of the call's time dependencies move together.
        call = DemoCall::create(speed, &time, &time);
        call->observe(published.listener());
    }

    void TearDown() override
    {
        // The call is released first, so work still scheduled runs out while time and published
        // exist.
        call.reset();
        test::drainEvents();
        time.advance(1h);
        test::drainEvents();
    }

    // The time since the start at which the state first met `test`.
    std::optional<std::chrono::milliseconds> firstAt(const std::function<bool(const CallState&)>& test,
                                                     std::chrono::milliseconds until)
    {
        // Measured from this call and not from the start of the demo, in 10 ms steps, so a result
        // is rounded up to the next step. The time it uses up stays used, and nullopt means the
        // limit passed without a match.
        const auto startedAt = time.now();
        while (time.now() < startedAt.addMSecs(until.count())) {
            time.advance(10ms);
            if (const auto state = call ? published.last() : std::nullopt; state && test(*state))
                return std::chrono::milliseconds(startedAt.msecsTo(time.now()));
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(DemoCallTest, PlaysTheScriptAtItsSpeed)
{
    make(2);
    call->start("a1", "Ava", "#f00");
    ASSERT_EQ(published.last()->phase, Phase::ringing);
    EXPECT_EQ(published.last()->status, "Calling…");

    // At speed 1 the call goes live at 2.4 s, so speed 2 halves that to 1.2 s.
    EXPECT_EQ(firstAt([](const CallState& s) { return s.phase == Phase::live; }, 3s), 1200ms);
    // Virtual time already stands at 1200 ms, so that is taken off the script's 8400 ms.
    EXPECT_EQ(firstAt([](const CallState& s) { return s.lines.size() == 5 && !s.agentSpeaking; }, 10s), 8400ms - 1200ms);
    const CallState last = *published.last();
    EXPECT_EQ(last.lines.last(), (CallLine{false, "Anytime. Anything else?"}));
    EXPECT_EQ(last.lines[1], (CallLine{true, "Can you move the launch review to Friday?"}));

    // The script does not end the call: it stays live, listening.
    time.advance(60s);
    EXPECT_EQ(published.last()->phase, Phase::live);
    EXPECT_EQ(published.last()->lines.size(), 5);
}

TEST_F(DemoCallTest, AHangUpStopsTheScriptAndClearsSoonAfter)
{
    make(1);
    call->start("a1", "Ava", "");
    time.advance(5s);
    call->hangUp();
    const CallState ended = *published.last();
    EXPECT_EQ(ended.phase, Phase::ended);
    EXPECT_EQ(ended.status, "Call ended");
    EXPECT_EQ(ended.lines.size(), 1); // only the greeting
    EXPECT_TRUE(ended.levels.isEmpty());

    // Taken after the hang-up, so any state published later shows up as a difference.
    const int count = published.size();
    call->hangUp(); // finds the ended state and does nothing
    call->dismiss(); // a demo call clears itself
    EXPECT_EQ(published.size(), count);

    // The ended state stays for 1200 ms: still there after 1199, gone one millisecond later.
    time.advance(1199ms);
    EXPECT_TRUE(published.last().has_value());
    time.advance(1ms);
    EXPECT_FALSE(published.last().has_value());
    time.advance(20s);
    // The one extra entry is the clearing itself.
    EXPECT_EQ(published.size(), count + 1); // no later beat was applied

    // Every state carried a higher number than the one before.
    const auto all = published.all();
    // Strictly rising numbers are what let LatestCallState drop states that arrive late.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i].second, all[i - 1].second);
}

TEST_F(DemoCallTest, LevelsFollowWhoSpeaks)
{
    make(1);
    call->start("a1", "Ava", "");
    time.advance(2s);
    EXPECT_TRUE(published.last()->levels.isEmpty()); // ringing

    call->setMuted(true);
    // 2.9 s falls between going live and the agent's first words, so the levels are the muted
    // user's: 24 of them, each zero.
    time.advance(900ms); // live at 2.4 s, the agent speaks from 3.0 s
    ASSERT_EQ(published.last()->levels.size(), 24);
    // The loop runs over its own copy of the list and doesn't depend on how long the optional from
    // last() lives.
    for (double level : QList<double>(published.last().value().levels))
        EXPECT_EQ(level, 0);

    // At 3.4 s the agent is speaking. The call is still muted, yet the levels move, since muting
    // affects only the user's side.
    time.advance(500ms);
    ASSERT_TRUE(published.last()->agentSpeaking);
    for (double level : QList<double>(published.last().value().levels)) {
        EXPECT_GE(level, 0.25);
        EXPECT_LE(level, 1.0);
    }
}

TEST_F(DemoCallTest, AStartWhileACallIsHeldChangesNothing)
{
    make(1);
    call->start("a1", "Ava", "");
    const int count = published.size();
    // The second start is ignored while the first call is held: nothing is published and the agent
    // stays a1.
    call->start("a2", "Max", "");
    EXPECT_EQ(published.size(), count);
    EXPECT_EQ(published.last()->agentId, "a1");
}

} // namespace DemoCallTests
