#pragma once

#include "core/computer/RebuildLock.h"

#include <QString>

#include <optional>

namespace pelmar {

// Where the progress of the running rebuild shows: in the foreground (a
// dialog over the computer view) or in the background (a small pill), and
// the user's choice for it. A choice lives as long as its rebuild: it
// survives escalations within one operation and a cancelled end.
struct RebuildSurface {
    enum class Surface { foreground, background };

    // What the surface needs to know of the lock.
    struct LockView {
        std::optional<RebuildLock::Kind> kind;
        std::optional<QString> operationId;
        std::optional<QString> boxId;
        std::optional<RebuildLock::Resolution> lastResolution;

        LockView() = default;
        explicit LockView(const RebuildLock& lock)
            : kind(lock.kind), operationId(lock.operationId), boxId(lock.lockBoxId), lastResolution(lock.lastResolution)
        {
        }

        bool operator==(const LockView&) const = default;
    };

    std::optional<Surface> chosen;
    std::optional<QString> chosenOperation;
    std::optional<RebuildLock::Kind> chosenKind;
    std::optional<QString> chosenBox;
    std::optional<RebuildLock::Kind> lastPending;
    bool wasLocked = false;
    std::optional<RebuildLock::Kind> lastKind;
    LockView lock;

    RebuildSurface() = default;
    RebuildSurface(const LockView& view, std::optional<RebuildLock::Kind> pending)
        : lastPending(pending), wasLocked(view.kind.has_value()), lastKind(view.kind), lock(view)
    {
    }

    std::optional<Surface> effectiveSurface() const;
    bool chosenMatches(std::optional<RebuildLock::Kind> kind, const std::optional<QString>& operationId,
                       const std::optional<QString>& boxId) const;

    void update(const LockView& view);
    void setPending(std::optional<RebuildLock::Kind> kind);
    void moveToBackground();
    void bringToForeground();
    void reset(std::optional<RebuildLock::Kind> pending);

    bool operator==(const RebuildSurface&) const = default;

private:
    void clearChoice();
    void choose(Surface surface);
};

QString rawValue(RebuildSurface::Surface surface);
std::optional<RebuildSurface::Surface> rebuildSurfaceFromRaw(QStringView raw);

} // namespace pelmar
