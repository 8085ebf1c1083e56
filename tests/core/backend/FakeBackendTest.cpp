/*
 * Checks the scripted backend that other tests rely on, so that its own behaviour can be trusted
 * there. A test queues answers or failures under a call's name, optionally with a delay on a
 * virtual clock, or holds a call until it is settled by hand. The fake records each call with its
 * arguments and reads scripted JSON into typed results. Event streams are fed by emit, and the
 * fake counts how many are open and how many have ended.
 */
#include "core/account/PelmarAPIError.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/TransportError.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"
#include "support/GatewayFixture.h"

#include <gtest/gtest.h>

namespace FakeBackendTests {

using namespace pelmar;
using namespace std::chrono_literals;

namespace {

// A task without a result, as one that answers true when it ends.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // An exception from the task passes through here, so true is returned only after a normal end.
    // The held sendPrompt below needs this to keep its GatewayError.
    co_await std::move(task);
    co_return true;
}

} // namespace

TEST(FakeBackend, RecordsCallsAndReadsAnswersLikeTheService)
{
    test::FakeBackend fake;
    // The stray 3 is not an agent and is skipped, which is why the list has one element.
    fake.answer("listAgents", JSON::object({{"agents", JSON::array({JSON::object({{"id", "a1"}}), 3})}}));
    fake.answer("openAgentTail", JSON::object({{"entries", JSON::array({JSON::object({{"id", "e1"}, {"kind", "m"}})})},
                                               {"nextBeforeSeq", 40}}));
    // Answers under one name are used in the order they were queued. The new id may be a bare
    // string or sit inside an "agent" object, and both forms are read.
    fake.answer("createAgent", "a9");
    fake.answer("createAgent", JSON::object({{"agent", JSON::object({{"id", "a10"}})}}));
    // Scripted under "rpc:", this answer also serves rpcIfAwake, although that call is recorded
    // under its own name. It is used up by then, so the later rpc gets null.
    fake.answer("rpc:getCatalog", JSON::object({{"plugins", 1}}));

    EXPECT_EQ(test::run(fake.listAgents()).size(), 1);
    EXPECT_EQ(test::run(fake.openAgentTail("a1")).olderBefore, 40);
    EXPECT_EQ(test::run(fake.createAgent("Ann", QStringLiteral("circle"))), u"a9");
    EXPECT_EQ(test::run(fake.createAgent("Bo", "Boss", "Desc", std::nullopt, QStringLiteral("v1"))), u"a10");
    EXPECT_EQ(test::run(fake.rpcIfAwake("getCatalog", JSON::object({{"q", 1}}))), JSON::object({{"plugins", 1}}));
    // Unscripted: JSON null, or the interface's default where it has one.
    EXPECT_EQ(test::run(fake.rpc("getCatalog", JSON::Object{})), JSON());
    EXPECT_EQ(test::run(fake.recreateTarnBox(true)),
              RecreateAnswer::rejected(QStringLiteral("There is no computer to update.")));

    EXPECT_EQ(fake.callNames(), QStringList({"listAgents", "openAgentTail", "createAgent", "createAgent",
                                             "rpcIfAwake:getCatalog", "rpc:getCatalog", "recreateTarnBox"}));
    // Arguments that were not given are left out of the record: Bo has no avatarShape key.
    EXPECT_EQ(
        fake.argsOf("createAgent"),
        QList<JSON>({JSON::object({{"name", "Ann"}, {"avatarShape", "circle"}}),
                     JSON::object({{"name", "Bo"}, {"title", "Boss"}, {"description", "Desc"}, {"voiceId", "v1"}})}));
    EXPECT_EQ(fake.lastArgs("rpcIfAwake:getCatalog"), JSON::object({{"q", 1}}));

    // In strict mode an unscripted call throws rather than answering null.
    fake.strict = true;
    EXPECT_THROW(test::run(fake.rpc("unknown", JSON())), GatewayError);
}

TEST(FakeBackend, AnswersLateOutOfOrderHeldOrFailing)
{
    VirtualTime time;
    test::FakeBackend fake(&time);
    fake.answer("rpc:slow", "slow", 200ms);
    fake.answer("rpc:quick", "quick", 50ms);
    fake.fail("api:me", PelmarAPIError("Signed out", 401), 10ms);
    fake.fail("rpc:drop", TransportError(TransportError::Kind::ConnectionLost, "lost"));
    // A held call has no delay to run out; it stays pending until the test settles it through this
    // handle.
    auto held = fake.hold("sendPrompt");

    QStringList order;
    // Launched rather than run, so that several calls are pending together while the test moves
    // the clock.
    auto slow = test::launch(fake.rpc("slow", JSON()));
    auto quick = test::launch(fake.rpc("quick", JSON()));
    auto me = test::launch(fake.callAPI("me", std::nullopt, std::nullopt));
    auto send = test::launch(finished(fake.sendPrompt("a1", "hi", {}, {}, std::nullopt)));
    // No delay was given, so this failure arrives without the clock being moved.
    EXPECT_THROW(test::run(fake.rpc("drop", JSON())), TransportError);

    // 60 ms is past the 10 ms of "me" and the 50 ms of "quick" but short of the 200 ms of "slow",
    // so the second call launched finishes before the first.
    time.advance(60ms);
    test::drainEvents();
    EXPECT_TRUE(quick->done && !slow->done);
    EXPECT_TRUE(me->done && me->error);
    EXPECT_TRUE(held->reached());
    EXPECT_FALSE(send->done);

    held->fail(GatewayError("refused", true, 400, QStringLiteral("sendPrompt")));
    // The clock now stands at 260 ms, past the delay of "slow".
    time.advance(200ms);
    test::waitUntil([&] { return slow->done && send->done; });
    EXPECT_EQ(slow->value, JSON("slow"));
    EXPECT_THROW(std::rethrow_exception(send->error), GatewayError);
}

TEST(FakeBackend, CancelsAWaitingCallAndFeedsEveryStream)
{
    VirtualTime time;
    test::FakeBackend fake(&time);
    fake.answer("rpc:wake", "late", 5s);
    CancelToken token;
    // The five seconds never pass on the virtual clock, so only the cancellation can end this
    // wait.
    auto waiting = test::launch(fake.rpcAwake("wake", JSON(), token));
    token.cancel();
    test::waitUntil([&] { return waiting->done; });
    EXPECT_THROW(std::rethrow_exception(waiting->error), CancelledError);

    // Kept behind a pointer so that one stream can be destroyed while the other stays open.
    auto first = std::make_unique<BackendEventStream>(fake.events());
    BackendEventStream second = fake.events();
    fake.emit(BackendEvent::Connection{true});
    EXPECT_EQ(first->tryNext(), BackendEvent(BackendEvent::Connection{true}));
    EXPECT_EQ(second.tryNext(), BackendEvent(BackendEvent::Connection{true}));
    first.reset();
    EXPECT_EQ(fake.openStreams(), 1);
    EXPECT_EQ(fake.endedStreams(), 1);
    // Ending the streams lets a reader's next() return nullopt instead of waiting for another
    // event.
    fake.endStreams();
    EXPECT_EQ(test::run(second.next()), std::nullopt);
}

} // namespace FakeBackendTests
