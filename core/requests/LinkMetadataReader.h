#pragma once

#include "core/base/CancelToken.h"
#include "core/requests/LinkPreviewPolicy.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QNetworkAccessManager;

namespace pelmar {

class Clock;

// The preview of one link: what its page says of itself, its picture as
// JPEG (longest edge at most 1280 pixels) and its favicon as PNG (at most
// 128), and when it was read.
struct LinkMetadata {
    // The vetted address asked for (not the one redirects led to).
    QString url;
    QString canonicalUrl;
    QString title;
    QString description;
    QString siteName;
    // The host of the address after redirects.
    QString hostname;
    std::optional<QByteArray> image;
    std::optional<QByteArray> favicon;
    // Milliseconds since 1970.
    double fetchedAt = 0;
    bool operator==(const LinkMetadata&) const = default;

    // Pictures as Base64, left out when none.
    QJsonObject toJson() const;
    // None when a field is missing or of the wrong type (the pictures may
    // be missing or null).
    static std::optional<LinkMetadata> fromJson(const QJsonObject& object);
};

// Fetches pages and images from public websites for link previews and site
// icons, on the thread of its network manager. Every request, redirects
// included, is vetted first: the address by the policy, then every address
// its host resolves to (within 3 seconds). TLS errors are never ignored, so
// a name that re-resolves to an inside address when connecting fails its
// certificate. No cookies are sent or kept and nothing is cached by the
// network layer.
//
// It also reads link previews: one read per address text at a time, every
// answer (no preview too) kept for the process, fresh previews kept on disk
// for a day.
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

    static constexpr qint64 imageCap = LinkPreviewPolicy::maxImageBytes;
    static constexpr qint64 pageCap = LinkPreviewPolicy::maxPageBytes;
    static constexpr int requestSeconds = 8;
    // Redirects followed; the next redirect fails the fetch.
    static constexpr int redirectLimit = 5;
    static constexpr int cacheVersion = 3;
    static constexpr qint64 cacheFreshMs = 86400000;
    // Pictures held by remembered previews, at most.
    static constexpr qint64 memoryPictureBytes = 32LL * 1024 * 1024;
    static constexpr char pageAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9";

    // The image types asked for and accepted.
    static const QStringList& imageTypes();

    // Re-encodes a picture with its longer edge at most `edge` pixels, as
    // JPEG or PNG; none when it can't (the core has no image codecs, so the
    // application hands this in).
    using Downscale = std::function<std::optional<QByteArray>(const QByteArray& image, int edge, bool jpeg)>;

    struct Options {
        // The disk cache's folder; none keeps previews in memory only.
        std::optional<QString> cacheDir;
        Downscale downscale;
        // Where "now" comes from for the cache; default: the system's.
        const Clock* clock = nullptr;
    };

    // `manager` is not owned and must live on the calling thread, which is
    // the reader's own.
    explicit LinkMetadataReader(QNetworkAccessManager* manager,
                                LinkPreviewPolicy::Vetting vetting = LinkPreviewPolicy::Vetting());
    LinkMetadataReader(QNetworkAccessManager* manager, LinkPreviewPolicy::Vetting vetting, Options options);
    virtual ~LinkMetadataReader();

    // The longest a request may take as a whole (default 8 seconds): a
    // server dripping a byte now and then does not keep it alive.
    void setRequestLimit(std::chrono::milliseconds limit) { m_requestLimit = limit; }

    // GETs `url` with the Accept list, following at most 5 redirects
    // itself. Fails with a `TransportError`: HostNotFound for a host that is
    // not public, BadAddress for a redirect to an address that may not be
    // fetched, TooManyRedirects, TooLarge for a body over `cap` unless
    // `cutAtCap` keeps its first `cap` bytes, TimedOut, and the network's
    // own failures. Cancelling `token` abandons it.
    virtual QCoro::Task<Page> fetchPage(QUrl url, qint64 cap, QString accept, bool cutAtCap, CancelToken token = {});
    // A body handed on as it arrives (a film that plays while it loads).
    struct Stream {
        // The most bytes taken; a longer body (or a longer announced one)
        // fails the fetch with TooLarge.
        qint64 cap = 0;
        // The longest the whole transfer may take, and the longest silence.
        std::chrono::milliseconds whole{0};
        std::chrono::milliseconds silence{0};
        // The final answer's head (status, type, no body) and its announced
        // length (-1 when none); false ends the fetch there.
        std::function<bool(const Page& head, qint64 length)> head;
        // Each piece of the body, in order.
        std::function<void(const QByteArray& piece)> piece;
    };
    // GETs `url` like `fetchPage` (every hop and every address vetted), but
    // hands the body to `stream` piece by piece instead of keeping it; the
    // page it answers has no body. Fails like `fetchPage`.
    virtual QCoro::Task<Page> fetchStream(QUrl url, QString accept, Stream stream, CancelToken token = {});
    // The body of an allowed image address that answers 2xx with an
    // accepted image type, non-empty and within the image cap; none for
    // everything else, failures included. Never fails.
    virtual QCoro::Task<std::optional<QByteArray>> fetchImage(QString address, CancelToken token = {});

