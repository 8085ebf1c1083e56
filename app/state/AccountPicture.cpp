#include "app/state/AccountPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace pelmar {

namespace {

// What the account picture loader keeps: pictures by address, and the
// addresses on their way with who waits for them.
struct SidebarHeadPictures {
    QHash<QUrl, QImage> images;
    QHash<QUrl, QList<std::pair<QPointer<QObject>, std::function<void()>>>> waiting;
    QNetworkAccessManager* network = nullptr;
};

SidebarHeadPictures& sidebarHeadPictures()
{
    static SidebarHeadPictures pictures;
    return pictures;
}

} // namespace

namespace AccountPicture {

QImage cached(const QUrl& url)
{
    return sidebarHeadPictures().images.value(url);
}

void load(const QUrl& url, QObject* context, std::function<void()> done)
{
    SidebarHeadPictures& pictures = sidebarHeadPictures();
    // Pictures come over https only; anything else is never fetched.
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return;
    if (pictures.images.contains(url))
        return;
    auto& queue = pictures.waiting[url];
    queue.append({QPointer<QObject>(context), std::move(done)});
    if (queue.size() > 1)
        return;
    if (!pictures.network)
        pictures.network = new QNetworkAccessManager(qApp);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30'000);
    QNetworkReply* reply = pictures.network->get(request);
    QObject::connect(reply, &QNetworkReply::finished, qApp, [reply, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool fine = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        // Capped: a picture is small.
        QByteArray bytes = fine ? reply->read(8 * 1024 * 1024) : QByteArray();
        if (bytes.isEmpty()) {
            // No retry until a view with that address asks again.
            sidebarHeadPictures().waiting.remove(url);
            return;
        }
        QThreadPool::globalInstance()->start([bytes = std::move(bytes), url]() mutable {
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            QSize size = reader.size();
            if (size.isValid() && (size.width() > 256 || size.height() > 256)) {
                size.scale(256, 256, Qt::KeepAspectRatioByExpanding);
                reader.setScaledSize(size);
            }
            const QImage image = reader.read();
            QMetaObject::invokeMethod(qApp, [image, url] {
                SidebarHeadPictures& pictures = sidebarHeadPictures();
                const auto waiting = pictures.waiting.take(url);
                if (image.isNull())
                    return;
                pictures.images.insert(url, image);
                for (const auto& [owner, call] : waiting) {
                    if (owner && call)
                        call();
                }
            }, Qt::QueuedConnection);
        });
    });
}

} // namespace AccountPicture

} // namespace pelmar
