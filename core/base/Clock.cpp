/*
 * Supplies the time and the waiting, once from the system and once from a virtual clock moved by
 * hand. Both kinds of sleep suspend a coroutine in an awaiter whose `Wakeup` is finished either by
 * the deadline or by the token, and `await_resume` turns a cancellation into `CancelledError`.
 * System sleeps use a QTimer on the waiting thread; virtual ones sit in a map ordered by deadline
 * until `advance` or `advanceToNext` reaches them. The virtual clock's fields and map have no
 * lock, so sleeping and advancing belong on one thread.
 */
#include "core/base/Clock.h"

#include "core/base/Error.h"
#include "core/base/ThreadContext.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <map>

namespace pelmar {

Clock::~Clock() = default;
Sleeper::~Sleeper() = default;

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 uptimeNs() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// One waiting coroutine. It is resumed exactly once, on the thread that
// began the wait, by whichever comes first: its timer or its token.
struct Wakeup {
    std::coroutine_handle<> handle;
    QPointer<QObject> context;
    bool done = false;
    bool cancelled = false;

    void finish(bool byCancel)
    {
        if (done)
            return;
        // Both flags are set before the resume, since the coroutine may run on to its end and
        // destroy its awaiter inside that call. Callers hold a shared pointer to this object
        // meanwhile.
        done = true;
        cancelled = byCancel;
        handle.resume();
    }
};

class SystemSleepAwaiter {
public:
    SystemSleepAwaiter(std::chrono::milliseconds duration, CancelToken token)
        : m_duration(duration), m_token(std::move(token)), m_state(std::make_shared<Wakeup>())
    {
    }

    ~SystemSleepAwaiter() { m_token.removeCallback(m_callback); }

    // Only a cancelled token skips the suspension, and `await_resume` then throws. A zero duration
    // still suspends and waits for its timer.
    bool await_ready() const { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        m_state->context = currentThreadContext();
        std::weak_ptr<Wakeup> weak = m_state;
        m_timer = new QTimer(m_state->context);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [weak] {
            if (auto state = weak.lock())
                state->finish(false);
        });
        // A negative duration counts as zero: -5 ms fires on a coming turn of the event loop.
        m_timer->start(std::max<std::chrono::milliseconds>(m_duration, std::chrono::milliseconds(0)));
        QObject* context = m_state->context;
        // `cancel` runs callbacks on whichever thread called it, so the resume is handed to the
        // context of the thread that began the wait.
        m_callback = m_token.onCancel([weak, context] {
            postTo(context, [weak] {
                if (auto state = weak.lock())
                    state->finish(true);
            });
        });
    }

    void await_resume()
    {
        // After a cancellation this keeps the timer from firing later; when the wait never
        // suspended the pointer is null and nothing happens.
        delete m_timer.data();
        // The token is asked as well, so a sleep whose timer won the race still throws if the
        // token has been cancelled by now.
        if (m_state->cancelled || m_token.isCancelled())
            throw CancelledError();
    }

private:
    std::chrono::milliseconds m_duration;
    CancelToken m_token;
    std::shared_ptr<Wakeup> m_state;
    QPointer<QTimer> m_timer;
    CancelToken::CallbackId m_callback = 0;
};

class SystemSleeper final : public Sleeper {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelToken token) override
    {
        SystemSleepAwaiter awaiter(duration, std::move(token));
        co_await awaiter;
    }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Sleeper& Sleeper::system()
{
    static SystemSleeper sleeper;
    return sleeper;
}

// ---------------------------------------------------------------------------

namespace {

// Keyed by (deadline, start order) so that equal deadlines wake in the order
// the sleeps began.
using VirtualSleepers = std::map<std::pair<qint64, quint64>, std::shared_ptr<Wakeup>>;

} // namespace

struct VirtualTime::Private {
    qint64 nowMs = 0;
    qint64 startMs = 0;
    quint64 nextSeq = 0;
    // Shared with the sleeps only weakly: a sleep cancelled or dropped after
    // the time is gone finds nothing to unregister from.
    std::shared_ptr<VirtualSleepers> sleepers = std::make_shared<VirtualSleepers>();

    void wake(VirtualSleepers::iterator it)
    {
        auto state = it->second;
        // Time does not run backwards for an overdue sleeper: with now at 5000 and a deadline of
        // 1050, it stays 5000.
        nowMs = std::max(nowMs, it->first.first);
        // The entry goes before the resume, because the coroutine may start or drop other sleeps
        // and so change the map. `state` was copied out first to outlive the erase.
        sleepers->erase(it);
        state->finish(false);
    }
};

