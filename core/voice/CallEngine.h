#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

// A voice call as everything that shows one reads it. Each notification
// carries a whole value, never a difference.
//
// The least the store needs until the voice subsystem lands: that
// subsystem adds the spoken lines and the live and scripted engines.
struct CallState {
    enum class Phase { ringing, live, ended };

    Phase phase = Phase::ringing;
    QString status;
    QString agentId;
    QString agentName;
    QString agentColour;
    bool isMuted = false;
    bool agentSpeaking = false;
    // Heights of the voice wave, 0 to 1; they change about eleven times a
    // second while a call is live.
    QList<double> levels;
    std::optional<QDateTime> connectedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QString> activity;
    bool failed = false;

    bool operator==(const CallState&) const = default;
};

// The one way to act on voice calls. Operations never fail; what they start
// runs inside the engine.
class CallEngine {
public:
    using Listener = std::function<void(const std::optional<CallState>&)>;

    virtual ~CallEngine() = default;

    // Places a call; refused while the engine still holds a state.
    virtual void start(const QString& agentId, const QString& agentName, const QString& agentColour) = 0;
    virtual void setMuted(bool muted) = 0;
    // Ends the running call; nothing without one.
    virtual void hangUp() = 0;
    // Registers a listener for the engine's life: called at once with the
    // current state (none without a call), then after every change, from
    // any thread.
    virtual void observe(Listener listener) = 0;
    // Clears an ended call's state.
    virtual void dismiss() = 0;
};

} // namespace pelmar
