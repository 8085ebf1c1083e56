#pragma once

#include "core/routines/RoutineRunFlight.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace pelmar {

class RoutineStore;
class Sleeper;

// Follows the runs a user starts by hand until the store shows them
// finished. While a run is in flight its routine is blocked (the editor
// shows it as running); the block ends a short cool-down after the run is
// seen finished or the service accepted it without it showing up, at once
// when the request fails, and when the routine disappears. A run seen
// running that then goes missing from the routine's runs is given up after
// a minute of absence, so the block cannot stick for good.
//
// Main thread only. Delays run on the injected sleeper.
class RoutineTestRuns : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds cooldown{3000};
    static constexpr std::chrono::milliseconds vanishedRunLimit{60'000};

    explicit RoutineTestRuns(Sleeper& sleeper, QObject* parent = nullptr);
    ~RoutineTestRuns() override;

    // The agent id, U+001F and the routine id.
    static QString key(const QString& agentId, const QString& routineId);

    bool isBlocked(const QString& agentId, const QString& routineId) const;
    QSet<QString> blocked() const;
    std::optional<RoutineRunFlight> flight(const QString& agentId, const QString& routineId) const;
    // Whether the agent's routines are being followed for a flight.
    bool isWatching(const QString& agentId) const;

    // Runs the routine once now; returns when the run request is answered.
    // Nothing happens while a run of the routine is already in flight.
    QCoro::Task<> start(QString agentId, QString routineId, RoutineStore* store);

Q_SIGNALS:
    void blockedChanged();

private:
    void onRoutinesChanged(const QString& agentId, const RoutineStore* store);
    void watch(const QString& agentId, RoutineStore* store);
    void refresh(const QString& agentId, const RoutineStore& store);
    void setPhase(const QString& key, const RoutineRunFlight::Phase& phase);
    void finish(const QString& key);
    // The cool-down end, or the end of a vanished run's grace ("vanished").
    void finishAfter(const QString& key, std::chrono::milliseconds delay, bool vanished);
    void stopTimer(const QString& key, bool vanished);
    void timerFired(const QString& key, bool vanished);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pelmar
