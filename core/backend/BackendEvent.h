#pragma once

#include "core/agents/Agent.h"
#include "core/backend/TranscriptChange.h"
#include "core/base/EventStream.h"
#include "core/computer/MigrationEvent.h"
#include "core/gateway/GatewayEvent.h"
#include "core/wire/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelmar {

// One piece of news from the service, in the form the store applies. The
// live backend decodes most of them from gateway events; the connection,
// sleep and migration cases come from the gateway's reports and the
// migration relay.
struct BackendEvent {
    // The whole roster, replacing the previous one.
    struct Agents {
        QList<Agent> agents;
        bool operator==(const Agents&) const = default;
    };
    // One agent or group added or changed.
    struct AgentUpserted {
        Agent agent;
        bool operator==(const AgentUpserted&) const = default;
    };
    struct Transcript {
        TranscriptChange change;
        bool operator==(const Transcript&) const = default;
    };
    // One tool step of an agent's current turn.
    struct Step {
        QString agentId;
        QString id;
        QString summary;
        bool running = false;
        bool operator==(const Step&) const = default;
    };
    // The event stream connected (true) or was lost (false).
    struct Connection {
        bool live = false;
        bool operator==(const Connection&) const = default;
    };
    struct ComputerAsleep {
        bool asleep = false;
        bool operator==(const ComputerAsleep&) const = default;
    };
    // The names of the host settings that changed.
    struct SettingsChanged {
        QStringList names;
        bool operator==(const SettingsChanged&) const = default;
    };
    // The current routines of one agent, each the service's object.
    struct Automations {
        QString agentId;
        QList<JSON> automations;
        bool operator==(const Automations&) const = default;
    };
    // A status report of an agent computer.
    struct Computer {
        JSON payload;
        bool operator==(const Computer&) const = default;
    };
    // A disk-pressure report; none when the service sent null.
    struct DiskPressure {
        std::optional<JSON> payload;
        bool operator==(const DiskPressure&) const = default;
    };
    // An action taken on an agent computer ("agentId" names the agent).
    struct ComputerAction {
        JSON payload;
        bool operator==(const ComputerAction&) const = default;
    };
    struct Subagents {
        QString parentId;
        QList<JSON> subagents;
        bool operator==(const Subagents&) const = default;
    };
    // Progress of a computer rebuild or move.
    struct Migration {
        MigrationEvent event;
        bool operator==(const Migration&) const = default;
    };
    // One notice-tray item.
    struct Tray {
        JSON item;
        bool operator==(const Tray&) const = default;
    };
    // The installed apps changed; the store reloads them.
    struct AppsChanged {
        bool operator==(const AppsChanged&) const = default;
    };

    using Value =
        std::variant<Agents, AgentUpserted, Transcript, Step, Connection, ComputerAsleep, SettingsChanged, Automations,
                     Computer, DiskPressure, ComputerAction, Subagents, Migration, Tray, AppsChanged>;
    Value value;

    template <typename T>
        requires std::is_constructible_v<Value, T&&>
    BackendEvent(T&& event) : value(std::forward<T>(event))
    {
    }

    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    // The events one gateway event carries (none, one or several), in the
    // order they are to be applied. Never fails: what it cannot use it drops.
    static QList<BackendEvent> decode(const GatewayEvent& event);

    // The step an outline item describes: a "tool-call" with a non-empty id.
    static std::optional<BackendEvent> outlineStep(const JSON& item, const QString& agentId);

    // A short phrase naming what the event concerns, for traces: "the roster
    // (3)", "a line in a1". Never holds payload text beyond identifiers.
    QString summary() const;

    bool operator==(const BackendEvent&) const;

    // Defined in BackendEvent.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    BackendEvent(const BackendEvent& other);
    BackendEvent(BackendEvent&& other) noexcept;
    BackendEvent& operator=(const BackendEvent& other);
    BackendEvent& operator=(BackendEvent&& other) noexcept;
    ~BackendEvent();
};

// The reading end of a backend's event stream; the stream runs until the
// handle is destroyed, replaced or cancelled.
using BackendEventStream = EventStream<BackendEvent>;

} // namespace pelmar
