#pragma once

#include "core/base/CancelToken.h"
#include "core/voice/CallEngine.h"

#include <QList>

#include <memory>
#include <mutex>
#include <variant>

#include <qcorotask.h>

namespace pelmar {

class Clock;
class Sleeper;

// A scripted call for the offline demo: it rings, connects, plays a short
// fixed conversation with speaking and listening turns and a moving voice
// wave, and ends when the person hangs up. No network, microphone or tones.
class DemoCall final : public CallEngine, public std::enable_shared_from_this<DemoCall> {
public:
    // One step of the script.
    struct Live {};
    struct Speak {};
    struct Listen {};
    using Beat = std::variant<CallLine, Live, Speak, Listen>;
    struct Step {
        double time; // seconds from the start at speed 1
        Beat beat;
    };

    // Twelve steps: connected at 2.4 s, three turns each, listening at
    // 16.8 s and on until hung up.
    static const QList<Step>& script();

    // `speed` divides every scripted time and must be above 0; the clock and
    // sleeper default to the system's.
    static std::shared_ptr<DemoCall> create(double speed = 1, Clock* clock = nullptr, Sleeper* sleeper = nullptr);
    ~DemoCall() override;

    void start(const QString& agentId, const QString& agentName, const QString& agentColour) override;
    void setMuted(bool muted) override;
    void hangUp() override;
    void observe(Listener listener) override;
    // Does nothing: a demo call clears itself after the hang-up.
    void dismiss() override;

    double speed() const { return m_speed; }

private:
    DemoCall(double speed, Clock& clock, Sleeper& sleeper);

    // Stores the state under the lock with a new number and tells the
    // listeners after releasing it.
    void publish(std::optional<CallState> state);
    // Changes a present state and tells the listeners; nothing without one.
    template <typename Change>
    void update(Change&& change);

    static QCoro::Task<> playBeat(std::weak_ptr<DemoCall> weak, Step step, CancelToken token);
    static QCoro::Task<> animateLevels(std::weak_ptr<DemoCall> weak, CancelToken token);
    static QCoro::Task<> clearLater(std::weak_ptr<DemoCall> weak, CancelToken token);

    const double m_speed;
    Clock& m_clock;
    Sleeper& m_sleeper;

    mutable std::mutex m_lock;
    std::optional<CallState> m_state;
    QList<Listener> m_listeners;
    QList<CancelToken> m_tasks;
    quint64 m_sequence = 0;
};

} // namespace pelmar
