#pragma once

#include "core/base/CancelToken.h"
#include "core/requests/LinkPreviewPolicy.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <qcorotask.h>

class QNetworkAccessManager;

namespace pelmar {

// Fetches pages and images from public websites for link previews and site
// icons, on the thread of its network manager. Every request, redirects
// included, is vetted first: the address by the policy, then every address
// its host resolves to. TLS errors are never ignored, so a name that
// re-resolves to an inside address when connecting fails its certificate.
class LinkMetadataReader {
public:
    // One fetched page: any HTTP status is a page.
    struct Page {
        int status = 0;
        QString contentType;
        QByteArray body;
        QUrl finalURL;
        QList<QUrl> redirects;
    };

    static constexpr qint64 imageCap = 2 * 1024 * 1024;
    static constexpr int requestSeconds = 8;
    // Redirects followed before the next one fails the fetch.
    static constexpr int redirectLimit = 6;

    // The image types asked for and accepted, in the Accept order.
    static const QStringList& imageTypes();

    // `manager` is not owned and must live on the calling thread.
    explicit LinkMetadataReader(QNetworkAccessManager* manager,
                                LinkPreviewPolicy::Vetting vetting = LinkPreviewPolicy::Vetting());
    virtual ~LinkMetadataReader();

    // GETs `url` with the Accept list, following redirects itself. Fails on
    // network errors, a refused address (as the host not found), the
    // seventh redirect, and a body over `cap` unless `cutAtCap` keeps its
    // first `cap` bytes instead. Cancelling `token` abandons it.
    virtual QCoro::Task<Page> fetchPage(QUrl url, qint64 cap, QString accept, bool cutAtCap, CancelToken token = {});
    // The body of an allowed image address that answers 2xx with an
    // accepted image type, non-empty and within the image cap; none for
    // everything else, failures included. Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> fetchImage(QString address, CancelToken token = {});

    // The checks this reader applies; its users vet their own addresses
    // with the same rules.
    const LinkPreviewPolicy::Vetting& vetting() const { return m_vetting; }

private:
    QCoro::Task<Page> fetchOnce(QUrl url, qint64 cap, QString accept, bool cutAtCap, CancelToken token);

    QPointer<QNetworkAccessManager> m_manager;
    LinkPreviewPolicy::Vetting m_vetting;
};

} // namespace pelmar
