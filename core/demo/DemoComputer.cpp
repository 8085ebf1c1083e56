#include "core/demo/DemoBackend.h"

#include "core/base/Clock.h"
#include "core/demo/DemoState.h"

#include <chrono>
#include <cmath>

// The event streams and the demo's computer: always in the fixed "demo"
// state, handed over and back through hand-off cards, and rebuilt by a
// short timed play of migration events.

namespace pelmar {

namespace {

// A wait that a cancellation (the demo going away) ends quietly.
QCoro::Task<> pause(Sleeper* sleeper, double seconds, CancelToken life)
{
    try {
        auto wait = sleeper->sleep(std::chrono::milliseconds(std::llround(seconds * 1000.0)), life);
        co_await std::move(wait);
    } catch (const CancelledError&) {
    }
}

// Creating at once, the connection lost at 0.8 s (wiping too when forced),
// done at 3.3 s and the connection back at 4.5 s, times the pace. Each step
// finds the demo again and is skipped when it is gone.
QCoro::Task<> runMigration(std::weak_ptr<DemoBackend> weak, Sleeper* sleeper, CancelToken life, double pace,
                           QString operationId, bool force)
{
    // The operation id is answered before the first step runs.
    auto first = pause(sleeper, 0, life);
    co_await std::move(first);
    if (auto self = weak.lock())
        self->setMigrationPhase(MigrationPhase::creating, operationId);

    auto creating = pause(sleeper, 0.8 * pace, life);
    co_await std::move(creating);
    if (auto self = weak.lock()) {
        self->emit(BackendEvent::Connection{false});
        if (force)
            self->setMigrationPhase(MigrationPhase::wiping, operationId);
    }

    auto rebuilding = pause(sleeper, 2.5 * pace, life);
    co_await std::move(rebuilding);
    if (auto self = weak.lock())
        self->setMigrationPhase(MigrationPhase::done, operationId);

    auto settling = pause(sleeper, 1.2 * pace, life);
    co_await std::move(settling);
    if (auto self = weak.lock())
        self->emit(BackendEvent::Connection{true});
}

} // namespace

BackendEventStream DemoBackend::events()
{
    Channel<BackendEvent> channel;
    CancelToken token;
    // Queued before the stream is registered, so nothing emitted meanwhile
    // can overtake it.
    channel.send(BackendEvent::Connection{true});
    const quint64 id = d->locked([&](State& state) {
        const quint64 id = ++state.nextStream;
        state.streams.emplace(id, channel);
        return id;
    });
    std::weak_ptr<DemoBackend> weak = weak_from_this();
    token.onCancel([weak, id, channel] {
        channel.close();
        if (auto self = weak.lock())
            self->dropStream(id);
    });
    return BackendEventStream(channel, token);
}

void DemoBackend::dropStream(quint64 id)
{
    d->locked([&](State& state) { state.streams.erase(id); });
}

QCoro::Task<ScreenState> DemoBackend::ensureZezidudBox(QString agentId)
{
    ScreenState state{std::nullopt, QStringLiteral("demo"), std::nullopt};
    co_return state;
}

QCoro::Task<RecreateAnswer> DemoBackend::recreateTarnBox(bool force)
{
    // The flag asks the service to press on with an update; the demo's
    // update never wipes.
    RecreateAnswer answer = RecreateAnswer::started(startRecreate(false));
    co_return answer;
}

QCoro::Task<RecreateAnswer> DemoBackend::forceRecreateTarnBox()
{
    RecreateAnswer answer = RecreateAnswer::started(startRecreate(true));
    co_return answer;
}

QCoro::Task<std::optional<MigrationEvent>> DemoBackend::latestMigration()
{
    std::optional<MigrationEvent> last = d->locked([](const State& state) { return state.migration; });
    co_return last;
}

QString DemoBackend::startRecreate(bool force)
{
    const QString operationId = QStringLiteral("demo-") + DemoArgs::uuidPrefix(8);
    runMigration(weak_from_this(), &m_sleeper, d->life, m_pace, operationId, force);
    return operationId;
}

void DemoBackend::setMigrationPhase(MigrationPhase phase, const QString& operationId)
{
    MigrationEvent event{operationId, phase, QString()};
    d->locked([&](State& state) { state.migration = event; });
    emit(BackendEvent::Migration{event});
}

JSON DemoBackend::computerStatus(const QString& agentId)
{
    return d->locked([&](const State& state) {
        JSON::Object status{{"agentId", agentId}, {"state", "absent"}, {"vncUrl", nullptr}};
        if (const Entry* handoff = state.openHandoff(agentId)) {
            status.insert("handoff",
                          JSON::object({{"requestId", JSONRead::at(handoff->raw, u"boxRequestId")},
                                        {"instruction", JSONRead::stringOr(JSONRead::at(handoff->raw, u"message"),
                                                                           u"content")}}));
        }
        return JSON(std::move(status));
    });
}

void DemoBackend::handBack(const QString& agentId, const QString& word)
{
    d->locked([&](State& state) {
        auto chat = state.transcripts.find(agentId);
        if (chat == state.transcripts.end())
            return;
        for (Entry& entry : *chat) {
            if (!entry.raw.find(u"boxRequestId") || entry.raw.find(u"boxResolution"))
                continue;
            if (auto resolved = Entry::fromJSON(entry.raw.setting(QStringLiteral("boxResolution"), word))) {
                entry = *resolved;
                state.pendingEmits.append({agentId, *resolved});
            }
        }
    });
    QList<std::pair<QString, Entry>> pending;
    d->locked([&](State& state) { pending.swap(state.pendingEmits); });
    for (const auto& [agent, entry] : pending)
        emit(BackendEvent::Transcript{TranscriptChange(TranscriptChange::Upsert{agent, entry})});
    emit(BackendEvent::Computer{computerStatus(agentId)});
}

} // namespace pelmar
