/*
 * Checks that waiting for a shared task with a time limit ends in exactly one outcome: answered,
 * failed or timed out. Small coroutines stand for the slow call and sleep on a virtual clock, so
 * nothing happens until a test advances the time and drains the event loop. The limit ends only
 * the wait, and the task behind it runs on.
 */
#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/store/Deadline.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace DeadlineTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

QCoro::Task<int> answerAfter(VirtualTime& time, std::chrono::milliseconds delay, int value)
{
    auto sleep = time.sleep(delay);
    co_await std::move(sleep);
    co_return value;
}

// Sleeps first, so the error is thrown while the deadline is already waiting.
QCoro::Task<int> failAfter(VirtualTime& time, std::chrono::milliseconds delay)
{
    auto sleep = time.sleep(delay);
    co_await std::move(sleep);
    throw Error(QStringLiteral("no"));
}

QCoro::Task<int> answerNow(int value)
{
    co_return value;
}

// Counts how often the waiting caller resumes.
QCoro::Task<DeadlineOutcome<int>> counted(QCoro::Task<DeadlineOutcome<int>> wait, int* resumes)
{
    DeadlineOutcome<int> outcome = co_await std::move(wait);
    ++*resumes;
    co_return outcome;
}

class Deadline : public ::testing::Test {
protected:
    VirtualTime time;

    // Lets sleeps that a test left behind run out before the clock is destroyed. An hour is longer
    // than the longest one used here, 60 s, and the rounds repeat because a resumed coroutine may
    // start more work.
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            drainEvents();
            time.advance(1h);
        }
        drainEvents();
    }

    // Moving the clock makes sleeps due, and draining then runs the coroutines that wait for them.
    // Checks right after this call need both.
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        drainEvents();
    }
};

} // namespace

TEST_F(Deadline, AnAnswerBeforeTheTimeIsAnswered)
{
    SharedTask<int> done(answerNow(3));
    EXPECT_EQ(run(withDeadline(time, 15s, done)), DeadlineOutcome<int>::answered(3));

    SharedTask<int> soon(answerAfter(time, 14s, 4));
    auto outcome = launch(withDeadline<int>(time, 15s, soon));
    advance(14s);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(*outcome->value, DeadlineOutcome<int>::answered(4));
}

TEST_F(Deadline, AFailureBeforeTheTimeIsFailedWithoutItsError)
{
    SharedTask<int> failing(failAfter(time, 1s));
    auto outcome = launch(withDeadline<int>(time, 15s, failing));
    advance(1s);
    ASSERT_TRUE(outcome->done);
    // The wait itself does not throw: the task's error becomes the failed outcome.
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, DeadlineOutcome<int>::failed());
}

TEST_F(Deadline, ALateAnswerTimesOutOnceAndTheTaskStillGivesIt)
{
    SharedTask<int> late(answerAfter(time, 20s, 9));
    int resumes = 0;
    auto outcome = launch(counted(withDeadline<int>(time, 15s, late), &resumes));
    // One millisecond short of 15 s the wait is still open, which pins the limit exactly.
    advance(14'999ms);
    EXPECT_FALSE(outcome->done);
    advance(1ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(*outcome->value, DeadlineOutcome<int>::timedOut());

    // The clock stands at 15 s, so 5 s more reach the task's own 20 s.
    auto again = launch(late.result());
    advance(5s);
    ASSERT_TRUE(again->done);
    EXPECT_EQ(*again->value, 9) << "the call was never cancelled";
    EXPECT_EQ(resumes, 1);
}

TEST_F(Deadline, AnAnswerAndTheDeadlineTogetherGiveOneOutcome)
{
    // Answer and limit both fall due at 15 s. Either outcome is accepted, but the caller must
    // resume once, and the extra second would show a second resume.
    SharedTask<int> same(answerAfter(time, 15s, 5));
    int resumes = 0;
    auto outcome = launch(counted(withDeadline<int>(time, 15s, same), &resumes));
    advance(15s);
    advance(1s);
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->value->kind == DeadlineOutcome<int>::Kind::answered
                || outcome->value->kind == DeadlineOutcome<int>::Kind::timedOut);
    EXPECT_EQ(resumes, 1);
}

TEST_F(Deadline, AnInterruptedWaitEndsAsATimeOut)
{
    SharedTask<int> slow(answerAfter(time, 60s, 1));
    const CancelToken interrupt;
    auto outcome = launch(withDeadline<int>(time, 15s, slow, interrupt));
    // The wait gets to start before it is cancelled. The clock never moves in between, so the
    // time-out comes from the token alone.
    drainEvents();
    interrupt.cancel();
    drainEvents();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(*outcome->value, DeadlineOutcome<int>::timedOut());
}

} // namespace DeadlineTests
