#pragma once

#include "core/base/Error.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

#include <qcorotask.h>

namespace pelmar {

// The user's keychain (the Secret Service), one generic item per service and
// account. Never falls back to a plaintext file.
//
// Every keychain request runs on a keychain thread of its own, one after
// another in the order they were made (a read never overtakes a write asked
// for before it). A request the keychain leaves unanswered for 60 s (long
// enough for the user to answer an unlock prompt) counts as failed.

// Thrown by `keychainFind` when the keychain could not be read: it did not
// answer in time, is locked, or refused. The item may well exist.
class KeychainUnavailable : public Error {
public:
    explicit KeychainUnavailable(QString message);
};

// The item's bytes; none when there is no item. Waits without blocking the
// calling thread. Throws `KeychainUnavailable` when the keychain can't be
// read.
QCoro::Task<std::optional<QByteArray>> keychainFind(QString service, QString account);

// Deletes every matching item, then, when `data` is given, adds one holding
// it: an item is always replaced, never updated in place. Returns at once;
// the future ends once the keychain has answered (or given up), and failures
// are ignored.
QFuture<void> keychainStore(const std::optional<QByteArray>& data, const QString& service, const QString& account);

// The same two, waiting on the calling thread (never call them on a thread
// that must stay responsive) and reporting nothing: a read that fails is
// none, a failed write is ignored.
std::optional<QByteArray> keychainRead(const QString& service, const QString& account);
void keychainWrite(const std::optional<QByteArray>& data, const QString& service, const QString& account);

} // namespace pelmar