namespace {

class VirtualSleepAwaiter {
public:
    VirtualSleepAwaiter(const std::shared_ptr<VirtualSleepers>& sleepers, std::pair<qint64, quint64> key,
                        CancelToken token)
        : m_sleepers(sleepers), m_key(key), m_token(std::move(token)), m_state(std::make_shared<Wakeup>())
    {
    }

    ~VirtualSleepAwaiter()
    {
        m_token.removeCallback(m_callback);
        // The map owns a strong reference to the `Wakeup`, so a dropped coroutine must take its
        // entry out; otherwise a later advance would resume a destroyed handle.
        if (auto sleepers = m_sleepers.lock(); sleepers && !m_state->done)
            sleepers->erase(m_key);
    }

    bool await_ready() const { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        m_state->context = currentThreadContext();
        if (auto sleepers = m_sleepers.lock())
            sleepers->emplace(m_key, m_state);
        std::weak_ptr<Wakeup> weak = m_state;
        std::weak_ptr<VirtualSleepers> sleepers = m_sleepers;
        auto key = m_key;
        QObject* context = m_state->context;
        m_callback = m_token.onCancel([weak, sleepers, key, context] {
            postTo(context, [weak, sleepers, key] {
                // The sleeper may have been woken by time before this runs; `done` then makes the
                // cancellation a no-op.
                if (auto state = weak.lock(); state && !state->done) {
                    if (auto list = sleepers.lock())
                        list->erase(key);
                    state->finish(true);
                }
            });
        });
    }

    void await_resume()
    {
        if (m_state->cancelled || m_token.isCancelled()) {
            m_state->done = true;
            throw CancelledError();
        }
        m_state->done = true;
    }

private:
    std::weak_ptr<VirtualSleepers> m_sleepers;
    std::pair<qint64, quint64> m_key;
    CancelToken m_token;
    std::shared_ptr<Wakeup> m_state;
    CancelToken::CallbackId m_callback = 0;
};

} // namespace

VirtualTime::VirtualTime(QDateTime start) : d(std::make_unique<Private>())
{
    d->nowMs = start.toMSecsSinceEpoch();
    d->startMs = d->nowMs;
}

VirtualTime::~VirtualTime() = default;

QDateTime VirtualTime::now() const
{
    return QDateTime::fromMSecsSinceEpoch(d->nowMs, Qt::UTC);
}

qint64 VirtualTime::uptimeNs() const
{
    return (d->nowMs - d->startMs) * 1'000'000;
}

QCoro::Task<> VirtualTime::sleep(std::chrono::milliseconds duration, CancelToken token)
{
    // The deadline is fixed from the current time at the start of the sleep. Two 50 ms sleeps
    // begun at 1000 get the keys (1050, 0) and (1050, 1), so neither overwrites the other in the
    // map.
    const auto key = std::make_pair(d->nowMs + std::max<qint64>(duration.count(), 0), d->nextSeq++);
    VirtualSleepAwaiter awaiter(d->sleepers, key, std::move(token));
    co_await awaiter;
}

void VirtualTime::advance(std::chrono::milliseconds step)
{
    const qint64 target = d->nowMs + std::max<qint64>(step.count(), 0);
    // The first entry is looked up afresh each turn, as a woken coroutine may sleep again.
    // Advancing 100 from 0 with a coroutine that sleeps 30 over and over wakes it at 30, 60 and
    // 90, leaves 120 waiting, and ends at 100.
    while (!d->sleepers->empty() && d->sleepers->begin()->first.first <= target)
        d->wake(d->sleepers->begin());
    d->nowMs = target;
}

bool VirtualTime::advanceToNext()
{
    if (d->sleepers->empty())
        return false;
    // One sleeper is woken per call; another with the same deadline stays with a pending delay of
    // 0.
    d->wake(d->sleepers->begin());
    return true;
}

void VirtualTime::setNow(const QDateTime& now)
{
    // Nobody is woken here and deadlines stay absolute. Sleepers passed by a jump forward show
    // negative pending delays until the next advance, even one of zero, wakes them.
    d->nowMs = now.toMSecsSinceEpoch();
}

int VirtualTime::sleeperCount() const
{
    return int(d->sleepers->size());
}

QList<std::chrono::milliseconds> VirtualTime::pendingDelays() const
{
    QList<std::chrono::milliseconds> delays;
    for (const auto& [key, state] : *d->sleepers)
        delays.append(std::chrono::milliseconds(key.first - d->nowMs));
    return delays;
}

} // namespace pelmar
