#pragma once

#include "core/account/LoopbackSignIn.h"
#include "core/connectors/AppAccounts.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class ConnectorStore;

// The store's operations of the connect flow: remembering and finishing
// sign-ins that return through the service's web callback, and reading and
// changing the accounts of a connected app through the account API. Each
// runs on the main thread, awaits one service call at a time, reports
// failures through the store's problem text (or by giving false or none)
// and does nothing without a backend.
namespace ConnectorCalls {

// Remembers the sign-in under `state` (dropping those older than the
// return window) and tells the service where to send the browser back.
// True when the service took it; a failure shows nothing and the state
// stays remembered. False without a backend, and then nothing is kept.
QCoro::Task<bool> finishAppSignIn(std::shared_ptr<ConnectorStore> store, QString state, QString back, QString name,
                                  QDateTime now);
// Finishes a remembered sign-in once: false for a state never remembered,
// already finished or older than the return window, or without a backend.
// A code goes on to the gateway; an error shows "<name> didn't connect. Try
// again.".
QCoro::Task<bool> completeAppSignIn(std::shared_ptr<ConnectorStore> store, LoopbackSignIn::Answer answer,
                                    QDateTime now);

// The slug of the app's server address, else of the catalogue app with
// exactly that id.
std::optional<QString> appSlug(const ConnectorStore& store, const std::optional<QString>& serverURL,
                               const std::optional<QString>& appId);
// Reads the app's accounts into the store; false when the read failed.
QCoro::Task<bool> loadAppAccounts(std::shared_ptr<ConnectorStore> store, QString slug);
// The address at which the user adds another account; only one the browser
// may open.
QCoro::Task<std::optional<QUrl>> connectAnotherAccount(std::shared_ptr<ConnectorStore> store, QString slug,
                                                       QString name);
// Renames to the name with its white space collapsed; sends nothing when
// that is the current name.
QCoro::Task<> renameAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account,
                               QString newName);
QCoro::Task<> removeAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account);
// Sends a change of one account and keeps the list the service answers.
QCoro::Task<> changeAppAccount(std::shared_ptr<ConnectorStore> store, QString slug, AppAccount account,
                               QString method, std::optional<JSON> body, QString failureText);

// An account id as one path segment: everything but ASCII letters, digits,
// "-" and "_" percent-encoded. None for an id that must never name a path
// segment ("", ".", "..").
std::optional<QString> accountPathSegment(const QString& id);
// A name split at white space and joined with single spaces.
QString cleanedName(const QString& name);

} // namespace ConnectorCalls

} // namespace pelmar