    // Whether the URL's host is public: an IP literal by the rules, a name
    // by every address it resolves to within 3 seconds (a slow lookup is
    // not public). Never fails.
    static QCoro::Task<bool> resolvesPublicly(QUrl url, LinkPreviewPolicy::Vetting vetting, CancelToken token = {});
    // The address the host was vetted at (the literal itself, or the first
    // of the name's addresses when every one is public); none when it is
    // not public. A fetch connects to this address and no other, so a name
    // that resolves elsewhere a moment later changes nothing.
    static QCoro::Task<std::optional<QHostAddress>> vettedAddress(QUrl url, LinkPreviewPolicy::Vetting vetting,
                                                                  CancelToken token = {});

    // The checks this reader applies; its users vet their own addresses
    // with the same rules.
    const LinkPreviewPolicy::Vetting& vetting() const { return m_vetting; }

    // The preview of an address as a chat message gives it; none when it
    // may not be fetched or has none. Answers from memory, joins a read in
    // flight, reads a fresh disk entry, or reads the page. Never fails; may
    // be awaited from any thread with an event loop.
    QCoro::Task<std::optional<LinkMetadata>> metadata(QString address);

    // What is known of an address without reading anything: not asked yet
    // (none), asked and found nothing (a none inside), or the preview.
    // Any thread.
    std::optional<std::optional<LinkMetadata>> cachedMetadata(const QString& address) const;

    // Ends every read and fetch in flight and lets each one unwind, host
    // lookups' timers included, by running the calling thread's pending
    // events; on the reader's own thread, before the reader and that
    // thread go. A thread that ended with them still waiting would leave
    // them suspended for good.
    void finishInFlight();

    // The process-wide reader on a thread of its own, made on first use with
    // the options given here (the application gives its cache folder and
    // image codec at start). It goes with the application object.
    static void configureShared(Options options);
    static LinkMetadataReader& shared();

    // The cache file of a vetted address: its SHA-256 in hexadecimal, ".json".
    static QString cacheFileName(const QString& key);

protected:
    // One read of an address (memory bookkeeping aside).
    virtual QCoro::Task<std::optional<LinkMetadata>> readMetadata(QString address);
    std::optional<LinkMetadata> loadCacheEntry(const QString& key) const;
    void storeCacheEntry(const LinkMetadata& metadata, const QString& key) const;

private:
    struct Hop;
    QCoro::Task<Page> fetchHops(QUrl url, qint64 cap, QString accept, bool cutAtCap, const Stream* stream,
                                CancelToken token);
    QCoro::Task<Hop> fetchOnce(QUrl url, qint64 cap, QString accept, bool cutAtCap, const Stream* stream,
                               CancelToken token);
    QCoro::Task<std::optional<LinkMetadata>> metadataHere(QString address);
    void remember(const QString& address, const std::optional<LinkMetadata>& answer);
    void touch(const QString& address);

    QPointer<QNetworkAccessManager> m_manager;
    LinkPreviewPolicy::Vetting m_vetting;
    Options m_options;
    std::chrono::milliseconds m_requestLimit{requestSeconds * 1000};
    // The reader's own thread, where its reads run.
    QPointer<QObject> m_home;
    // Reads in flight end when the reader goes.
    std::shared_ptr<bool> m_alive;
    CancelToken m_stop;

    struct Reading;
    mutable QMutex m_lock;
    QHash<QString, std::optional<LinkMetadata>> m_answered;
    QHash<QString, std::shared_ptr<Reading>> m_reading;
    // Answers holding pictures, least recently used first.
    std::list<QString> m_pictureOrder;
    QHash<QString, std::list<QString>::iterator> m_pictureAt;
    qint64 m_pictureBytes = 0;
};

} // namespace pelmar
