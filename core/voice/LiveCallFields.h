#pragma once

// The engine's changing fields, shared by the files that carry out a call.

#include "core/base/SharedTask.h"
#include "core/voice/LiveCall.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <mutex>

namespace pelmar {

struct LiveCall::Fields {
    // Guards every field below.
    mutable std::mutex lock;
    // Where the engine's tasks run.
    QPointer<QObject> home;

    std::optional<CallState> state;
    QList<Listener> listeners;
    // Raised with every published change.
    quint64 sequence = 0;
    // The call generation: one higher at each accepted start.
    quint64 current = 0;
    QString callId;
    std::optional<QString> conversationId;
    bool opened = false;
    bool viaChat = false;
    // The highest outbox number seen.
    double after = 0;
    QSet<QString> seenChat;
    // Whether the chat replies already there when the call opened are
    // known; until then the first good read only marks what it finds.
    bool seeded = false;
    std::optional<QString> lastTask;
    QList<CancelToken> tasks;
    bool finished = false;
    bool speaking = false;
    double activity = 0;
    QStringList pendingReplies;
    bool prepared = false;
    bool tokenHere = false;
    std::optional<SharedTask<void>> ringing;
};

// What the end of a call hands to its wrap-up, which reads nothing of the
// engine afterwards.
struct LiveCall::Captured {
    std::shared_ptr<AgentBackend> backend;
    QList<CallLine> lines;
    std::optional<QString> conversationId;
    std::optional<CallState> state;
    qint64 seconds = 0;
    Sleeper* sleeper = nullptr;
    bool opened = false;
    bool viaChat = false;
    std::optional<QString> personName;
    QString agentId;
    QString callId;
};

// What claiming the end of a call tells.
struct LiveCall::Claim {
    bool alreadyFinished = true;
    bool opened = false;
    QString callId;
    std::optional<QString> agentId;
};

} // namespace pelmar
