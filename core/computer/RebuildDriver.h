#pragma once

#include "core/base/Error.h"
#include "core/computer/MigrationEvent.h"
#include "core/computer/RebuildClock.h"
#include "core/computer/RebuildInputs.h"
#include "core/computer/RebuildLock.h"
#include "core/computer/RebuildSurface.h"
#include "core/wire/RecreateAnswer.h"

#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// The engine that rebuilds the open agent's cloud computer: updates to a new
// image, resets, recovers, and the `reconnecting` state entered when the
// connection drops. It is the only writer of the rebuild lock: every fact it
// learns becomes one lock event. Around the lock it keeps where the progress
// shows, the service's migration progress, the last failure as a numbered
// episode, an escalation after a long wait, a blocked state after a rebuild
// it cannot follow, and an update queued until no agent is working.
//
// Lives on the main thread; every timer runs on its `RebuildClock`. Each
// observed value signals only when it changes, except `surface` and
// `migration`, which signal on every change made to them in place.
//
// The store drives it: `attach` once a backend is there, `setInputs` /
// `setStatusInputs` / `setTransportInputs` as its state changes,
// `receiveMigration` for every migration event, `noteLatestMigration` once
// after attaching, `clearAll` when it resets. Views call the request, queue,
// failure, escalation and placement actions.
class RebuildDriver final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUpdateQueued READ isUpdateQueued NOTIFY isUpdateQueuedChanged)
    Q_PROPERTY(bool isBlocked READ isBlocked NOTIFY isBlockedChanged)
    Q_PROPERTY(bool isHardLocked READ isHardLocked NOTIFY lockChanged)
    Q_PROPERTY(bool hasBox READ hasBox NOTIFY inputsChanged)
    Q_PROPERTY(bool isAgentOpen READ isAgentOpen NOTIFY inputsChanged)

public:
    using Kind = RebuildLock::Kind;

    // What the store knows of the open agent and its computer.
    using Inputs = RebuildInputs;

    struct Request {
        enum class Type { update, reset, recover };
        Type type = Type::update;
        bool force = false; // updates only

        static Request update(bool force) { return {Type::update, force}; }
        static Request reset() { return {Type::reset, false}; }
        static Request recover() { return {Type::recover, false}; }
        Kind kind() const;
        bool operator==(const Request&) const = default;
    };

    struct Failure {
        qint64 episodeId = 0;
        Request request;
        bool operator==(const Failure&) const = default;
    };

    enum class Escalation { unreachable, takingLonger };
    static QString rawValue(Escalation escalation);
    static std::optional<Escalation> escalationFromRaw(QStringView raw);

    // The service hooks. Both may throw; `reset` serves resets and recovers.
    struct Calls {
        std::function<QCoro::Task<RecreateAnswer>(const QString& boxId, bool force)> update;
        std::function<QCoro::Task<RecreateAnswer>()> reset;
    };

    // A failure whose text is ready for the user.
    class RebuildFailure : public Error {
    public:
        using Error::Error;
    };
    // The request did not reach the service, or the service refused an update.
    class CallFailure : public Error {
    public:
        CallFailure() : Error(QStringLiteral("The rebuild request did not reach the service.")) {}
    };

    // Without a clock the driver runs on the system's.
    explicit RebuildDriver(std::shared_ptr<RebuildClock> clock = nullptr, QObject* parent = nullptr);
    ~RebuildDriver() override;

    // Observed state.
    const RebuildLock& lock() const { return m_lock; }
    std::optional<Kind> pendingKind() const { return m_pendingKind; }
    bool isUpdateQueued() const { return m_isUpdateQueued; }
    bool isBlocked() const { return m_isBlocked; }
    std::optional<QString> error() const { return m_error; }
    std::optional<Failure> failure() const { return m_failure; }
    const RebuildSurface& surface() const { return m_surface; }
    std::optional<Escalation> escalation() const { return m_escalation; }
    const MigrationRecord& migration() const { return m_migration; }
    const Inputs& inputs() const { return m_inputs; }

    bool isHardLocked() const { return m_lock.isHard(); }
    bool hasBox() const { return m_inputs.boxId.has_value(); }
    bool isAgentOpen() const { return !m_inputs.isCurrentGroup; }

    // Called with the new `isHardLocked` each time it changes.
    void setOnHardLockChanged(std::function<void(bool)> hook) { m_onHardLockChanged = std::move(hook); }

    // The store's side.
    void attach(Calls calls, const Inputs& inputs);
    void setInputs(const Inputs& inputs);
    void setStatusInputs(const Inputs& inputs);
    void setTransportInputs(const Inputs& inputs);
    void receiveMigration(const std::optional<MigrationEvent>& event);
    void noteLatestMigration(const std::optional<MigrationEvent>& event);
    void clearAll();

    // The views' side. Without `force`, a retry repeats a forced update.
    void requestUpdate(std::optional<bool> force = std::nullopt);
    void requestReset();
    void requestRecover();
    void queueUpdate();
    void cancelQueuedUpdate();
    void clearFailure();
    void continueInBackground();
    void showProgress();
    void keepWaiting();

    // A reset's rejection text in the recover's words.
    static QString recoverWording(const QString& resetText);

