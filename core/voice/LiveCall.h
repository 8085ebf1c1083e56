#pragma once

#include "core/base/CancelToken.h"
#include "core/voice/CallEngine.h"
#include "core/voice/VoiceEvent.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
class CallTonePlaying;
class Clock;
class Sleeper;
class VoiceTransport;

// The engine behind real voice calls, one per sign-in: it rings, fetches a
// call token, briefs the voice agent, opens the call with the service, runs
// the conversation on the transport, relays the agent's chat replies and
// answers the voice agent's tools, and files the call when it ends.
//
// One lock guards every changing field; nothing is called out while it is
// held (requests, transport, tones, log, listeners), so a listener may call
// back into the engine. Every call has a generation: each task and each
// transport event of a call acts only while that call is still the
// current one, so a newer call silently disowns everything of an older one.
// Tasks hold the engine weakly and run on the thread that made it (events
// may arrive on any thread; what they start is handed to that thread).
class LiveCall final : public CallEngine, public std::enable_shared_from_this<LiveCall> {
public:
    // The signed-in person's name; none until it has been loaded.
    using PersonName = std::function<std::optional<QString>()>;
    // The voice for an agent; none means the agent's own at the service.
    using VoiceFor = std::function<QCoro::Task<std::optional<QString>>(QString agentId)>;
    // Writes one line to the call log; may be called from any thread.
    using Log = std::function<void(const QString&)>;

    struct Setup {
        // Held weakly: the backend holds the engine as its call engine.
        std::shared_ptr<AgentBackend> backend;
        std::shared_ptr<VoiceTransport> transport;
        PersonName personName;
        // Empty: the roster's voice of the agent.
        VoiceFor voiceFor;
        // None: silent calls, and no time limit for the call token.
        std::shared_ptr<CallTonePlaying> tones;
        // Seconds the line must stay quiet before held replies are passed on.
        double quiet = 1;
        // When set, a failed call clears itself after this many seconds;
        // otherwise it stays until dismissed.
        std::optional<double> failedStays;
        Log log;
        // Every timed wait of the engine goes through the sleeper; "now"
        // comes from the clock. The system's when absent.
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    static std::shared_ptr<LiveCall> create(Setup setup);
    ~LiveCall() override;

    void start(const QString& agentId, const QString& agentName, const QString& agentColour) override;
    void setMuted(bool muted) override;
    void hangUp() override;
    void observe(Listener listener) override;
    void dismiss() override;

    // The per-call fields as they stand, read under the lock.
    struct Snapshot {
        quint64 generation = 0;
        QString callId;
        std::optional<QString> conversationId;
        bool opened = false;
        bool viaChat = false;
        bool finished = false;
        double after = 0;
        std::optional<QString> lastTask;
        qsizetype pendingReplies = 0;
    };
    Snapshot snapshot() const;

    // The texts the engine never shows as spoken lines: what it says itself
    // when work comes back.
    static bool isHiddenLine(const QString& text);
    // The account path that ends the conversation and asks for its recap;
    // none for an id that can't stand as one path segment.
    static std::optional<QString> endPath(const QString& conversationId);

    struct Fields;

private:
    explicit LiveCall(Setup setup);

    struct Captured;
    struct Claim;

    // State operations: the change under the lock, the listeners after it.
    void publish(std::optional<CallState> state);
    void update(const std::function<void(CallState&)>& change);
    // The same for a change that belongs to one call: made only while that
    // call is current and not finished, checked in the same lock section,
    // so an event that races the end can't bring the call back.
    void updateCall(quint64 generation, const std::function<void(CallState&)>& change);
    void notify(const std::optional<CallState>& state, quint64 sequence, const QList<Listener>& listeners) const;
    void showFailure(const QString& text);
    void setActivity(quint64 generation, std::optional<QString> text);
    // Clears an ended state of that generation (any, without one).
    void clearIfEnded(std::optional<quint64> generation);

    quint64 beginCall();
    bool stillWanted(quint64 generation) const;
    // Runs `fn` on the engine's own thread: at once there, else queued.
    void spawn(std::function<void()> fn) const;
    // Adds a task's token to the call's tasks and answers it.
    CancelToken newTask();
    void cancelTasks();
    void writeLog(const QString& line) const;

    // Connecting.
    static QCoro::Task<> ringWhileConnecting(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token);
    static QCoro::Task<> connect(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId,
                                 QString agentName, CancelToken token);
    void fail(const QString& text, quint64 generation);

    // Voice events.
    void handleEvent(const VoiceEvent& event, quint64 generation, const QString& agentId);
    void handleFailure(const QString& message, quint64 generation);
    static QCoro::Task<> runTool(std::weak_ptr<LiveCall> weak, VoiceEvent::Tool tool, QString agentId,
                                 quint64 generation, CancelToken token);
    static QCoro::Task<> animateLevels(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token);

    // The chat during a call.
    static QCoro::Task<> openCall(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId);
    void startCallTasks(quint64 generation, const QString& agentId);
    static QCoro::Task<> pollChat(std::weak_ptr<LiveCall> weak, quint64 generation, QString agentId,
                                  CancelToken token);
    static QCoro::Task<> deliverWhenQuiet(std::weak_ptr<LiveCall> weak, quint64 generation, CancelToken token);

    // The tools.
    static QCoro::Task<QString> sendTask(std::weak_ptr<LiveCall> weak, QString agentId, JSON parameters,
                                         quint64 generation);
    static QCoro::Task<QString> recallTextMessages(std::weak_ptr<LiveCall> weak, QString agentId);

    // Ending.
    void endCall(const QString& agentId);
    static QCoro::Task<> wrapUp(Captured captured);
    static QCoro::Task<> clearEndedLater(std::weak_ptr<LiveCall> weak, double delay, quint64 generation);
    static QCoro::Task<> sendEmptyRecord(std::shared_ptr<AgentBackend> backend, QString agentId, QString callId);
    static QCoro::Task<> endTransport(std::shared_ptr<VoiceTransport> transport);

    const std::weak_ptr<AgentBackend> m_backend;
    const std::shared_ptr<VoiceTransport> m_transport;
    const PersonName m_personName;
    const VoiceFor m_voiceFor;
    const std::shared_ptr<CallTonePlaying> m_tones;
    const double m_quiet;
    const std::optional<double> m_failedStays;
    const Log m_log;
    Clock& m_clock;
    Sleeper& m_sleeper;

    std::unique_ptr<Fields> m;
};

} // namespace pelmar
