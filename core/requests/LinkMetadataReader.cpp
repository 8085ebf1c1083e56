#include "core/requests/LinkMetadataReader.h"

#include "core/base/ThreadContext.h"
#include "core/wire/NetworkReplies.h"
#include "core/wire/TransportError.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <coroutine>
#include <memory>

namespace pelmar {

namespace {

using namespace NetworkReplies;

[[noreturn]] void hostNotFound()
{
    throw TransportError(TransportError::Kind::HostNotFound,
                         QStringLiteral("A server with the specified hostname could not be found."));
}

// Waits for a host's addresses; ends early, without addresses, when the
// token is cancelled.
struct Lookup {
    QString host;
    CancelToken token;
    QHostInfo info{};
    int id = -1;
    CancelToken::CallbackId callback = 0;

    bool await_ready() const { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto wake = [this, handle, resumed](const QHostInfo* result) {
            if (*resumed)
                return;
            *resumed = true;
            if (result)
                info = *result;
            handle.resume();
        };
        QObject* context = currentThreadContext();
        id = QHostInfo::lookupHost(host, context, [wake](const QHostInfo& result) { wake(&result); });
        callback = token.onCancel([wake, context, id = id] {
            QHostInfo::abortHostLookup(id);
            postTo(context, [wake] { wake(nullptr); });
        });
    }
    QHostInfo await_resume()
    {
        token.removeCallback(callback);
        token.throwIfCancelled();
        return info;
    }
};

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::function<void()> abortMetadataLater(QNetworkReply* reply)
{
    return [reply = QPointer<QNetworkReply>(reply)] {
        if (reply)
            QMetaObject::invokeMethod(reply, [reply] { if (reply && reply->isRunning()) reply->abort(); },
                                      Qt::QueuedConnection);
    };
}

} // namespace

const QStringList& LinkMetadataReader::imageTypes()
{
    static const QStringList types{QStringLiteral("image/png"),    QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/gif"),    QStringLiteral("image/webp"),
                                   QStringLiteral("image/x-icon"), QStringLiteral("image/vnd.microsoft.icon")};
    return types;
}

LinkMetadataReader::LinkMetadataReader(QNetworkAccessManager* manager, LinkPreviewPolicy::Vetting vetting)
    : m_manager(manager), m_vetting(std::move(vetting))
{
}

LinkMetadataReader::~LinkMetadataReader() = default;

QCoro::Task<LinkMetadataReader::Page> LinkMetadataReader::fetchPage(QUrl url, qint64 cap, QString accept,
                                                                   bool cutAtCap, CancelToken token)
{
    QList<QUrl> redirects;
    for (;;) {
        auto once = fetchOnce(url, cap, accept, cutAtCap, token);
        Page page = co_await std::move(once);
        const QString location = isRedirect(page.status) ? page.finalURL.toString() : QString();
        if (location.isEmpty()) {
            page.finalURL = url;
            page.redirects = redirects;
            co_return page;
        }
        if (redirects.size() >= redirectLimit)
            throw TransportError(TransportError::Kind::Other, QStringLiteral("The page redirected too many times."));
        // Every hop is vetted like the first address.
        const auto next = m_vetting.allowedURL(url.resolved(QUrl(location)).toString(QUrl::FullyEncoded));
        if (!next)
            hostNotFound();
        redirects.append(*next);
        url = *next;
    }
}

QCoro::Task<LinkMetadataReader::Page> LinkMetadataReader::fetchOnce(QUrl url, qint64 cap, QString accept,
                                                                   bool cutAtCap, CancelToken token)
{
    token.throwIfCancelled();
    if (!m_vetting.allowedURL(url.toString(QUrl::FullyEncoded)))
        hostNotFound();
    {
        Lookup lookup{url.host(), token};
        const QHostInfo info = co_await lookup;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            hostNotFound();
        for (const QHostAddress& address : info.addresses())
            if (!m_vetting.allowedAddress(address))
                hostNotFound();
    }
    if (!m_manager)
        throw TransportError(TransportError::Kind::Other, QStringLiteral("The network is not available."));

    QNetworkRequest request(url);
    request.setTransferTimeout(requestSeconds * 1000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", accept.toUtf8());
    ReplyPtr reply(m_manager->get(request));
    CancelCallback onCancel(token, abortMetadataLater(reply.get()));
    {
        Progress headersArrived{reply.get(), Progress::Until::Headers};
        co_await headersArrived;
    }
    QByteArray body;
    bool cut = false;
    const qint64 limit = std::max<qint64>(cap, 0);
    for (;;) {
        QNetworkReply* raw = reply.alive();
        token.throwIfCancelled();
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!cutAtCap && announced.isValid() && announced.toLongLong() > limit)
            throw TransportError(TransportError::Kind::TooLarge, QStringLiteral("The page is too large."));
        if (const qint64 available = raw->bytesAvailable(); available > 0) {
            if (available > limit - body.size()) {
                if (!cutAtCap)
                    throw TransportError(TransportError::Kind::TooLarge, QStringLiteral("The page is too large."));
                body += raw->read(limit - body.size());
                cut = true;
                break;
            }
            body += raw->read(available);
            continue;
        }
        if (raw->isFinished())
            break;
        Progress progress{raw, Progress::Until::Data};
        co_await progress;
    }
    QNetworkReply* raw = reply.alive();
    if (!cut && failedInTransport(raw))
        throwTransportError(raw);
    Page page;
    page.status = NetworkReplies::status(raw);
    page.contentType = QString::fromUtf8(raw->rawHeader("Content-Type"));
    page.body = std::move(body);
    // A redirect's target travels in `finalURL` until `fetchPage` follows it.
    if (isRedirect(page.status))
        page.finalURL = QUrl(QString::fromUtf8(raw->rawHeader("Location")));
    co_return page;
}

QCoro::Task<std::optional<QByteArray>> LinkMetadataReader::fetchImage(QString address, CancelToken token)
{
    const auto url = m_vetting.allowedURL(address);
    if (!url)
        co_return std::nullopt;
    try {
        auto fetch = fetchPage(*url, imageCap, imageTypes().join(u','), false, token);
        const Page page = co_await std::move(fetch);
        const QString type = page.contentType.section(u';', 0, 0).trimmed().toLower();
        if (page.status < 200 || page.status > 299 || !imageTypes().contains(type) || page.body.isEmpty()
            || page.body.size() > imageCap)
            co_return std::nullopt;
        co_return page.body;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace pelmar
