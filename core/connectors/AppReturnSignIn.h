#pragma once

#include "core/account/LoopbackSignIn.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

namespace pelmar {

// Sign-ins whose OAuth redirect goes to the service's web callback rather
// than the loopback listener: the service forwards the answer into the
// application through a link of its own scheme with the host "mcp-oauth".
// Return links can come from any web page, so only a sign-in this
// application started and remembered is ever finished (see
// `ConnectorCalls::completeAppSignIn`). Pure; any thread.
namespace AppReturnSignIn {

using QueryItems = QList<std::pair<QString, QString>>;

inline const QString host = QStringLiteral("mcp-oauth");
inline const QString callbackPath = QStringLiteral("/desktop/mcp-oauth/callback");
// How long a remembered sign-in waits for its return link.
inline constexpr std::chrono::seconds returnWindow{600};

// The value of the first item named exactly `name`; none when there is no
// such item or its value is empty (later items of the name are not read).
std::optional<QString> queryValue(const QString& name, const QueryItems& items);
// The decoded query items of an address, in order.
QueryItems queryItems(const QUrl& url);

// The "state" of an authorization address whose "redirect_uri" is the
// service's web callback (https as written, that path exactly).
std::optional<QString> authorizeState(const QUrl& url);
// The answer a return link carries; none without the "mcp-oauth" host or a
// state. "+" in the error description reads as a space.
std::optional<LoopbackSignIn::Answer> readCallback(const std::optional<QUrl>& url);

} // namespace AppReturnSignIn

} // namespace pelmar
