#pragma once

#include "core/agents/Entry.h"
#include "core/agents/JoinedCard.h"
#include "core/base/Boxed.h"
#include "core/requests/FlightPassengersCard.h"
#include "core/requests/FlightsCard.h"
#include "core/requests/ProductsCard.h"
#include "core/requests/PurchaseCard.h"
#include "core/transcript/Bubble.h"
#include "core/voice/CallLine.h"
#include "core/transcript/DraftCard.h"
#include "core/transcript/Exchange.h"
#include "core/transcript/QuestionCard.h"
#include "core/transcript/RequestCard.h"
#include "core/transcript/RoutineRef.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelmar {

namespace Chat {
struct EntryFacts;
}

// One row of a chat: an immutable value the views only read. Two rows are
// equal only when everything they show is equal, so the store can leave a
// chat untouched when a rebuild gives the same rows.
struct ChatRow {
    // Which side of the chat a row stands on; an agent's side may name the
    // agent who wrote the row.
    struct Side {
        enum class Kind { Person, Agent, Middle };
        Kind kind = Kind::Middle;
        std::optional<QString> agentId;

        static Side person() { return {Kind::Person, std::nullopt}; }
        static Side agent(std::optional<QString> id = std::nullopt) { return {Kind::Agent, std::move(id)}; }
        static Side middle() { return {Kind::Middle, std::nullopt}; }
        bool operator==(const Side&) const = default;
    };

    struct Stamp {
        QString id;
        QDateTime date;
        bool operator==(const Stamp&) const = default;
    };
    struct Unread {
        QString id;
        bool operator==(const Unread&) const = default;
    };
    struct Flights {
        QString id;
        FlightsCard card;
        bool operator==(const Flights&) const = default;
    };
    struct File {
        QString id;
        QString name;
        QString url;
        bool fromPerson = false;
        bool operator==(const File&) const = default;
    };
    struct Question {
        QString id;
        QuestionCard card;
        bool operator==(const Question&) const = default;
    };
    // The draft and request cards are large and rare: kept boxed, so that
    // they do not set the size of every row.
    struct Draft {
        QString id;
        Boxed<DraftCard> card;
        bool operator==(const Draft&) const = default;
    };
    struct Connectors {
        QString id;
        QStringList names;
        bool connected = false;
        std::optional<QString> reason;
        bool operator==(const Connectors&) const = default;
    };
    struct ListenerConnect {
        QString id;
        QString platform;
        std::optional<QString> reason;
        bool operator==(const ListenerConnect&) const = default;
    };
    struct Request {
        QString id;
        Boxed<RequestCard> card;
        bool operator==(const Request&) const = default;
    };
    struct Teammates {
        QString id;
        Exchange exchange;
        QList<Entry> entries;
        bool operator==(const Teammates&) const = default;
    };
    struct VoiceCall {
        QString id;
        qint64 seconds = 0;
        QList<CallLine> lines;
        bool live = false;
        bool operator==(const VoiceCall&) const = default;
    };
    struct Routines {
        QString id;
        QString action;
        QList<RoutineRef> routines;
        bool operator==(const Routines&) const = default;
    };
    struct Notice {
        QString id;
        QString text;
        bool operator==(const Notice&) const = default;
    };
    struct FailedSend {
        QString id;
        QString nonce;
        bool operator==(const FailedSend&) const = default;
    };
    struct QueuedSend {
        QString id;
        QString nonce;
        bool operator==(const QueuedSend&) const = default;
    };
    struct Thread {
        QString id;
        QString rootId;
        qint64 count = 0;
        Side side;
        bool operator==(const Thread&) const = default;
    };
    struct CloudAgent {
        QString id;
        QString bcId;
        bool operator==(const CloudAgent&) const = default;
    };
    struct Purchase {
        QString id;
        Boxed<PurchaseCard> card;
        bool operator==(const Purchase&) const = default;
    };
    struct Products {
        QString id;
        ProductsCard card;
        bool operator==(const Products&) const = default;
    };
    struct FlightPassengers {
        QString id;
        Boxed<FlightPassengersCard> card;
        bool operator==(const FlightPassengers&) const = default;
    };
    struct Joined {
        QString id;
        JoinedCard card;
        bool operator==(const Joined&) const = default;
    };

    using Value = std::variant<Stamp, Unread, Bubble, Flights, File, Question, Draft, Connectors, ListenerConnect,
                               Request, Teammates, VoiceCall, Routines, Notice, FailedSend, QueuedSend, Thread,
                               CloudAgent, Purchase, Products, FlightPassengers, Joined>;
    Value value;

    template <typename T>
        requires(!std::is_same_v<std::decay_t<T>, ChatRow> && std::is_constructible_v<Value, T>)
    ChatRow(T row) : value(std::move(row))
    {
    }
    // A row whose value is made in place, empty, to be filled through
    // `get`: a bubble has many members, and a layout of thousands of them
    // would otherwise move each one member by member.
    template <typename T>
    explicit ChatRow(std::in_place_type_t<T> type) : value(type)
    {
    }

    template <typename T>
    const T* get() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    T* get()
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    const QString& id() const;
    Side side() const;
    // A short fixed word per case ("stamp", "new-line", "yours"…).
    QString kind() const;
    // The UTF-8 length of the row's own text: a bubble's, a notice's or a
    // draft's body; 0 for every other row.
    qsizetype textLength() const;

    // One transcript entry as a row, or none (see EntryRow.cpp).
    static std::optional<ChatRow> fromEntry(const Entry& entry);
    // The same from what a layout has already read of the entry.
    static std::optional<ChatRow> fromEntry(const Chat::EntryFacts& facts);
    // The same row made in place at the end of `rows`; false, and `rows`
    // untouched, when the entry shows none.
    static bool appendFromEntry(const Chat::EntryFacts& facts, QList<ChatRow>& rows);
    static ChatRow draftRow(const Entry& entry, DraftCard card);
    // A notice of the localised literal followed by the value.
    static ChatRow noticeLine(const Entry& entry, const QString& value, const char* literal);
    static ChatRow disconnectedLine(const Entry& entry, const QString& value);

    // Gap between two messages after which a new stamp is put: 15 minutes.
    static constexpr double stampGap = 900.0;
    // "This message can't be shown in this version of Pelmar."
    static const QString& unsupportedText();

    bool operator==(const ChatRow&) const;

    // Defined in ChatRow.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    ChatRow(const ChatRow& other);
    ChatRow(ChatRow&& other) noexcept;
    ChatRow& operator=(const ChatRow& other);
    ChatRow& operator=(ChatRow&& other) noexcept;
    ~ChatRow();
};

size_t qHash(const ChatRow::Side& side, size_t seed = 0);
size_t qHash(const ChatRow& row, size_t seed = 0);

} // namespace pelmar

// Rows hold only implicitly shared Qt values, optionals and variants of
// them, none of which points into itself: lists of rows may move them as
// bytes, which a layout of thousands of rows relies on.
Q_DECLARE_TYPEINFO(pelmar::ChatRow, Q_RELOCATABLE_TYPE);
