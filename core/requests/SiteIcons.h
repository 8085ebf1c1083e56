#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QNetworkAccessManager;

namespace pelmar {

class Clock;
class LinkMetadataReader;

// The small icons of websites: beside stored logins and link chips. Given a
// website or an address it answers PNG data at most 128 pixels on its longer
// edge, or none. What it finds (a site without an icon too) is kept in
// memory for the run and on disk for seven days, keyed by the bare host;
// each host is fetched at most once at a time however many ask.
//
// All its work runs on a thread of its own; `icon` may be awaited from any
// thread with an event loop.
class SiteIcons {
public:
    // Decodes an image and re-encodes it as PNG with its longer edge at most
    // the given size; none when it can't (the core has no image codecs, so
    // the application hands this in).
    using Downscale = std::function<std::optional<QByteArray>(const QByteArray& image, int largestEdge)>;
    // Makes the fetcher on the icons' thread, over that thread's manager.
    using MakeReader = std::function<std::unique_ptr<LinkMetadataReader>(QNetworkAccessManager* manager)>;

    struct Options {
        // The disk cache's folder; none keeps icons in memory only.
        std::optional<QString> cacheDir;
        Downscale downscale;
        // Default: a reader with the public-sites-only vetting.
        MakeReader makeReader;
        // Where "now" comes from for the cache's freshness; default: the system's.
        const Clock* clock = nullptr;
    };

    static constexpr int iconEdge = 128;
    static constexpr qint64 freshSeconds = 7 * 24 * 3600;
    static constexpr qint64 pageCap = 512 * 1024;

    explicit SiteIcons(Options options);
    ~SiteIcons();
    SiteIcons(const SiteIcons&) = delete;
    SiteIcons& operator=(const SiteIcons&) = delete;

    // The icon of a website as typed or a link's address; none at once for
    // text with no usable host. Never fails.
    QCoro::Task<std::optional<QByteArray>> icon(QString website);

    // The process-wide instance, made on first use with the options given
    // here (the application gives its cache folder and image codec at
    // start); without them it has no disk cache and finds no icons. It goes
    // with the application object.
    static void configureShared(Options options);
    static SiteIcons& shared();

    // The cache file of a host: the SHA-256 of the host in hexadecimal, ".png".
    static QString cacheFileName(const QString& host);

private:
    class Worker;

    QThread m_thread;
    Worker* m_worker;
};

} // namespace pelmar
