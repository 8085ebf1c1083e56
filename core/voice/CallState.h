#pragma once

#include "core/voice/CallLine.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

// A voice call as everything that shows one reads it: the banner, the call
// blocks of a chat, the menu command. Each notification carries a whole
// value, never a difference; the lists are implicitly shared, so a copy
// costs a few reference counts however long the call.
struct CallState {
    enum class Phase { ringing, live, ended };

    Phase phase = Phase::ringing;
    // "Calling…" while ringing, empty while live, "Call ended" or the
    // failure text once ended.
    QString status;
    QString agentId;
    QString agentName;
    // The agent's colour as its record carries it; empty when it has none.
    QString agentColour;
    bool isMuted = false;
    bool agentSpeaking = false;
    // Heights of the voice wave, 0 to 1: 24 while live, none otherwise.
    // They change about eleven times a second.
    QList<double> levels;
    // The spoken transcript so far, oldest first.
    QList<CallLine> lines;
    std::optional<QDateTime> connectedAt;
    std::optional<QDateTime> endedAt;
    // What the agent's own work is doing while the call runs.
    std::optional<QString> activity;
    // The call ended because of a failure; `status` holds its text.
    bool failed = false;

    // Whole seconds from the connection to the end, or to `now` while the
    // call runs; 0 before the connection and when negative.
    qint64 seconds(const QDateTime& now) const;

    static QString phaseRaw(Phase phase);
    // Case-sensitive: only "ringing", "live" and "ended".
    static std::optional<Phase> phaseFromRaw(const QString& raw);

    bool operator==(const CallState&) const;

    // Defined in CallState.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    CallState();
    CallState(const CallState& other);
    CallState(CallState&& other) noexcept;
    CallState& operator=(const CallState& other);
    CallState& operator=(CallState&& other) noexcept;
    ~CallState();
};

size_t qHash(CallState::Phase phase, size_t seed = 0);

} // namespace pelmar
