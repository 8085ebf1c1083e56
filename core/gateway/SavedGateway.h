#pragma once

#include "core/gateway/GatewayConnection.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace pelmar {

// The record under which the last adopted gateway connection is saved, so
// that a new launch reaches the computer without asking the account service
// again. It is tied to the account scope it was obtained for and accepted
// for at most seven days.
namespace SavedGateway {

inline constexpr int version = 1;
inline constexpr double maxAgeMs = 604'800'000; // seven days

// The record bytes; none when the connection can't be written.
std::optional<QByteArray> encode(const GatewayConnection& connection, const QString& accountScope,
                                 const QDateTime& now);
// The connection, or none for every reason to refuse the record: damaged
// bytes, another version, another scope (compared exactly), a missing or
// non-numeric time, more than seven days old, or no readable connection.
// A record stamped later than `now` is accepted.
std::optional<GatewayConnection> decode(const std::optional<QByteArray>& data, const QString& accountScope,
                                        const QDateTime& now);

} // namespace SavedGateway

} // namespace pelmar
