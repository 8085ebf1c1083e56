#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

struct Routine;

// A test run in flight: requested, then seen running, then cooling down
// until its holder lets it go.
struct RoutineRunFlight {
    // Waiting for a run started by hand other than `previous` (the newest
    // such run when the request was made).
    struct Awaiting {
        std::optional<QString> previous;
        bool operator==(const Awaiting&) const = default;
    };
    struct Running {
        QString runId;
        bool operator==(const Running&) const = default;
    };
    struct Cooldown {
        bool operator==(const Cooldown&) const = default;
    };
    using Phase = std::variant<Awaiting, Running, Cooldown>;

    Phase phase;

    bool operator==(const RoutineRunFlight&) const = default;

    // How long a flight stays in cooldown before its holder drops it.
    static constexpr double cooldownSeconds = 3.0;

    // A flight awaiting a run newer than the routine's newest manual one.
    static RoutineRunFlight awaitingNext(const Routine* routine);
    // Moves the phase on from the routine's runs; false (and no change) when
    // the routine is gone.
    bool advance(const Routine* routine);
    // An awaiting flight gives up and cools down.
    void stopWaiting();
};

} // namespace pelmar
