/*
 * Decides where the progress of a rebuild shows, and for how long a choice of the user holds. The
 * caller feeds in lock snapshots through update and request changes through setPending;
 * effectiveSurface then answers from the latest snapshot and the choice. A choice is stored with
 * the operation, kind and computer it was made for, so that a later lock can be compared with it.
 */
#include "core/computer/RebuildSurface.h"

namespace pelmar {

namespace {

using Kind = RebuildLock::Kind;

bool isHard(const std::optional<Kind>& kind)
{
    return kind && RebuildLock::isHardKind(*kind);
}

} // namespace

QString rawValue(RebuildSurface::Surface surface)
{
    return surface == RebuildSurface::Surface::foreground ? QStringLiteral("foreground") : QStringLiteral("background");
}

std::optional<RebuildSurface::Surface> rebuildSurfaceFromRaw(QStringView raw)
{
    if (raw == u"foreground")
        return RebuildSurface::Surface::foreground;
    if (raw == u"background")
        return RebuildSurface::Surface::background;
    return std::nullopt;
}

void RebuildSurface::clearChoice()
{
    chosen.reset();
    chosenOperation.reset();
    chosenKind.reset();
    chosenBox.reset();
}

void RebuildSurface::choose(Surface surface)
{
    chosen = surface;
    chosenOperation = lock.operationId;
    chosenKind = lock.kind;
    chosenBox = lock.boxId;
}

// Reconnecting overrides a choice without erasing it, so the choice applies again if the same
// rebuild returns. With no choice, an update runs in the background and a reset or recover in the
// foreground.
std::optional<RebuildSurface::Surface> RebuildSurface::effectiveSurface() const
{
    if (!lock.kind)
        return std::nullopt;
    if (*lock.kind == Kind::reconnecting)
        return Surface::foreground;
    if (chosen)
        return chosen;
    return *lock.kind == Kind::update ? Surface::background : Surface::foreground;
}

bool RebuildSurface::chosenMatches(std::optional<Kind> kind, const std::optional<QString>& operationId,
                                   const std::optional<QString>& boxId) const
{
    // Two known operation ids settle the match alone, whatever the kind or computer. Failing that,
    // two different computers rule it out, and otherwise the kinds must agree.
    if (chosenOperation && operationId)
        return *chosenOperation == *operationId;
    if (chosenBox && boxId && *chosenBox != *boxId)
        return false;
    return kind == chosenKind;
}

void RebuildSurface::update(const LockView& view)
{
    const std::optional<Kind> c = view.kind;
    const bool wasHeld = wasLocked;
    lock = view;
    // Going from reconnecting to a hard kind counts as a new start although the lock was held
    // throughout. Going from update to reset does not.
    const bool entered = wasHeld ? (lastKind == Kind::reconnecting && isHard(c)) : c.has_value();

    bool ended = false;
    if (chosen) {
        const bool sameKind = chosenKind && c == chosenKind;
        // A choice can be made before the operation id is known. The id is filled in once it
        // arrives, as long as the lock stayed held with the same kind; the computer's id is
        // treated likewise.
        if (!chosenOperation && view.operationId && wasHeld && sameKind)
            chosenOperation = view.operationId;
        if (!chosenBox && view.boxId && wasHeld && sameKind)
            chosenBox = view.boxId;

        bool checkMatch = false;
        if (chosenOperation && view.operationId && isHard(c) && wasHeld) {
            // The choice follows an escalation within the same operation.
            if (*chosenOperation == *view.operationId)
                chosenKind = c;
            checkMatch = true;
        } else if (!c) {
            if (entered) {
                checkMatch = true;
            } else if (wasHeld) {
                ended = true;
            } else {
                // The lock was already free, so a choice kept after a cancelled end waits here for
                // the next lock.
                wasLocked = false;
                lastKind.reset();
                return;
            }
        } else {
            checkMatch = true;
        }
        // Only a fresh start can drop the choice here. After a cancelled operation "a", a lock for
        // "b" clears it, while "a" coming back keeps it.
        if (checkMatch && c != Kind::reconnecting && entered && !chosenMatches(c, view.operationId, view.boxId))
            clearChoice();
    }
    if (!ended && !(wasHeld && !c)) {
        wasLocked = c.has_value();
        lastKind = c;
        return;
    }
    // The lock ended: a cancelled rebuild may come back, so its choice stays.
    if (view.lastResolution != RebuildLock::Resolution::cancelled)
        clearChoice();
    wasLocked = false;
    lastKind.reset();
}

void RebuildSurface::setPending(std::optional<Kind> kind)
{
    // A new request of this client begins.
    if (kind && !lastPending)
        clearChoice();
    lastPending = kind;
}

void RebuildSurface::moveToBackground()
{
    // An update without a choice is in the background already, so nothing is recorded for it.
    if (isHard(lock.kind) && effectiveSurface() == Surface::foreground)
        choose(Surface::background);
}

void RebuildSurface::bringToForeground()
{
    if (isHard(lock.kind))
        choose(Surface::foreground);
    else
        clearChoice();
}

void RebuildSurface::reset(std::optional<Kind> pending)
{
    // The lock snapshot and the remembered held state stay as they are; only the choice and the
    // pending request change.
    clearChoice();
    lastPending = pending;
}

} // namespace pelmar
