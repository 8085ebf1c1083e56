#pragma once

#include "core/agents/Party.h"
#include "core/agents/Payload.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

// The entry kinds the client tells apart. Every other kind is `Other`, and
// only the entry's raw kind string says which it is.
enum class EntryKind : quint8 {
    Other,
    Message,        // "message": a message of the chat, or between agents
    SendMessage,    // "send-message": an agent's post, text or card
    UserMessage,    // "user-message"
    HumanMessage,   // "human-message"
    UserAttachment, // "user-attachment": a file the person sent
    Notice,         // "notice"
    Event,          // "event": calls, renames, channels, routine changes
    ToolCall,       // "tool-call"
};

// One transcript entry, kept whole: its id, its kind and the raw object as
// received, so every later reader can look at any member it needs. Two
// entries with the same id but a changed payload are different values.
//
// The kind is parsed once, when the entry is made; readers ask `is` or
// `knownKind` and never compare the kind string. `kind` itself stays as
// received (for kinds the client does not know, and for equality and
// hashing), so it is only ever set through the constructor.
struct Entry {
    QString id;
    QString kind;
    JSON raw;

    Entry() = default;
    Entry(QString id, QString kind, JSON raw);

    // An entry when `value` is an object with non-empty string "id" and
    // "kind"; `raw` is the value itself.
    static std::optional<Entry> fromJSON(const JSON& value);

    // The one table from kind strings to kinds (exact, case-sensitive).
    static EntryKind kindOf(QStringView kind);

    // Whether the user wrote an entry of this kind and payload.
    static bool isFromUser(const QString& kind, const JSON& raw);

    // The call id and line number of a voice-call line id
    // ("voice-call:<call id>:<line>").
    struct VoiceCallParts {
        QString callId;
        qint64 line = 0;
        bool operator==(const VoiceCallParts&) const = default;
    };
    static std::optional<VoiceCallParts> voiceCallParts(const QString& id);

    // The entry with the user's reaction of `emoji` removed when present,
    // else added (by "me"): the optimistic change of a tap on a reaction.
    Entry togglingOwnReaction(const QString& emoji) const;

    std::optional<Party> author() const { return Payload::author(raw); }
    std::optional<Party> fromAgent() const { return Payload::fromAgent(raw); }
    std::optional<Party> toAgent() const { return Payload::toAgent(raw); }
    std::optional<Party> counterpart() const { return Payload::counterpart(raw); }
    std::optional<Party> party(QStringView key) const { return Payload::party(raw, key); }
    bool hasParty(QStringView key) const { return Payload::hasParty(raw, key); }
    std::optional<QString> content() const { return Payload::content(raw); }
    std::optional<double> timestampMs() const { return Payload::timestampMs(raw); }
    std::optional<JSON> message() const { return Payload::message(raw); }
    std::optional<JSON> event() const { return Payload::event(raw); }
    std::optional<QString> role() const { return Payload::role(raw); }
    QList<Reaction> reactions() const { return Payload::reactions(raw); }
    QStringList ownReactions() const { return Payload::ownReactions(raw); }

    EntryKind knownKind() const { return m_kind; }
    bool is(EntryKind kind) const { return m_kind == kind; }
    // The kinds that carry reply threading: "message", "send-message",
    // "user-attachment" and "notice".
    bool isThreadKind() const;
    // A change the agent made to its routines: an "event" whose payload is
    // an object with an "event" object of the type "automation-changed".
    bool isRoutineEvent() const;

    std::optional<QDateTime> date() const;
    bool isStreaming() const;
    // Reply threading, read only for the thread kinds.
    bool isBranched() const;
    std::optional<QString> replyTo() const;
    bool isFromUser() const;
    // The entry's one-line preview.
    std::optional<QString> previewLine() const;

    bool operator==(const Entry&) const;

    // Defined in Entry.cpp, not inline: each file that copies or destroys
    // one would otherwise compile all of it again (build size).
    Entry(const Entry& other);
    Entry(Entry&& other) noexcept;
    Entry& operator=(const Entry& other);
    Entry& operator=(Entry&& other) noexcept;
    ~Entry();

private:
    EntryKind m_kind = EntryKind::Other;
};

size_t qHash(const Entry& entry, size_t seed = 0);

} // namespace pelmar
