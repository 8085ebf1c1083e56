#include "core/base/CancelToken.h"
#include "core/base/Channel.h"
#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/base/EventStream.h"
#include "core/base/LockedBox.h"
#include "core/base/SharedTask.h"

#include "support/EventLoop.h"

#include <QThread>

#include <gtest/gtest.h>

namespace AsyncTests {

using namespace std::chrono_literals;
using namespace pelmar;

namespace {

QCoro::Task<int> slowAnswer(VirtualTime& time, int* runs)
{
    ++*runs;
    co_await time.sleep(100ms);
    co_return 42;
}

QCoro::Task<int> failing(VirtualTime& time)
{
    co_await time.sleep(10ms);
    throw Error(QStringLiteral("boom"));
}

QCoro::Task<> awaitInto(SharedTask<int> shared, std::optional<int>* out, QString* error)
{
    try {
        *out = co_await shared;
    } catch (const Error& e) {
        *error = e.description();
    }
}

QCoro::Task<> sleepAndRecord(Sleeper& sleeper, std::chrono::milliseconds d, QString name, QStringList* log,
                             CancelToken token = {})
{
    try {
        co_await sleeper.sleep(d, token);
        log->append(name);
    } catch (const CancelledError&) {
        log->append(name + QStringLiteral(" cancelled"));
    }
}

} // namespace

TEST(SharedTask, TwoAwaitersGetTheOneResultOfOneRun)
{
    VirtualTime time;
    int runs = 0;
    SharedTask<int> shared(slowAnswer(time, &runs));
    std::optional<int> first, second;
    QString error;
    awaitInto(shared, &first, &error);
    awaitInto(shared, &second, &error);
    EXPECT_FALSE(shared.isFinished());
    time.advance(100ms);
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, 42);
    EXPECT_EQ(*second, 42);
    EXPECT_EQ(runs, 1);

    // A late awaiter gets the kept result without running anything again.
    std::optional<int> late;
    awaitInto(shared, &late, &error);
    ASSERT_TRUE(test::waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(*late, 42);
    EXPECT_EQ(runs, 1);
}

TEST(SharedTask, EveryAwaiterSeesTheFailure)
{
    VirtualTime time;
    SharedTask<int> shared(failing(time));
    std::optional<int> a, b;
    QString errorA, errorB;
    awaitInto(shared, &a, &errorA);
    awaitInto(shared, &b, &errorB);
    time.advance(10ms);
    ASSERT_TRUE(test::waitUntil([&] { return !errorA.isEmpty() && !errorB.isEmpty(); }));
    EXPECT_EQ(errorA, u"boom");
    EXPECT_EQ(errorB, u"boom");
    EXPECT_FALSE(a || b);
}

TEST(VirtualTime, AdvancingWakesSleepersInDeadlineOrderAtTheirDeadlines)
{
    VirtualTime time;
    QStringList log;
    const auto start = time.now();
    sleepAndRecord(time, 300ms, QStringLiteral("c"), &log);
    sleepAndRecord(time, 100ms, QStringLiteral("a"), &log);
    sleepAndRecord(time, 200ms, QStringLiteral("b1"), &log);
    sleepAndRecord(time, 200ms, QStringLiteral("b2"), &log);
    EXPECT_EQ(time.pendingDelays(), (QList<std::chrono::milliseconds>{100ms, 200ms, 200ms, 300ms}));

    time.advance(250ms);
    EXPECT_EQ(log, (QStringList{"a", "b1", "b2"}));
    EXPECT_EQ(start.msecsTo(time.now()), 250);
    time.advance(50ms);
    EXPECT_EQ(log, (QStringList{"a", "b1", "b2", "c"}));
    EXPECT_EQ(time.sleeperCount(), 0);
}

TEST(VirtualTime, ASleepBegunDuringAnAdvanceWakesWithinIt)
{
    VirtualTime time;
    QStringList log;
    auto chain = [](VirtualTime& t, QStringList* out) -> QCoro::Task<> {
        co_await t.sleep(10ms);
        out->append(QString::number(t.now().toMSecsSinceEpoch() % 1000));
        co_await t.sleep(10ms);
        out->append(QString::number(t.now().toMSecsSinceEpoch() % 1000));
    };
    chain(time, &log);
    time.advance(25ms);
    EXPECT_EQ(log, (QStringList{"10", "20"}));
}

TEST(VirtualTime, CancellingASleepEndsItEarlyWithCancelledError)
{
    VirtualTime time;
    QStringList log;
    CancelToken token;
    sleepAndRecord(time, 1000ms, QStringLiteral("s"), &log, token);
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{"s cancelled"});
    EXPECT_EQ(time.sleeperCount(), 0);

