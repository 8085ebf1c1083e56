#pragma once

#include "core/computer/BoxStatus.h"
#include "core/computer/MigrationEvent.h"

#include <QString>

#include <optional>
#include <variant>

namespace pelmar {

// The state machine of one rebuild of the open agent's computer as the
// client follows it: an image update, a reset that wipes it, a recover that
// keeps its data, or `reconnecting`, entered by the client itself when the
// connection drops. A plain value changed only by events, each carrying its
// own time (milliseconds since 1970): the lock never reads a clock.
struct RebuildLock {
    enum class Kind { update, reset, recover, reconnecting };
    // Who started an update: the user, the computer pulling a new image by
    // itself ("auto"), or a migration event of the service.
    enum class Source { request, automatic, migration };
    // How the old computer was seen going away.
    enum class Teardown { none, box, transport };
    enum class Resolution { settled, failed, cancelled };
    enum class Stage { preparing, tearingDown, downloading, starting, finishing };

    static constexpr double settleDelayMs = 1000;
    static constexpr double slowSettleDelayMs = 2500;

    struct Event {
        struct Request {
            Kind kind;
            std::optional<QString> operationId;
            std::optional<Source> source;
            bool operator==(const Request&) const = default;
        };
        struct Pending {
            bool value;
            bool operator==(const Pending&) const = default;
        };
        struct Acknowledged {
            bool operator==(const Acknowledged&) const = default;
        };
        struct ImageUpdate {
            std::optional<bool> value;
            bool operator==(const ImageUpdate&) const = default;
        };
        struct Box {
            std::optional<QString> id;
            ComputerPhase phase;
            bool operator==(const Box&) const = default;
        };
        struct Migration {
            MigrationPhase phase;
            std::optional<QString> operationId;
            bool operator==(const Migration&) const = default;
        };
        struct Connection {
            bool connected;
            bool operator==(const Connection&) const = default;
        };
        struct Error {
            bool operator==(const Error&) const = default;
        };
        struct Deactivate {
            bool operator==(const Deactivate&) const = default;
        };
        struct Tick {
            bool operator==(const Tick&) const = default;
        };
        using Payload =
            std::variant<Request, Pending, Acknowledged, ImageUpdate, Box, Migration, Connection, Error, Deactivate, Tick>;

        Payload payload;
        double at = 0;

        // Out of line: g++ 12 warns falsely when an empty optional QString
        // is copied in an inlined aggregate.
        static Event request(Kind kind, const std::optional<QString>& operationId, std::optional<Source> source,
                             double at);
        static Event pending(bool value, double at) { return {Pending{value}, at}; }
        static Event acknowledged(double at) { return {Acknowledged{}, at}; }
        static Event imageUpdate(std::optional<bool> value, double at) { return {ImageUpdate{value}, at}; }
        static Event box(const std::optional<QString>& id, ComputerPhase phase, double at);
        static Event migration(MigrationPhase phase, const std::optional<QString>& operationId, double at);
        static Event connection(bool connected, double at) { return {Connection{connected}, at}; }
        static Event error(double at) { return {Error{}, at}; }
        static Event deactivate(double at) { return {Deactivate{}, at}; }
        static Event tick(double at) { return {Tick{}, at}; }

        bool operator==(const Event&) const = default;
    };

    std::optional<Kind> kind;
    std::optional<QString> operationId;
    std::optional<Source> updateSource;
    // The computer the rebuild replaces.
    std::optional<QString> lockBoxId;
    // A request of this client is in flight.
    bool isPending = false;
    bool hasRequestAcknowledgement = false;
    std::optional<bool> imageUpdateAvailable;
    // The running update should end with the image-update flag false.
    bool expectsImageUpgrade = false;
    ComputerPhase boxPhase = ComputerPhase::off;
    std::optional<QString> observedBoxId;
    std::optional<QString> lastHealthyBoxId;
    // Since the rebuild began, the computer was seen away from health.
    bool hasLeftHealthy = false;
    Teardown teardownObserved = Teardown::none;
    bool reconnectedSinceLeft = false;
    // From when the rebuilt computer has looked healthy.
    std::optional<double> readySince;
    bool isConnected = true;
    std::optional<double> connectedSince;
    // Kept to match the migration events of a reset or recover.
    std::optional<QString> resetOperationId;
    bool hasTerminalMigration = false;
    std::optional<Resolution> lastResolution;
    std::optional<Kind> lastResolutionKind;

    RebuildLock() = default;
    RebuildLock(ComputerPhase phase, std::optional<bool> imageUpdate) : imageUpdateAvailable(imageUpdate), boxPhase(phase)
    {
    }

    bool isHeld() const { return kind.has_value(); }
    // Held by an update, reset or recover.
    bool isHard() const { return kind && isHardKind(*kind); }
    static bool isHardKind(Kind kind) { return kind != Kind::reconnecting; }

    RebuildLock reduce(const Event& event) const;
    // Reduces, then releases as settled when the event's time has reached
    // the settle deadline.
    RebuildLock applying(const Event& event) const;
    RebuildLock settledIfDue(double now) const;
    // When the running rebuild counts as finished.
    std::optional<double> settleDeadline() const;
    RebuildLock resolved(Resolution resolution) const;
    std::optional<Stage> stage() const;

    bool operator==(const RebuildLock&) const = default;

private:
    void request(const Event::Request& request, double at);
    void requestWhenFree(const Event::Request& request, double at);
    void restart(const std::optional<QString>& op);
    void escalate(Kind to, const std::optional<QString>& op);
    void box(const Event::Box& box, double at);
    void migration(const Event::Migration& migration, double at);
    void connection(bool connected, double at);
    void deactivate();
    void release(Resolution resolution);
    bool isBoxConsistent() const;
};

QString rawValue(RebuildLock::Kind kind);
QString rawValue(RebuildLock::Source source);
QString rawValue(RebuildLock::Teardown teardown);
QString rawValue(RebuildLock::Resolution resolution);
QString rawValue(RebuildLock::Stage stage);
std::optional<RebuildLock::Kind> rebuildKindFromRaw(QStringView raw);
std::optional<RebuildLock::Source> rebuildSourceFromRaw(QStringView raw);
std::optional<RebuildLock::Teardown> rebuildTeardownFromRaw(QStringView raw);
std::optional<RebuildLock::Resolution> rebuildResolutionFromRaw(QStringView raw);
std::optional<RebuildLock::Stage> rebuildStageFromRaw(QStringView raw);

} // namespace pelmar
