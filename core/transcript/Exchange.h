#pragma once

#include "core/agents/Party.h"

#include <QList>
#include <QString>

#include <variant>

namespace pelmar {

struct Entry;

// A run of messages between the chat's agent and other agents, summed up.
struct Exchange {
    // One message between this agent and one other; inbound when the other
    // wrote to this one.
    struct Single {
        bool inbound = false;
        Party peer;
        bool operator==(const Single&) const = default;
    };
    // This agent wrote to two or more others.
    struct Fanout {
        QList<Party> peers;
        bool operator==(const Fanout&) const = default;
    };
    // A conversation of `count` messages with the listed agents.
    struct Thread {
        qint64 count = 0;
        QList<Party> peers;
        bool operator==(const Thread&) const = default;
    };

    std::variant<Single, Fanout, Thread> value;

    static Exchange fromEntries(const QList<Entry>& entries);

    QList<Party> peers() const;
    // The words that open the exchange row, before the peers.
    QString leadIn() const;

    bool operator==(const Exchange&) const = default;
};

size_t qHash(const Exchange& exchange, size_t seed = 0);

} // namespace pelmar
