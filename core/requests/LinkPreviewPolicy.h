#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace pelmar {

// What link previews and site icons may fetch: public https sites only, so
// an address from a chat or a web page can't make the client reach into
// the user's own network.
namespace LinkPreviewPolicy {

// The address as a URL when it may be fetched: at most 2048 characters,
// https, no user or password, port 443 or none, and a host (lower-cased,
// without brackets or trailing dots) that is a public IP address or a name
// with a dot that is not, and does not end in, an internal name such as
// localhost, local, internal, lan or home. None otherwise.
std::optional<QUrl> allowedURL(const QString& text);

// Whether an address lies outside every special-purpose range (private,
// loopback, link-local, shared, documentation, multicast, reserved…).
bool isPublicAddress(const QHostAddress& address);

// The href of the first link element whose rel holds one of `rels`
// (lower-case words), entities decoded and white space trimmed; none when
// there is none.
std::optional<QString> linkHref(const QString& html, const QStringList& rels);

// The checks a fetcher applies before each request: the address itself,
// then every address its host resolves to. The defaults are the rules
// above; tests admit their loopback server.
struct Vetting {
    std::function<std::optional<QUrl>(const QString&)> allowedURL = &LinkPreviewPolicy::allowedURL;
    std::function<bool(const QHostAddress&)> allowedAddress = &LinkPreviewPolicy::isPublicAddress;
};

} // namespace LinkPreviewPolicy

} // namespace pelmar
