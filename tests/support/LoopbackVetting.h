#pragma once

#include "core/requests/LinkPreviewPolicy.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace pelmar::test {

// The public-site rules of the vetted fetches, with the https address of
// a loopback server at `port` let through as well (loopback is no public
// site).
inline LinkPreviewPolicy::Vetting loopbackVetting(int port)
{
    LinkPreviewPolicy::Vetting vetting;
    vetting.allowedURL = [port](const QString& text) -> std::optional<QUrl> {
        const QUrl url(text);
        if (url.scheme() == u"https" && url.host() == u"127.0.0.1" && url.port() == port)
            return url;
        return LinkPreviewPolicy::allowedURL(text);
    };
    vetting.allowedAddress = [](const QHostAddress& address) {
        return address.isLoopback() || LinkPreviewPolicy::isPublicAddress(address);
    };
    return vetting;
}

} // namespace pelmar::test
