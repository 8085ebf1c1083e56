/*
 * Decides which rebuild holds the lock and when that hold ends. `applying` copies the lock, lets
 * `reduce` fold one event into the copy, then releases the hold if its settle deadline has passed.
 * `request`, `migration` and `box` can take a hold, while `box` and `connection` record the
 * computer going away and coming back. `settleDeadline` reads those records to find when the hold
 * may end. Times come from the events and the caller, so both must use the same clock.
 */
#include "core/computer/RebuildLock.h"

#include "core/base/Overloaded.h"

#include <array>

namespace pelmar {

namespace {

bool isHealthy(ComputerPhase phase)
{
    return phase == ComputerPhase::running || phase == ComputerPhase::local;
}

// A name's position is the enum's value, so each table must keep the order of its enum. For kinds,
// "recover" is at index 2 and gives `Enum(2)`; an unknown name gives nothing.
template <typename Enum, size_t N>
std::optional<Enum> fromNames(const std::array<const char16_t*, N>& names, QStringView raw)
{
    for (size_t i = 0; i < N; ++i) {
        if (raw == QStringView(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

constexpr std::array<const char16_t*, 4> kindNames{u"update", u"reset", u"recover", u"reconnecting"};
constexpr std::array<const char16_t*, 3> sourceNames{u"request", u"auto", u"migration"};
constexpr std::array<const char16_t*, 3> teardownNames{u"none", u"box", u"transport"};
constexpr std::array<const char16_t*, 3> resolutionNames{u"settled", u"failed", u"cancelled"};
constexpr std::array<const char16_t*, 5> stageNames{u"preparing", u"tearingDown", u"downloading", u"starting",
                                                    u"finishing"};

} // namespace

QString rawValue(RebuildLock::Kind kind) { return QString::fromUtf16(kindNames[size_t(kind)]); }
QString rawValue(RebuildLock::Source source) { return QString::fromUtf16(sourceNames[size_t(source)]); }
QString rawValue(RebuildLock::Teardown teardown) { return QString::fromUtf16(teardownNames[size_t(teardown)]); }
QString rawValue(RebuildLock::Resolution resolution) { return QString::fromUtf16(resolutionNames[size_t(resolution)]); }
QString rawValue(RebuildLock::Stage stage) { return QString::fromUtf16(stageNames[size_t(stage)]); }

std::optional<RebuildLock::Kind> rebuildKindFromRaw(QStringView raw)
{
    return fromNames<RebuildLock::Kind>(kindNames, raw);
}
std::optional<RebuildLock::Source> rebuildSourceFromRaw(QStringView raw)
{
    return fromNames<RebuildLock::Source>(sourceNames, raw);
}
std::optional<RebuildLock::Teardown> rebuildTeardownFromRaw(QStringView raw)
{
    return fromNames<RebuildLock::Teardown>(teardownNames, raw);
}
std::optional<RebuildLock::Resolution> rebuildResolutionFromRaw(QStringView raw)
{
    return fromNames<RebuildLock::Resolution>(resolutionNames, raw);
}
std::optional<RebuildLock::Stage> rebuildStageFromRaw(QStringView raw)
{
    return fromNames<RebuildLock::Stage>(stageNames, raw);
}

RebuildLock::Event RebuildLock::Event::request(Kind kind, const std::optional<QString>& operationId,
                                              std::optional<Source> source, double at)
{
    return {Request{kind, operationId, source}, at};
}

RebuildLock::Event RebuildLock::Event::box(const std::optional<QString>& id, ComputerPhase phase, double at)
{
    return {Box{id, phase}, at};
}

RebuildLock::Event RebuildLock::Event::migration(MigrationPhase phase, const std::optional<QString>& operationId,
                                                double at)
{
    return {Migration{phase, operationId}, at};
}

// An unknown id on either side counts as consistent; only two known ids that differ do not.
bool RebuildLock::isBoxConsistent() const
{
    return !lockBoxId || !observedBoxId || *lockBoxId == *observedBoxId;
}

// Ends the hold and its progress, but keeps what is known of the world: the pending mark, the
// observed computer, the connection and the image flag.
void RebuildLock::release(Resolution resolution)
{
    lastResolutionKind = kind;
    lastResolution = resolution;
    kind.reset();
    operationId.reset();
    updateSource.reset();
    lockBoxId.reset();
    readySince.reset();
    resetOperationId.reset();
    hasRequestAcknowledgement = false;
    expectsImageUpgrade = false;
    hasLeftHealthy = false;
    reconnectedSinceLeft = false;
    hasTerminalMigration = false;
    teardownObserved = Teardown::none;
}

RebuildLock RebuildLock::resolved(Resolution resolution) const
{
    RebuildLock next = *this;
    next.release(resolution);
    return next;
}

void RebuildLock::requestWhenFree(const Event::Request& r, double at)
{
    const Kind k = r.kind;
    const bool update = k == Kind::update;
    const bool resetting = k == Kind::reset || k == Kind::recover;
    // A pending update whose hold was dropped by `deactivate` left its progress here; taking the
    // hold again continues it instead of starting over.
    const bool wasPending = update && isPending;

    kind = k;
    operationId = resetting ? r.operationId : std::nullopt;
    updateSource = update ? r.source : std::nullopt;
    lockBoxId = observedBoxId;
    if (!wasPending) {
        hasRequestAcknowledgement = false;
        reconnectedSinceLeft = false;
        // Only an update has yet to be seen leaving the healthy state; the other kinds start as if
        // that had happened.
        hasLeftHealthy = !update;
        readySince = update && isHealthy(boxPhase) ? std::optional(at) : std::nullopt;
    }
    expectsImageUpgrade = update && (expectsImageUpgrade || imageUpdateAvailable == true);
    // An earlier connection time is kept, so the settle delay isn't counted afresh.
    connectedSince = isConnected ? std::optional(connectedSince.value_or(at)) : std::nullopt;
    resetOperationId = resetting ? r.operationId : std::nullopt;
    hasTerminalMigration = false;
    lastResolution.reset();
    lastResolutionKind.reset();
}

void RebuildLock::restart(const std::optional<QString>& op)
{
    // The same request arriving again changes nothing.
    if (resetOperationId && op && *resetOperationId == *op)
        return;
    // What was seen of the teardown and the reconnect is kept; the acknowledgement and the
    // migration's end belong to the old operation and go.
    operationId = op;
    resetOperationId = op;
    updateSource.reset();
    lockBoxId = observedBoxId;
    hasRequestAcknowledgement = false;
    expectsImageUpgrade = false;
    readySince.reset();
    hasTerminalMigration = false;
}

// Replaces a weaker hold. The reconnect has to be seen anew, so one seen under the old kind
// doesn't count for the new one.
void RebuildLock::escalate(Kind to, const std::optional<QString>& op)
{
    kind = to;
    operationId = op;
    resetOperationId = op;
    updateSource.reset();
    lockBoxId = observedBoxId;
    hasRequestAcknowledgement = false;
    expectsImageUpgrade = false;
    hasLeftHealthy = true;
    reconnectedSinceLeft = false;
    readySince.reset();
    hasTerminalMigration = false;
}

// Kinds rank reconnecting, update, recover, reset, from weakest to strongest. A stronger request
// takes over the hold, an equal one may refine it, and a weaker one is ignored: with a recover
// held, a reset escalates and an update does nothing.
void RebuildLock::request(const Event::Request& r, double at)
{
    if (!kind) {
        requestWhenFree(r, at);
        return;
    }
    const Kind held = *kind;
    const Kind k = r.kind;
    if (k == Kind::reconnecting)
        return;
    if (k == Kind::update) {
        if (held == Kind::update) {
            // Once another source has claimed the update, a report of a different computer no
            // longer ends it, as `box` does that only to automatic ones.
            if (updateSource == Source::automatic && r.source != Source::automatic)
                updateSource = r.source;
        } else if (held == Kind::reconnecting) {
            // The reconnect's progress carries over into the update.
            kind = Kind::update;
            lockBoxId = observedBoxId;
            updateSource = r.source;
            expectsImageUpgrade = imageUpdateAvailable == true;
        }
        return;
    }
    // k is reset or recover.
    switch (held) {
    case Kind::reset:
        if (k == Kind::reset)
            restart(r.operationId);
        return;
    case Kind::recover:
        if (k == Kind::recover)
            restart(r.operationId);
        else
            escalate(Kind::reset, r.operationId);
        return;
    case Kind::update:
    case Kind::reconnecting:
        escalate(k, r.operationId);
        return;
    }
}

void RebuildLock::box(const Event::Box& b, double at)
{
    if (b.id == observedBoxId && b.phase == boxPhase)
        return;
    // Read before the automatic update may be dropped below, so one report can't end an update and
    // start the next.
    const bool wasFree = !kind;
    const bool wasPending = isPending;
    const std::optional<QString> healthyBefore = lastHealthyBoxId;

    // An automatic update ends when another computer is reported.
    if (kind == Kind::update && updateSource == Source::automatic && b.id && observedBoxId && *b.id != *observedBoxId)
        deactivate();

    // Stored before a new hold is taken, because `requestWhenFree` reads the computer and its
    // phase from here. If "a" was last healthy and now reports pulling, the update locks on "a",
    // starts without `readySince`, and the code below marks the teardown.
    observedBoxId = b.id;
    boxPhase = b.phase;
    if (isHealthy(b.phase))
        lastHealthyBoxId = b.id;

    // The computer that was healthy has started to pull a new image.
    if (wasFree && !wasPending && b.phase == ComputerPhase::pulling && b.id && b.id == healthyBefore)
        requestWhenFree({Kind::update, std::nullopt, Source::automatic}, at);

    if (!kind)
        return;
    if (!lockBoxId && b.id)
        lockBoxId = b.id;
    // Another computer's report can't make this hold ready, and it doesn't count as a teardown
    // either.
    if (b.id && lockBoxId && *b.id != *lockBoxId) {
        readySince.reset();
    } else if (isHealthy(b.phase)) {
        readySince = readySince.value_or(at);
    } else {
        hasLeftHealthy = true;
        teardownObserved = Teardown::box;
        readySince.reset();
    }
}

void RebuildLock::migration(const Event::Migration& m, double at)
{
    // Attaches the id even when the request itself changed nothing. `resetOperationId` isn't
    // touched here, so a reset still follows its own operation to the end.
    auto adopt = [&] {
        if (m.operationId && kind && operationId != m.operationId)
            operationId = m.operationId;
    };
    switch (m.phase) {
    case MigrationPhase::wiping:
        request({Kind::reset, m.operationId, std::nullopt}, at);
        adopt();
        return;
    case MigrationPhase::backingUp:
    case MigrationPhase::creating:
    case MigrationPhase::moving:
    case MigrationPhase::cleaningUp:
        request({Kind::update, std::nullopt, Source::migration}, at);
        adopt();
        return;
    case MigrationPhase::done: {
        // A reset, a recover and an update whose source is `migration` follow an operation. Other
        // holds ignore `done` and settle through the connection and the computer's state.
        std::optional<QString> followed;
        if (kind == Kind::reset || kind == Kind::recover)
            followed = resetOperationId;
        else if (kind == Kind::update && updateSource == Source::migration)
            followed = operationId;
        else
            return;
        if (!followed || !m.operationId || *followed != *m.operationId || hasTerminalMigration)
            return;
        hasTerminalMigration = true;
        hasLeftHealthy = true;
        // If the computer isn't both healthy and connected yet, a later box or connection report
        // sets the time.
        readySince = isConnected && isHealthy(boxPhase) && isBoxConsistent() ? std::optional(at) : std::nullopt;
        return;
    }
    case MigrationPhase::failed:
        if (!kind)
            return;
        switch (*kind) {
        case Kind::update:
            // While the request is pending, the driver's run learns of the failure through its
            // waiter and releases the lock with `Event::error`.
            if (!isPending)
                release(Resolution::failed);
            return;
        case Kind::reconnecting:
            release(Resolution::failed);
            return;
        case Kind::reset:
        case Kind::recover:
            // Compared by id, so the late failure of an earlier operation can't free a newer hold.
            if (resetOperationId && m.operationId && *resetOperationId == *m.operationId)
                release(Resolution::failed);
            return;
        }
        return;
    }
}

void RebuildLock::connection(bool connected, double at)
{
    // After `deactivate`, a pending update that expects a new image has no hold, but its progress
    // goes on being tracked.
    if (kind || (expectsImageUpgrade && isPending)) {
        if (connected) {
            // A connect report counts as a reconnect only once `hasLeftHealthy` is set; before
            // that it may just confirm the old connection.
            if (hasLeftHealthy) {
                reconnectedSinceLeft = true;
                if (isHealthy(boxPhase) && isBoxConsistent())
                    readySince = readySince.value_or(at);
            }
            isConnected = true;
            connectedSince = connectedSince.value_or(at);
        } else {
            isConnected = false;
            connectedSince.reset();
            readySince.reset();
            hasLeftHealthy = true;
            if (teardownObserved == Teardown::none)
                teardownObserved = Teardown::transport;
        }
        return;
    }
    isConnected = connected;
    connectedSince = connected ? std::optional(connectedSince.value_or(at)) : std::nullopt;
}

void RebuildLock::deactivate()
{
    if (!kind)
        return;
    if (kind == Kind::update && isPending) {
        // The hold goes, the request's progress stays.
        kind.reset();
        operationId.reset();
        updateSource.reset();
        lockBoxId.reset();
        resetOperationId.reset();
        hasTerminalMigration = false;
        lastResolution = Resolution::cancelled;
        lastResolutionKind = Kind::update;
        return;
    }
    // With the migration's end already seen, dropping the hold counts as settled, not cancelled.
    release(hasTerminalMigration ? Resolution::settled : Resolution::cancelled);
}

RebuildLock RebuildLock::reduce(const Event& event) const
{
    RebuildLock next = *this;
    const double at = event.at;
    std::visit(Overloaded{
                   [&](const Event::Request& r) { next.request(r, at); },
                   [&](const Event::Pending& p) {
                       next.isPending = p.value;
                       if (!p.value && !next.kind) {
                           // The leftovers of a request that never took the lock.
                           next.operationId.reset();
                           next.updateSource.reset();
                           next.lockBoxId.reset();
                           next.readySince.reset();
                           next.resetOperationId.reset();
                           next.hasRequestAcknowledgement = false;
                           next.expectsImageUpgrade = false;
                           next.hasLeftHealthy = false;
                           next.reconnectedSinceLeft = false;
                           next.hasTerminalMigration = false;
                           next.teardownObserved = Teardown::none;
                       }
                   },
                   [&](const Event::Acknowledged&) {
                       if (next.isHard())
                           next.hasRequestAcknowledgement = true;
                   },
                   [&](const Event::ImageUpdate& u) { next.imageUpdateAvailable = u.value; },
                   [&](const Event::Box& b) { next.box(b, at); },
                   [&](const Event::Migration& m) { next.migration(m, at); },
                   [&](const Event::Connection& c) { next.connection(c.connected, at); },
                   [&](const Event::Error&) {
                       if (next.kind)
                           next.release(Resolution::failed);
                   },
                   [&](const Event::Deactivate&) { next.deactivate(); },
                   [&](const Event::Tick&) {},
               },
               event.payload);
    return next;
}

RebuildLock RebuildLock::applying(const Event& event) const
{
    RebuildLock next = reduce(event);
    // Computed after the event is folded in: a connection lost exactly at the deadline leaves no
    // deadline, and the hold stays.
    if (auto deadline = next.settleDeadline(); deadline && event.at >= *deadline)
        next.release(Resolution::settled);
    return next;
}

RebuildLock RebuildLock::settledIfDue(double now) const
{
    if (auto deadline = settleDeadline(); deadline && *deadline <= now)
        return resolved(Resolution::settled);
    return *this;
}

std::optional<double> RebuildLock::settleDeadline() const
{
    if (!kind || !isConnected)
        return std::nullopt;
    // A reconnect is judged by the connection alone, which must have lasted the whole delay:
    // connected at 5000, it is due at 5000 + `settleDelayMs`.
    if (kind == Kind::reconnecting) {
        if (isPending || !connectedSince)
            return std::nullopt;
        return *connectedSince + settleDelayMs;
    }
    if (!hasLeftHealthy)
        return std::nullopt;
    const bool resetting = kind == Kind::reset || kind == Kind::recover;
    // Without the migration's end, a reset or recover needs three other signs: the computer seen
    // going down, a reconnect since, and the service's acknowledgement.
    const bool slow = resetting && !hasTerminalMigration;
    if (slow) {
        if (teardownObserved != Teardown::box || !reconnectedSinceLeft || !hasRequestAcknowledgement)
            return std::nullopt;
    } else if (isPending) {
        // A pending update may settle only once the expected image is in place; an unknown flag
        // isn't enough. A reset never expects an upgrade, so a pending one waits here even after
        // its migration is done.
        if (!reconnectedSinceLeft || !expectsImageUpgrade || imageUpdateAvailable != false)
            return std::nullopt;
    }
    if (isBoxConsistent() && isHealthy(boxPhase) && readySince) {
        // Weaker evidence waits longer: a reset with no migration end, or an update with no
        // reconnect seen.
        const bool unhurried = slow || (kind == Kind::update && !reconnectedSinceLeft);
        return *readySince + (unhurried ? slowSettleDelayMs : settleDelayMs);
    }
    // The computer isn't known to be ready, so the end of the followed migration, or an
    // acknowledged and finished request with a reconnect, has to do; the delay then runs from the
    // connection.
    const bool followsMigration = resetting || (kind == Kind::update && updateSource == Source::migration);
    const bool ready = followsMigration ? hasTerminalMigration
                                        : hasRequestAcknowledgement && !isPending && reconnectedSinceLeft;
    if (!ready || !connectedSince)
        return std::nullopt;
    return *connectedSince + settleDelayMs;
}

std::optional<RebuildLock::Stage> RebuildLock::stage() const
{
    if (!kind)
        return std::nullopt;
    // Until something is seen going down, the phase still describes the old computer: a running
    // one reads as preparing now and as starting after the teardown.
    if (isHard() && teardownObserved == Teardown::none)
        return Stage::preparing;
    switch (boxPhase) {
    case ComputerPhase::pulling:
        return Stage::downloading;
    case ComputerPhase::running:
    case ComputerPhase::starting:
        return Stage::starting;
    case ComputerPhase::local:
        return Stage::finishing;
    case ComputerPhase::sleeping:
    case ComputerPhase::off:
        return Stage::tearingDown;
    }
    return std::nullopt;
}

} // namespace pelmar
