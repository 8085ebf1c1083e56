#pragma once

#include "core/base/Clock.h"
#include "core/computer/MigrationEvent.h"
#include "core/wire/JSONStream.h"

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// Keeps the computer service's migration stream open from `start` to `stop`:
// resumes it after every break from the last position the service reported,
// backs off while the service keeps closing it at once, and, while an
// operation it was told about is still running, reconnects when the stream
// falls silent. Every decoded event goes to the listeners; the latest is
// kept for callers that ask.
//
// Its tasks run on the thread that calls `start`. Stream errors never reach
// listeners or callers: an ended connection is always followed by a pause
// and a new one.
class AccountClient;
class HTTPStreamOpener;

class MigrationRelay {
public:
    // Opens the stream from a resume offset (empty: from the start).
    using Opener = std::function<JSONStream(const QString& offset)>;
    using Listener = std::function<void(const MigrationEvent&)>;

    static constexpr double baseDelay = 3;     // seconds before reconnecting
    static constexpr double maxDelay = 60;     // ceiling of the back-off
    static constexpr double quickEnd = 5;      // an empty stream shorter than this backs off
    static constexpr double stallTimeout = 30; // silence that breaks a watched connection
    static constexpr int stallBudget = 20;     // silences broken before the watchdog gives up

    MigrationRelay(Opener open, const Clock& clock, Sleeper& sleeper);

    // The live opener: the computer service's "WatchTarnBoxMigration" from
    // the offset, finished operations included. `api` and `http` must
    // outlive the relay.
    static Opener serviceOpener(AccountClient& api, HTTPStreamOpener& http);
    ~MigrationRelay();
    MigrationRelay(const MigrationRelay&) = delete;
    MigrationRelay& operator=(const MigrationRelay&) = delete;

    // Starts the connection loop; does nothing when it runs already.
    void start();
    // Cancels the loop, the reader, the pause and the watchdog.
    void stop();

    // Adds a listener; the returned remover takes it out again (and does
    // nothing once the relay is gone).
    std::function<void()> addListener(Listener listener);

    // Names the operation a reset or update just started (none when the
    // service gave no id): the watchdog watches for its end, and a long
    // back-off pause is cut short.
    void expect(std::optional<QString> operationId);

    // The latest event of the current connection, else the latest that ended
    // an operation.
    std::optional<MigrationEvent> latest() const;

    // The pause after `quickEnds` consecutive quick empty ends: 3 s for
    // fewer than 2, then 6, 12, 24, 48 and 60 s.
    static double retryDelay(int quickEnds);

    // The operation the watchdog waits for, and whether it is armed.
    std::optional<QString> owed() const;
    bool isWatching() const;

    // The tasks' shared state (defined beside the implementation).
    struct State;

private:
    std::shared_ptr<State> d;
};

} // namespace pelmar
