#pragma once

#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// A change to one agent's transcript, as the service pushes it.
struct TranscriptChange {
    // The entry takes the place of the first entry with its id, or is
    // appended.
    struct Upsert {
        QString agentId;
        Entry entry;
        bool operator==(const Upsert&) const = default;
    };
    // Every entry with the id goes.
    struct Remove {
        QString agentId;
        QString entryId;
        bool operator==(const Remove&) const = default;
    };
    // The transcript becomes exactly this list (empty when cleared).
    struct Replace {
        QString agentId;
        QList<Entry> entries;
        bool operator==(const Replace&) const = default;
    };

    std::variant<Upsert, Remove, Replace> value;

    TranscriptChange(Upsert change) : value(std::move(change)) {}
    TranscriptChange(Remove change) : value(std::move(change)) {}
    TranscriptChange(Replace change) : value(std::move(change)) {}

    // The agent whose transcript changes.
    const QString& agentId() const;

    // Reads the payload of a "transcript" gateway event ("appended",
    // "updated", "removed", "cleared", "snapshot"); none for anything it
    // cannot use.
    static std::optional<TranscriptChange> decode(const JSON& payload);

    // `entries` with the change applied. The agent id is not looked at: the
    // caller picks the list of the agent the change names.
    QList<Entry> applied(QList<Entry> entries) const;

    bool operator==(const TranscriptChange&) const;

    // Defined in TranscriptChange.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    TranscriptChange(const TranscriptChange& other);
    TranscriptChange(TranscriptChange&& other) noexcept;
    TranscriptChange& operator=(const TranscriptChange& other);
    TranscriptChange& operator=(TranscriptChange&& other) noexcept;
    ~TranscriptChange();
};

} // namespace pelmar
