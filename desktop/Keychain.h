#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelmar {

// The user's keychain (the Secret Service), one generic item per service and
// account. Never falls back to a plaintext file. Both calls wait for the
// keychain on the calling thread (the work itself runs on a keychain thread
// of its own) and report nothing: a failed read is none, a failed write is
// ignored.

// The item's bytes; none when there is no item or the keychain can't be
// reached.
std::optional<QByteArray> keychainRead(const QString& service, const QString& account);

// Deletes every matching item, then, when `data` is given, adds one holding
// it: an item is always replaced, never updated in place.
void keychainWrite(const std::optional<QByteArray>& data, const QString& service, const QString& account);

} // namespace pelmar
