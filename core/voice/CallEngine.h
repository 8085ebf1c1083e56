#pragma once

#include "core/voice/CallState.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace pelmar {

// The one way to act on voice calls: the store starts, mutes, hangs up and
// dismisses calls through it and keeps the latest state it is told about.
// Operations never fail and never wait; what they start runs inside the
// engine. Implementations are shared by reference (the backend holds one as
// its call engine).
class CallEngine {
public:
    // Told the current state (none means no call) with the number the engine
    // gave that state. Numbers grow with every change the engine makes, and
    // are taken under its lock, so a listener that receives states out of
    // order (two threads, a queued hop) keeps the one with the highest
    // number (see `LatestCallState`). A listener may be called from any
    // thread, never while the engine's lock is held, and may call back into
    // the engine.
    using Listener = std::function<void(const std::optional<CallState>& state, quint64 sequence)>;

    virtual ~CallEngine();

    // Places a call to the agent. Refused silently while the engine still
    // holds a state, ended ones included; accepted, it publishes a ringing
    // state with the status "Calling…".
    virtual void start(const QString& agentId, const QString& agentName, const QString& agentColour) = 0;
    // Records the microphone's muting in the state when there is one.
    virtual void setMuted(bool muted) = 0;
    // Ends the running call; nothing without one.
    virtual void hangUp() = 0;
    // Registers a listener for the engine's life: called at once with the
    // current state, then after every change.
    virtual void observe(Listener listener) = 0;
    // Clears a state whose phase is ended; any other state stays.
    virtual void dismiss() = 0;
};

// The newest of the states an engine published, whatever order they arrive
// in: a level tick taken before a hang-up but delivered after it can't
// bring the ended call back.
class LatestCallState {
public:
    // Takes the state unless one with a higher number was taken; answers
    // whether it was taken.
    bool offer(const std::optional<CallState>& state, quint64 sequence);
    // Forgets the numbers, for a new engine.
    void reset();

    const std::optional<CallState>& state() const { return m_state; }
    quint64 sequence() const { return m_sequence; }

private:
    std::optional<CallState> m_state;
    quint64 m_sequence = 0;
    bool m_any = false;
};

// Whether voice calls are available in this process environment:
// "PELMAR_VOICE_CALLS" switches them off when its value, trimmed of spaces
// and tabs (not of line breaks) and lower-cased, is "0", "off", "false" or
// "no". Read each time it is needed.
bool voiceCallsEnabled(const QHash<QString, QString>& environment);
// The same over the running process's environment.
bool voiceCallsEnabled();

} // namespace pelmar
