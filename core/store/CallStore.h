#pragma once

#include "core/agents/Agent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct CallState;

// The voice call and dictation. Main thread only.
class CallStore {
public:
    // The voice call of the backend's engine without its audio levels, and
    // the levels alone (they change many times a second).
    virtual const std::optional<CallState>& call() const = 0;
    virtual const QList<double>& callLevels() const = 0;
    // Takes the engine's state numbered `sequence`, unless a state with a
    // higher number is already held (states from several threads may come
    // out of order); without a number the held one is forgotten.
    virtual void applyCallState(const std::optional<CallState>& state, std::optional<quint64> sequence = std::nullopt) = 0;
    // The backend has a call engine.
    virtual bool canCall() const = 0;
    virtual void startCall(const Agent& agent) = 0;
    virtual void setCallMuted(bool muted) = 0;
    virtual void hangUp() = 0;
    virtual void dismissCall() = 0;
    // The recorded speech as text, trimmed. Throws the backend's error, or
    // "Voice transcription source is unavailable." without a backend.
    virtual QCoro::Task<QString> transcribe(QByteArray audio, QString mimeType) = 0;

    virtual QMetaObject::Connection onCallChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onCallLevelsChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~CallStore() = default;
};

} // namespace pelmar
