#pragma once

#include "core/agents/Party.h"

#include <QList>
#include <QString>

#include <variant>

namespace pelmar {

struct Entry;
class ChatCalendar;

// A row of the read-only thread two agents exchanged: a time stamp before a
// burst, or a message with its place in a run from one sender.
class ExchangeRow {
public:
    struct Stamp {
        // "stamp-" + the id of the entry it precedes.
        QString id;
        // Seconds since 1970.
        double date = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Message {
        QString id;
        Party sender;
        QString text;
        // Opens a run of consecutive messages from one sender.
        bool first = false;
        // Closes such a run.
        bool last = false;
        bool operator==(const Message&) const = default;
    };

    ExchangeRow(Stamp stamp) : m_value(std::move(stamp)) {}
    ExchangeRow(Message message) : m_value(std::move(message)) {}

    const Stamp* stamp() const { return std::get_if<Stamp>(&m_value); }
    const Message* message() const { return std::get_if<Message>(&m_value); }
    Message* message() { return std::get_if<Message>(&m_value); }
    const QString& id() const { return stamp() ? stamp()->id : message()->id; }

    bool operator==(const ExchangeRow&) const = default;

    // The messages of the own agent's transcript sent to or received from
    // the peer, with a stamp before each burst (a first message, a gap of
    // 15 minutes or more, or a new day of `calendar`).
    static QList<ExchangeRow> rows(const QList<Entry>& entries, const QString& ownId, const QString& ownName,
                                   const QString& peerId, const ChatCalendar& calendar);
    // By name, case-insensitively in the user's locale; equal names keep
    // their order.
    static QList<Party> sortedByName(QList<Party> parties);

private:
    std::variant<Stamp, Message> m_value;
};

size_t qHash(const ExchangeRow& row, size_t seed = 0);

} // namespace pelmar
