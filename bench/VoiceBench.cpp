// A live call redraws its banner about eleven times a second: one state
// change of a call with a long transcript, told to three listeners, must
// cost next to nothing. And the ring tone made afresh against the kept copy.
#include "core/backend/AgentBackend.h"
#include "core/voice/CallTones.h"
#include "core/voice/LiveCall.h"
#include "core/voice/VoiceTransport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

// Answers a call token at once and nothing else.
class TokenBackend final : public AgentBackend {
public:
    QCoro::Task<QList<Agent>> listAgents() override { co_return {}; }
    QCoro::Task<TranscriptPage> openAgentTail(QString) override { co_return {}; }
    QCoro::Task<> sendPrompt(QString, QString, QList<AttachmentRef>, SendOptions, std::optional<QString>) override
    {
        co_return;
    }
    QCoro::Task<> setAgentUnread(QString) override { co_return; }
    QCoro::Task<QString> createAgent(QString, std::optional<QString>) override { co_return {}; }
    QCoro::Task<QString> createGroup(QString, QStringList) override { co_return {}; }
    QCoro::Task<> respondToWidget(QString, QString, QString) override { co_return; }
    QCoro::Task<> updateAgent(QString, QString, QString, QString) override { co_return; }
    QCoro::Task<QList<JSON>> getAgentAutomations(QString) override { co_return {}; }
    BackendEventStream events() override { return {Channel<BackendEvent>(), CancelToken()}; }
    std::shared_ptr<CallEngine> call() const override { return nullptr; }
    QCoro::Task<JSON> rpc(QString, JSON) override { co_return JSON(); }
    QCoro::Task<JSON> callAPI(QString, std::optional<QString>, std::optional<JSON>) override
    {
        co_return JSON::object({{"token", "t"}});
    }
    QCoro::Task<ScreenState> ensureZezidudBox(QString) override { co_return {}; }
};

// Keeps the event handler the engine gives it.
class HandlerTransport final : public VoiceTransport {
public:
    EventHandler handler;
    QCoro::Task<> start(QString, QString, QString, std::optional<QString>, QString, EventHandler onEvent) override
    {
        handler = std::move(onEvent);
        co_return;
    }
    QCoro::Task<> setMuted(bool) override { co_return; }
    QCoro::Task<> sendUpdate(QString, QString) override { co_return; }
    QCoro::Task<> sendToolResult(QString, QString) override { co_return; }
    QCoro::Task<> end() override { co_return; }
};

void BM_LiveStatePublishedToThreeListeners(benchmark::State& state)
{
    auto backend = std::make_shared<TokenBackend>();
    auto transport = std::make_shared<HandlerTransport>();
    LiveCall::Setup setup;
    setup.backend = backend;
    setup.transport = transport;
    auto engine = LiveCall::create(setup);
    // Three listeners that keep what they are told, as the store does.
    std::optional<CallState> kept[3];
    for (auto& slot : kept)
        engine->observe([&slot](const std::optional<CallState>& call, quint64) { slot = call; });
    engine->start("a1", "Ava", "#f00");
    if (!transport->handler) {
        state.SkipWithError("the call did not connect");
        return;
    }
    QList<CallLine> lines;
    for (int i = 0; i < 500; ++i)
        lines.append({i % 2 == 0, QStringLiteral("Line %1 of a long call, with a few words in it.").arg(i)});
    transport->handler({VoiceEvent::Connected{"c1"}});
    transport->handler({VoiceEvent::Transcript{lines}});

    bool speaking = false;
    for (auto _ : state) {
        speaking = !speaking;
        transport->handler({VoiceEvent::AgentSpeaking{speaking}});
        benchmark::DoNotOptimize(kept[2]);
    }
    if (!kept[0] || kept[0]->lines.size() != 500)
        state.SkipWithError("the listeners did not get the transcript");
    engine->hangUp();
}
BENCHMARK(BM_LiveStatePublishedToThreeListeners);

void BM_RingSevenCold(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray wav = CallTones::wav(CallTones::ring(7, CallTones::ringVolume));
        benchmark::DoNotOptimize(wav.data());
    }
}
BENCHMARK(BM_RingSevenCold)->Unit(benchmark::kMillisecond);

void BM_RingSevenCached(benchmark::State& state)
{
    CallTones::ringWAV(7, CallTones::ringVolume);
    for (auto _ : state) {
        QByteArray wav = CallTones::ringWAV(7, CallTones::ringVolume);
        benchmark::DoNotOptimize(wav.constData());
    }
}
BENCHMARK(BM_RingSevenCached);

} // namespace
