#pragma once

#include "core/base/CancelToken.h"

#include <QDateTime>

#include <qcorotask.h>

#include <chrono>

namespace pelmar {

// Where "now" comes from. Injected wherever a rule depends on the time, so
// tests can set it.
class Clock {
public:
    virtual ~Clock();
    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Milliseconds since 1 January 1970 UTC, the service's time unit.
    double nowMs() const { return double(now().toMSecsSinceEpoch()); }
    // A monotonic count of nanoseconds that wall-clock changes do not move.
    virtual qint64 uptimeNs() const = 0;

    static Clock& system();
};

// How waiting is done. Every delay of the system (back-offs, watchdogs,
// holds, paces) goes through one, so tests run them in virtual time.
class Sleeper {
public:
    virtual ~Sleeper();
    // Completes after `duration`; throws `CancelledError` as soon as `token`
    // is cancelled (at once when it already is). A duration of zero or less
    // still yields to the event loop once.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) = 0;

    static Sleeper& system();
};

// Virtual time for tests: `now()` moves only when `advance` is called, and
// sleepers wake in deadline order (ties in the order they began) as the
// time passes them. Each sleeper is resumed inside `advance`, with `now()`
// set to its deadline, so whatever it does next sees a consistent clock.
class VirtualTime : public Clock, public Sleeper {
public:
    explicit VirtualTime(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    ~VirtualTime() override;

    QDateTime now() const override;
    qint64 uptimeNs() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token = {}) override;

    // Moves time forward by `step`, waking every sleeper whose deadline is
    // reached, including ones that begin during the step.
    void advance(std::chrono::milliseconds step);
    // Moves time to the next sleeper's deadline and wakes it; false when no
    // sleeper waits.
    bool advanceToNext();
    void setNow(const QDateTime& now);

    int sleeperCount() const;
    // Deadlines of the waiting sleepers, relative to now, in wake order.
    QList<std::chrono::milliseconds> pendingDelays() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pelmar