    // A token already cancelled does not sleep at all.
    sleepAndRecord(time, 1000ms, QStringLiteral("t"), &log, token);
    EXPECT_EQ(log.last(), u"t cancelled");
}

TEST(SystemSleeper, CancelFromAnotherThreadWakesTheSleeperOnItsOwnThread)
{
    QStringList log;
    CancelToken token;
    sleepAndRecord(Sleeper::system(), 60s, QStringLiteral("s"), &log, token);
    std::thread canceller([token] { token.cancel(); });
    canceller.join();
    ASSERT_TRUE(test::waitUntil([&] { return !log.isEmpty(); }, 2000));
    EXPECT_EQ(log, QStringList{"s cancelled"});
}

TEST(SystemSleeper, ShortSleepCompletes)
{
    QStringList log;
    sleepAndRecord(Sleeper::system(), 5ms, QStringLiteral("s"), &log);
    ASSERT_TRUE(test::waitUntil([&] { return !log.isEmpty(); }, 2000));
    EXPECT_EQ(log, QStringList{"s"});
}

TEST(CancelToken, ChildrenFollowTheirParentButNotTheOtherWay)
{
    CancelToken parent;
    CancelToken child = parent.child();
    CancelToken grandchild = child.child();
    int calls = 0;
    CancelCallback guard(grandchild, [&] { ++calls; });
    child.cancel();
    EXPECT_TRUE(grandchild.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_EQ(calls, 1);
    child.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(child.throwIfCancelled(), CancelledError);

    CancelToken other = parent.child();
    parent.cancel();
    EXPECT_TRUE(other.isCancelled());
}

TEST(CancelToken, ARemovedCallbackDoesNotRun)
{
    CancelToken token;
    int calls = 0;
    { CancelCallback guard(token, [&] { ++calls; }); }
    token.cancel();
    EXPECT_EQ(calls, 0);
    int late = 0;
    token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

namespace {

QCoro::Task<> drain(Channel<int> channel, QList<int>* got, bool* ended)
{
    while (auto value = co_await channel.receive())
        got->append(*value);
    *ended = true;
}

} // namespace

TEST(Channel, AClosedChannelIsDrainedByItsReaderThenEnds)
{
    Channel<int> channel;
    QList<int> got;
    bool ended = false;
    drain(channel, &got, &ended);
    channel.send(1);
    channel.send(2);
    channel.close();
    EXPECT_FALSE(channel.send(3));
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(got, (QList<int>{1, 2}));
}

TEST(Channel, ValuesSentFromOtherThreadsArriveInOrderPerSender)
{
    Channel<int> channel;
    QList<int> got;
    bool ended = false;
    drain(channel, &got, &ended);
    std::thread producer([channel] {
        for (int i = 0; i < 1000; ++i)
            channel.send(i);
        channel.close();
    });
    producer.join();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    ASSERT_EQ(got.size(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(got[i], i);
}

TEST(Channel, CancellingAWaitingReceiveThrows)
{
    Channel<int> channel;
    CancelToken token;
    bool cancelled = false;
    auto reader = [](Channel<int> c, CancelToken t, bool* out) -> QCoro::Task<> {
        try {
            co_await c.receive(t);
        } catch (const CancelledError&) {
            *out = true;
        }
    };
    reader(channel, token, &cancelled);
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return cancelled; }));
    // The channel itself still works for the next reader.
    channel.send(7);
    EXPECT_EQ(channel.tryReceive(), 7);
}

TEST(Channel, TwoReadersWaitingTogetherEachGetAValueAndBothSeeTheEnd)
{
    Channel<int> channel;
    QList<int> first, second;
    bool firstEnded = false, secondEnded = false;
    drain(channel, &first, &firstEnded);
    drain(channel, &second, &secondEnded);
    // Each value wakes the reader that has waited longest.
    channel.send(1);
    ASSERT_TRUE(test::waitUntil([&] { return first.size() + second.size() == 1; }));
    EXPECT_EQ(first, QList<int>{1}) << "the first to wait is served first";
    channel.send(2);
    ASSERT_TRUE(test::waitUntil([&] { return first.size() + second.size() == 2; }));
    EXPECT_EQ(second, QList<int>{2});
    channel.close();
    EXPECT_TRUE(test::waitUntil([&] { return firstEnded && secondEnded; }));
}

TEST(Channel, AValueWokenForACancelledReaderGoesToTheNext)
{
    Channel<int> channel;
    CancelToken token;
    bool cancelled = false;
    auto reader = [](Channel<int> c, CancelToken t, bool* out) -> QCoro::Task<> {
        try {
            co_await c.receive(t);
        } catch (const CancelledError&) {
            *out = true;
        }
    };
    reader(channel, token, &cancelled);
    QList<int> got;
    bool ended = false;
    drain(channel, &got, &ended);
    // The value wakes the first reader, which is cancelled before it runs.
    channel.send(5);
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return cancelled && !got.isEmpty(); }));
    EXPECT_EQ(got, QList<int>{5});
    channel.close();
    EXPECT_TRUE(test::waitUntil([&] { return ended; }));
}

