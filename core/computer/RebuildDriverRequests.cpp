/*
 * Carries one rebuild request from a view's call to its outcome. `start` checks that the request
 * may run, marks it pending in the driver and the lock, and queues `launch`, which awaits `run`
 * and hands the result to `completeRun`. `run` calls the service, gives the operation id to a
 * `Waiter` and sleeps until the wait is ended. The coroutines are static and hold the driver
 * through a `QPointer`, which they test after each suspension. The generation and count taken at
 * the start show a late run that its request is no longer current.
 */
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildDriverWaiter.h"

#include "core/common/L10n.h"

#include <QCoreApplication>

namespace pelmar {

using Event = RebuildLock::Event;
using Kind = RebuildLock::Kind;

namespace {

bool isResetting(Kind kind)
{
    return kind == Kind::reset || kind == Kind::recover;
}

QString byKind(Kind kind, const char* update, const char* reset, const char* recover)
{
    return L10n::string(kind == Kind::reset ? reset : kind == Kind::recover ? recover : update);
}

QString migrationFailedText(Kind kind)
{
    return byKind(kind, "The computer update failed. Try again.", "The computer reset failed. Try again.",
                  "The computer recovery failed. Try again.");
}

QString untrackableText(Kind kind)
{
    return byKind(kind,
                  "The computer update started, but Pelmar can't track its progress. Restart Pelmar after the "
                  "computer is available again.",
                  "The computer reset started, but Pelmar can't track its progress. Restart Pelmar after the "
                  "computer is available again.",
                  "The computer recovery started, but Pelmar can't track its progress. Restart Pelmar after the "
                  "computer is available again.");
}

QString callFailureText(Kind kind)
{
    return byKind(kind, "Couldn't update the computer. Check your connection and try again.",
                  "Couldn't reset the computer. Check your connection and try again.",
                  "Couldn't recover the computer. Check your connection and try again.");
}

// Rethrows the stored exception to tell its type: a `RebuildFailure` carries its own text, a
// `CallFailure` is worded by kind, the rest share one sentence. `error` must not be null, as
// rethrowing a null pointer is undefined.
QString errorText(std::exception_ptr error, Kind kind)
{
    try {
        std::rethrow_exception(error);
    } catch (const RebuildDriver::RebuildFailure& failure) {
        return failure.description();
    } catch (const RebuildDriver::CallFailure&) {
        return callFailureText(kind);
    } catch (...) {
        return L10n::string("Something went wrong with the computer. Try again.");
    }
}

} // namespace

// The waiter ------------------------------------------------------------------

void RebuildDriver::Waiter::check(const std::optional<MigrationEvent>& event)
{
    // Before the service answers, the waiter has no operation id and ignores every event;
    // `await_suspend` looks at the last one again once the id is known.
    if (!event || !event->operationId || !operationId || *event->operationId != *operationId)
        return;
    if (event->phase == MigrationPhase::done)
        finish(nullptr);
    else if (event->phase == MigrationPhase::failed)
        finish(std::make_exception_ptr(RebuildFailure(failureText)));
}

void RebuildDriver::Waiter::finish(std::exception_ptr failure)
{
    // The first ending wins: a wait ended normally by the lock settling can't later be turned into
    // a failure by the migration.
    if (done)
        return;
    done = true;
    error = std::move(failure);
    // The handle is taken out before it is posted, so it can't be resumed twice. With no handle
    // yet, `done` alone tells `await_suspend` not to sleep.
    if (auto handle = std::exchange(continuation, nullptr)) {
        // Resume on a later turn: the code that ended the wait finishes
        // first, as the run's continuation would be scheduled, not run inline.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

// Suspends a run until its waiter is ended, arming the waiter with the
// operation it waits for.
class RebuildDriver::WaitAwaiter {
public:
    WaitAwaiter(QPointer<RebuildDriver> driver, std::shared_ptr<Waiter> waiter, QString operationId)
        : m_driver(std::move(driver)), m_waiter(std::move(waiter)), m_operationId(std::move(operationId))
    {
    }

    bool await_ready() const { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->operationId = m_operationId;
        // Ended before the wait began (the lock settled first): go on.
        if (m_waiter->done)
            return false;
        // Must be stored before the check: if the check ends the wait with no handle to post, the
        // run would never resume.
        m_waiter->continuation = handle;
        // A migration that already ended for this operation ends the wait.
        if (m_driver)
            m_waiter->check(m_driver->m_migration.last);
        // Stays suspended even if the check just ended the wait, as the resume is already queued;
        // returning false as well would continue the run twice.
        return true;
    }

    void await_resume() const
    {
        if (m_waiter->error)
            std::rethrow_exception(m_waiter->error);
    }

private:
    QPointer<RebuildDriver> m_driver;
    std::shared_ptr<Waiter> m_waiter;
    QString m_operationId;
};

void RebuildDriver::finishWaiter(const std::shared_ptr<Waiter>& waiter)
{
    if (m_waiter == waiter)
        m_waiter.reset();
    waiter->finish(nullptr);
}

// The waiter posts the resume to the application object and not to this driver, so it still
// arrives after the driver is gone.
RebuildDriver::~RebuildDriver()
{
    cancel(m_settleTimer);
    cancel(m_reconnectTimer);
    cancel(m_escalationTimer);
    // The run resumes later, finds the driver gone and ends.
    if (auto waiter = std::exchange(m_waiter, nullptr))
        waiter->finish(nullptr);
}

// Starting --------------------------------------------------------------------

void RebuildDriver::requestUpdate(std::optional<bool> force)
{
    // A retry repeats a forced update.
    const bool forced = force ? *force
                              : m_failure && m_failure->request.type == Request::Type::update && m_failure->request.force;
    // `m_failure` has to be read before this call, since `start` clears it.
    start(Request::update(forced));
}

void RebuildDriver::requestReset()
{
    start(Request::reset());
}

void RebuildDriver::requestRecover()
{
    // Reaches the service through the same `reset` call; the kind alone changes the wording and
    // the lock's precedence.
    start(Request::recover());
}

void RebuildDriver::start(Request request)
{
    const Kind kind = request.kind();
    // `m_inFlight` stays set after a run that ended untrackable, so this also turns away requests
    // while the driver is blocked.
    if (m_inFlight)
        return;
    if (isResetting(kind) && m_inputs.isCurrentGroup)
        return;
    if (kind == Kind::update && !m_inputs.boxId)
        return;

    setFailure(std::nullopt);
    const qint64 count = ++m_requestCount;
    const qint64 generation = m_generation;
    m_inFlight = true;
    setPendingKind(kind);
    setError(std::nullopt);
    if (isResetting(kind))
        m_resetOperationIdHeld.reset();
    // The lock must be pending before a request event reaches it: `requestWhenFree` keeps an
    // earlier update's progress only while `isPending` is set.
    apply(Event::pending(true, now()));
    if (isActive()) {
        applyPendingRequest(kind, std::nullopt);
        if (isResetting(kind))
            applyLastMigration();
    }
    refreshActivity();

    // The run starts on a later turn, as a task of its own.
    QPointer<RebuildDriver> self(this);
    QMetaObject::invokeMethod(
        this, [self, generation, count, request] { launch(self, generation, count, request); },
        Qt::QueuedConnection);
}

QCoro::Task<> RebuildDriver::launch(QPointer<RebuildDriver> self, qint64 generation, qint64 count, Request request)
{
    std::optional<QString> message;
    std::exception_ptr error;
    try {
        auto task = run(self, generation, count, request);
        message = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->completeRun(generation, count, request, message, error);
}

// Returns nothing when the rebuild ended or the run was dropped, a text when progress can't be
// tracked, and throws `CallFailure` or `RebuildFailure` otherwise. While the driver exists, every
// exit after the waiter is made also finishes it.
QCoro::Task<std::optional<QString>> RebuildDriver::run(QPointer<RebuildDriver> self, qint64 generation, qint64 count,
                                                       Request request)
{
    if (!self || !self->m_calls)
        co_return std::nullopt;
    const Kind kind = request.kind();
    auto waiter = std::make_shared<Waiter>(migrationFailedText(kind));
    // Set before the service is called, so the wait can be ended while the answer is still on its
    // way.
    self->m_waiter = waiter;
    // A copy: clearing the driver drops its calls while this one runs.
    const Calls calls = *self->m_calls;

    RecreateAnswer answer;
    bool reached = true;
    try {
        if (kind == Kind::update) {
            const std::optional<QString> boxId = self->m_inputs.boxId;
            if (!boxId) {
                self->finishWaiter(waiter);
                co_return std::nullopt;
            }
            auto call = calls.update(*boxId, request.force);
            answer = co_await std::move(call);
        } else {
            auto call = calls.reset();
            answer = co_await std::move(call);
        }
    } catch (...) {
        reached = false;
    }
    if (!reached) {
        if (self)
            self->finishWaiter(waiter);
        throw CallFailure();
    }
    if (!self)
        co_return std::nullopt;
    if (answer.kind == RecreateAnswer::Kind::Rejected) {
        self->finishWaiter(waiter);
        // An update's refusal is worded as a connection problem; a reset's
        // and a recover's carry the service's reason.
        if (kind == Kind::update)
            throw CallFailure();
        throw RebuildFailure(kind == Kind::recover ? recoverWording(answer.text) : answer.text);
    }
    if (self->m_generation != generation || self->m_requestCount != count) {
        self->finishWaiter(waiter);
        co_return std::nullopt;
    }
    // A refused or failed call has already left above, so it doesn't empty the queue.
    self->setUpdateQueued(false);
    if (answer.kind == RecreateAnswer::Kind::Untrackable) {
        self->finishWaiter(waiter);
        co_return untrackableText(kind);
    }

    const QString operationId = answer.text;
    if (kind == Kind::update) {
        self->apply(Event::acknowledged(self->now()));
    } else {
        self->m_resetOperationIdHeld = operationId;
        if (self->isActive()) {
            // The request comes first because `restart` in the lock clears the acknowledgement
            // when it takes a new operation id. The last migration follows, as the lock compares
            // it with that id.
            self->apply(Event::request(kind, operationId, std::nullopt, self->now()));
            self->apply(Event::acknowledged(self->now()));
            self->applyLastMigration();
        }
    }
    std::exception_ptr failure;
    try {
        WaitAwaiter wait(self, waiter, operationId);
        co_await wait;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->finishWaiter(waiter);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::nullopt;
}

void RebuildDriver::completeRun(qint64 generation, qint64 count, const Request& request,
                                const std::optional<QString>& message, std::exception_ptr error)
{
    // Cleared, or ended by the lock settling first: nothing to record.
    if (generation != m_generation || count != m_requestCount)
        return;
    if (!error && !message) {
        m_inFlight = false;
    } else if (!error) {
        // Started but untrackable: no further rebuild until the lock frees.
        setBlocked(true);
        setError(message);
    } else {
        m_inFlight = false;
        // A failed reset migration frees the lock before the run resumes, so its failure is
        // recognised by the last resolution. A pending update keeps its hold through a failed
        // migration, and `Event::error` below releases it. If the lock ended in another way, the
        // error is dropped.
        const bool realRebuild = m_lock.isHard();
        const bool endedFailed = !realRebuild && m_lock.lastResolution == RebuildLock::Resolution::failed;
        if (realRebuild || endedFailed) {
            const qint64 episode = m_failure ? m_failure->episodeId : ++m_episodes;
            setFailure(Failure{episode, request});
            setError(errorText(error, request.kind()));
            if (realRebuild)
                apply(Event::error(now()));
        }
    }
    setPendingKind(std::nullopt);
    refreshActivity();
    apply(Event::pending(false, now()));
    if (!m_failure)
        fireQueuedUpdate();
}

QString RebuildDriver::recoverWording(const QString& resetText)
{
    if (resetText == L10n::string("Couldn't reset the computer. It is unchanged."))
        return L10n::string("Couldn't recover the computer. It is unchanged.");
    // U+0001 takes the place of the reason, so splitting on it gives the texts before and after.
    // In "Couldn't reset the computer (disk full). It is unchanged." they take 29 and 19 of 57
    // characters, leaving the 9 of "disk full".
    const QString pattern = L10n::string("Couldn't reset the computer (%1). It is unchanged.").arg(QChar(1));
    const QStringList parts = pattern.split(QChar(1));
    if (parts.size() == 2 && resetText.size() > parts[0].size() + parts[1].size() && resetText.startsWith(parts[0])
        && resetText.endsWith(parts[1])) {
        const QString reason = resetText.mid(parts[0].size(), resetText.size() - parts[0].size() - parts[1].size());
        return L10n::string("Couldn't recover the computer (%1). It is unchanged.").arg(reason);
    }
    // Text of another shape, or with an empty reason, is passed on unchanged.
    return resetText;
}

} // namespace pelmar
