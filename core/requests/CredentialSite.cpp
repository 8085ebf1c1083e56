#include "core/requests/CredentialSite.h"

#include <QUrl>

#include <algorithm>

namespace pelmar {

QString CredentialSite::host(const QString& website)
{
    const QString text = website.trimmed();
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return {};
    // Without a scheme, QUrl would read "example.com/login" as a relative path with no host.
    const QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text,
                   QUrl::StrictMode);
    if (!url.isValid())
        return {};
    QString host = url.host().toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host.contains(u'.') ? host : QString();
}

} // namespace pelmar
