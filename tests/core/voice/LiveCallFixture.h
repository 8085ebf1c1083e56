/*
 * Drives a LiveCall against scripted parts: a backend, a transport, tones and a virtual clock,
 * with published states and log lines recorded for the checks. A test scripts the backend's
 * answers, calls make(), starts a call and moves time with advance(), which also runs the event
 * loop. Switches such as silent and failedStays are read by make(), so they are set before it.
 * TearDown() ends the call and runs out what is still waiting while the parts are alive.
 */
#pragma once

#include "core/voice/LiveCall.h"

#include "ScriptedCall.h"
#include "core/base/LockedBox.h"
#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <gtest/gtest.h>

namespace pelmar::test {

// The fake backend with the call channel's kinds told apart: a "voiceCall"
// of kind "open" is scripted and recorded as "rpc:voiceCall:open".
class CallBackend final : public FakeBackend {
public:
    using FakeBackend::FakeBackend;

    QCoro::Task<JSON> rpc(QString method, JSON params) override
    {
        // A missing or non-string kind becomes an empty string, so the call is then recorded as
        // "rpc:voiceCall:".
        if (method == u"voiceCall")
            method += u':' + params.value(u"kind").value_or(JSON()).stringValue().value_or(QString());
        auto task = FakeBackend::rpc(method, params);
        co_return co_await std::move(task);
    }
};

inline JSON agentJSON(const QString& id, const QString& name, JSON::Object more = {})
{
    JSON::Object object = more;
    object.insert("id", id);
    object.insert("name", name);
    return JSON(object);
}

inline JSON chatReply(const QString& id, const QString& text)
{
    return JSON::object(
        {{"kind", "send-message"}, {"id", id}, {"message", JSON::object({{"type", "text"}, {"content", text}})}});
}

struct LiveCallTest : ::testing::Test {
    static inline const QString token = QStringLiteral("tok-secret-123");
    static inline const QString tokenPath = QStringLiteral("api:proxy/v1/voice/calls");

    // time and journal stand first because the parts below are built with them and must be gone
    // before them.
    VirtualTime time;
    Journal journal;
    std::shared_ptr<CallBackend> backend = std::make_shared<CallBackend>(&time);
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(journal);
    std::shared_ptr<ScriptedTones> tones = std::make_shared<ScriptedTones>(time, journal);
    // Locked because lines can be logged from the transport's thread as well.
    std::shared_ptr<LockedBox<QStringList>> logLines = std::make_shared<LockedBox<QStringList>>();
    Published published;
    std::shared_ptr<LiveCall> engine;
    // Left empty, a failed call stays until it is dismissed; 4 clears it after four seconds.
    std::optional<double> failedStays;
    bool silent = false;

    void make()
    {
        LiveCall::Setup setup;
        setup.backend = backend;
        setup.transport = transport;
        setup.personName = [] { return std::optional<QString>(QStringLiteral("Sam")); };
        setup.tones = silent ? nullptr : tones;
        setup.quiet = 1;
        setup.failedStays = failedStays;
        setup.log = [lines = logLines](const QString& line) { lines->withLock([&](auto& all) { all.append(line); }); };
        setup.clock = &time;
        setup.sleeper = &time;
        engine = LiveCall::create(setup);
        engine->observe(published.listener());
    }

    void TearDown() override
    {
        // The transport's thread has to finish first, or it could report into an engine that is
        // being ended and released.
        transport->join();
        if (engine)
            engine->hangUp();
        engine.reset();
        drainAll();
    }

    void drainAll()
    {
        for (int i = 0; i < 4; ++i) {
            drainEvents();
            time.advance(std::chrono::hours(1));
        }
        drainEvents();
    }

    QStringList logs() const { return logLines->get(); }

    // Moves virtual time in steps of at most 100 ms and handles what each
    // step posts (wake-ups across threads and tasks go through the event
    // loop), as the running application would.
    void advance(std::chrono::milliseconds total)
    {
        while (total.count() > 0) {
            // The last step takes the remainder: 599 ms is five steps of 100 and one of 99, so
            // checks 1 ms before a deadline are exact.
            const auto step = std::min(total, std::chrono::milliseconds(100));
            time.advance(step);
            drainEvents();
            total -= step;
        }
    }

    // A call with a token answered at once, connected once the ringing is
    // over; answers the state.
    CallState connectCall(const QString& conversationId = QStringLiteral("conv-1"))
    {
        backend->answer(tokenPath, JSON::object({{"token", token}, {"conversation_id", conversationId}}));
        // A test may have connected before: after three starts the check below expects four.
        const qsizetype starts = transport->starts().size();
        engine->start("A", "Ava", "#f00");
        advance(std::chrono::milliseconds(2400));
        EXPECT_EQ(transport->starts().size(), starts + 1);
        transport->report({VoiceEvent::Connected{conversationId}});
        return published.last().value_or(CallState());
    }

    std::optional<CallState> state() const { return published.last(); }
};

} // namespace pelmar::test