Q_SIGNALS:
    void lockChanged();
    void pendingKindChanged();
    void isUpdateQueuedChanged();
    void isBlockedChanged();
    void errorChanged();
    void failureChanged();
    void surfaceChanged();
    void escalationChanged();
    void migrationChanged();
    void inputsChanged();

private:
    class Waiter;
    class WaitAwaiter;

    bool isActive() const;
    double now() const { return m_clock->nowMs(); }
    void apply(const RebuildLock::Event& event);
    void refreshActivity();
    void syncInputs();
    void noteTransport();
    void scheduleSettle();
    void syncEscalation();
    void restartEscalation();
    void fireQueuedUpdate();
    void applyPendingRequest(Kind kind, const std::optional<QString>& operationId);
    void applyLastMigration();

    void setLockValue(const RebuildLock& lock);
    void setPendingKind(std::optional<Kind> kind);
    void setUpdateQueued(bool queued);
    void setBlocked(bool blocked);
    void setError(const std::optional<QString>& error);
    void setFailure(const std::optional<Failure>& failure);
    void setEscalation(std::optional<Escalation> escalation);
    void setInputsValue(const Inputs& inputs);
    static void cancel(RebuildClock::Cancel& timer);

    // Requests.
    void start(Request request);
    static QCoro::Task<> launch(QPointer<RebuildDriver> self, qint64 generation, qint64 count, Request request);
    static QCoro::Task<std::optional<QString>> run(QPointer<RebuildDriver> self, qint64 generation, qint64 count,
                                                   Request request);
    void completeRun(qint64 generation, qint64 count, const Request& request, const std::optional<QString>& message,
                     std::exception_ptr error);
    void finishWaiter(const std::shared_ptr<Waiter>& waiter);

    RebuildLock m_lock;
    std::optional<Kind> m_pendingKind;
    bool m_isUpdateQueued = false;
    bool m_isBlocked = false;
    std::optional<QString> m_error;
    std::optional<Failure> m_failure;
    RebuildSurface m_surface;
    std::optional<Escalation> m_escalation;
    MigrationRecord m_migration;
    Inputs m_inputs;
    std::function<void(bool)> m_onHardLockChanged;
    std::shared_ptr<RebuildClock> m_clock;
    std::optional<Calls> m_calls;
    qint64 m_generation = 0;
    qint64 m_requestCount = 0;
    bool m_inFlight = false;
    bool m_queueFired = false;
    qint64 m_episodes = 0;
    RebuildClock::Cancel m_settleTimer;
    RebuildClock::Cancel m_reconnectTimer;
    RebuildClock::Cancel m_escalationTimer;
    std::optional<Kind> m_escalationKind;
    std::shared_ptr<Waiter> m_waiter;
    bool m_wasActive = false;
    std::optional<bool> m_lastTransport;
    bool m_connectedOnce = false;
    bool m_connectedSinceConnect = false;
    std::optional<QString> m_resetOperationIdHeld;
};

} // namespace pelmar
