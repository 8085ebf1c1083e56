#pragma once

#include "core/account/Account.h"
#include "core/store/StoreValues.h"
#include "core/wire/JSON.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
struct BackendEvent;

// The store's side of the connection to the service: the backend and the
// account, the service's events, the connection's state and the banner.
// Each `on…` connects `slot` to the store's announcement of that change, for
// as long as `context` lives. Main thread only.
class ServiceLink {
public:
    // Resets the store (ending the old engine's call only for a new backend
    // instance), keeps the account, takes the backend and starts, in order:
    // the cached paint, `onListShown` once, the server copy of the chat list,
    // the event listener, the rebuild driver, the language and tray tasks;
    // then awaits the first roster, pins and host settings.
    virtual QCoro::Task<> connect(std::shared_ptr<AgentBackend> backend, std::function<void()> onListShown = {}) = 0;
    // Clears the state of one connection; `full` also ends the voice call.
    virtual void reset(bool full) = 0;
    // Sign-out: a full reset.
    void resetAll() { reset(true); }
    // Forgets the kept gateway connection (live backend) and reads the
    // roster again.
    virtual QCoro::Task<> retryRoster() = 0;
    // Applies one event of the service.
    virtual void apply(const BackendEvent& event) = 0;
    // Applies events as one batch, as the listener does with everything
    // queued: rows rebuilt at once are rebuilt once per chat at the end, and
    // one `changed` follows.
    virtual void applyBatch(const QList<BackendEvent>& events) = 0;
    // The event stream went down (true) or came back: chats with queued
    // messages hand them to the server, or every chat sends again.
    virtual void setDown(bool down) = 0;
    virtual bool isLive() const = 0;
    virtual bool isAsleep() const = 0;
    virtual bool isDown() const = 0;
    virtual bool isLoading() const = 0;
    virtual const std::optional<Account>& account() const = 0;
    virtual void setAccount(const std::optional<Account>& account) = 0;
    virtual bool accessBlocked() const = 0;
    virtual bool hasReachedBox() const = 0;
    virtual const std::optional<QString>& problem() const = 0;
    virtual void setProblem(const std::optional<QString>& problem) = 0;
    // The banner text: none without a problem, else the problem in plain
    // words ("Pelmar isn’t available at the moment. Try again in a little
    // while." for a technical one).
    virtual std::optional<QString> problemWords() const = 0;
    virtual bool rosterFailed() const = 0;
    virtual bool rosterRetrying() const = 0;
    virtual bool showingSaved() const = 0;
    virtual bool waitingToSend() const = 0;
    // Sending is held: the store follows the rebuild driver and an update,
    // reset or recovery holds the computer.
    virtual bool sendingPaused() const = 0;
    virtual bool hasBackend() const = 0;
    virtual std::shared_ptr<AgentBackend> backend() const = 0;
    // The window is in front; going to the back writes the chat cache.
    virtual bool isForeground() const = 0;
    virtual void setForeground(bool foreground) = 0;
    // A gateway call on the user's behalf: the answer, or none after setting
    // the banner to the failure text (default "That didn't work"), ": " and
    // the error.
    virtual QCoro::Task<std::optional<JSON>> rpc(QString method, JSON params,
                                         std::optional<QString> failureText = std::nullopt) = 0;
    virtual QCoro::Task<> refreshRoster() = 0;

    virtual QMetaObject::Connection onChanged(QObject* context, std::function<void(pelmar::StoreChanges)> slot) const = 0;
    virtual QMetaObject::Connection onIsLiveChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onIsAsleepChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onIsDownChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onIsLoadingChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onAccountChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onAccessBlockedChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onHasReachedBoxChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onProblemChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onRosterFailedChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onRosterRetryingChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onShowingSavedChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onWaitingToSendChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onSendingPausedChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onBackendChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~ServiceLink() = default;
};

} // namespace pelmar
