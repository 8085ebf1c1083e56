#pragma once

#include "core/computer/MigrationRelay.h"

#include <QMap>

#include <mutex>

namespace pelmar {

// Everything the relay's tasks share. Fields are guarded by `mutex`; no
// callback (opener, sleeper, listeners) is called while it is held. Tasks
// hold the state weakly and drop their work once the relay is gone.
struct MigrationRelay::State : std::enable_shared_from_this<MigrationRelay::State> {
    // A cancellable task, known by its token; `id` tells a task still current
    // from one that was replaced.
    struct Slot {
        CancelToken token;
        quint64 id = 0;
        explicit operator bool() const { return id != 0; }
    };

    State(Opener open, const Clock& clock, Sleeper& sleeper) : open(std::move(open)), clock(clock), sleeper(sleeper) {}

    const Opener open;
    const Clock& clock;
    Sleeper& sleeper;

    mutable std::mutex mutex;
    std::optional<MigrationEvent> lastUpdate;
    std::optional<MigrationEvent> lastTerminal;
    QString resumeOffset;
    QMap<quint64, Listener> listeners;
    Slot running;
    Slot attempt;
    Slot watchdog;
    Slot pausing;
    int remainingStalls = 0;
    std::optional<QString> owed;
    int noComputer = 0;
    quint64 nextId = 1;

    // The tasks.
    static QCoro::Task<> run(std::weak_ptr<State> weak, CancelToken loop);
    static QCoro::Task<bool> read(std::weak_ptr<State> weak, JSONStream stream, QString offset, CancelToken token);
    static QCoro::Task<> watch(std::weak_ptr<State> weak, CancelToken token);

    void handle(const JSON& value);
    void arm(const std::optional<QString>& operationId);
    void restartWatchdog();
    void watchdogFired();
    void disarm();
};

} // namespace pelmar