TEST(SharedTask, CancellingOneWaitLeavesTheTaskToTheOthers)
{
    VirtualTime time;
    int runs = 0;
    SharedTask<int> shared(slowAnswer(time, &runs));
    CancelToken token;
    auto impatient = [](SharedTask<int> task, CancelToken t, bool* cancelled) -> QCoro::Task<> {
        try {
            co_await task.result(t);
        } catch (const CancelledError&) {
            *cancelled = true;
        }
    };
    bool cancelled = false;
    impatient(shared, token, &cancelled);
    std::optional<int> patient;
    QString error;
    awaitInto(shared, &patient, &error);
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return cancelled; }));
    EXPECT_FALSE(shared.isFinished());
    time.advance(100ms);
    ASSERT_TRUE(test::waitUntil([&] { return patient.has_value(); }));
    EXPECT_EQ(*patient, 42);
    EXPECT_EQ(runs, 1);
    // An already cancelled token does not wait at all.
    EXPECT_THROW(test::run(shared.result(token)), CancelledError);
}

TEST(LockedBox, GuardsItsValueAcrossThreads)
{
    LockedBox<int> box(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&box] {
            for (int i = 0; i < 10'000; ++i)
                box.withLock([](int& v) { ++v; });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(box.get(), 40'000);
    EXPECT_EQ(box.exchange(1), 40'000);
    EXPECT_EQ(box.get(), 1);
}

TEST(EventStream, MovesHandOverTheRunningWorkAndReplacingAStreamStopsIt)
{
    CancelToken firstProducer;
    Channel<int> firstChannel;
    firstChannel.send(1);

    std::optional<EventStream<int>> moved(EventStream<int>(firstChannel, firstProducer));
    EventStream<int> taker(std::move(*moved));
    // The moved-from handle owns nothing: destroying it neither crashes nor
    // stops the stream it handed over.
    moved.reset();
    EXPECT_FALSE(firstProducer.isCancelled());
    EXPECT_EQ(taker.tryNext(), 1);

    CancelToken secondProducer;
    Channel<int> secondChannel;
    secondChannel.send(2);
    taker = EventStream<int>(secondChannel, secondProducer);
    EXPECT_TRUE(firstProducer.isCancelled()) << "the replaced stream keeps running";
    EXPECT_FALSE(secondProducer.isCancelled());
    EXPECT_EQ(taker.tryNext(), 2);

    {
        EventStream<int> gone(std::move(taker));
    }
    EXPECT_TRUE(secondProducer.isCancelled());
    // What is left of a moved-from handle reads as an ended stream.
    EXPECT_EQ(taker.tryNext(), std::nullopt);
    EXPECT_EQ(test::run(taker.next()), std::nullopt);
}

TEST(CancelToken, AMovedFromTokenStillCancels)
{
    CancelToken token;
    CancelToken other = std::move(token);
    token.cancel(); // a copy shares the flag: moving is copying
    EXPECT_TRUE(other.isCancelled());
}

} // namespace AsyncTests
