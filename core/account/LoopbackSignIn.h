#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class McpOAuthStore;

// The sign-ins of MCP servers that come back to this machine: the loopback
// redirect address, recognising an authorization page that uses it, reading
// and answering the browser's return, and handing the caught answer to the
// service. `LoopbackCatcher` listens for the return.
namespace LoopbackSignIn {

inline constexpr quint16 port = 8787;
inline const QString path = QStringLiteral("/callback");
inline const QString redirectURI = QStringLiteral("http://localhost:8787/callback");

// The query of one caught return. Optional fields are none when the item is
// missing or empty.
struct Answer {
    QString state; // never empty
    std::optional<QString> code;
    std::optional<QString> error;
    std::optional<QString> errorDescription; // "+" read as a space

    bool operator==(const Answer&) const = default;
};

// The "state" of an authorization address whose "redirect_uri" is the
// loopback one; none otherwise.
std::optional<QString> loopbackState(const QUrl& address);
// Whether `redirect` is http on localhost or 127.0.0.1, port 8787, path
// "/callback", exactly.
bool isLoopbackRedirect(const QString& redirect);
// The answer in a raw request: a GET of "/callback" with a non-empty state.
std::optional<Answer> parseRequest(const QString& request);

// "302 Found" to `finish`, and the shared "404 Not Found" (64 bytes).
QByteArray redirectReply(const QString& finish);
const QByteArray& notFoundReply();

// Told when the port is taken: `name` is the connector being connected.
QString portBusyMessage(const QString& name);

// Hands a caught answer to the service: a provider's refusal becomes the
// store's problem text, an authorization code goes to the gateway's
// "completeMcpOAuth", after which the store reloads its apps. Throws
// nothing.
QCoro::Task<> completeMcpOAuth(Answer answer, QString name, std::shared_ptr<McpOAuthStore> store);

} // namespace LoopbackSignIn

} // namespace pelmar
