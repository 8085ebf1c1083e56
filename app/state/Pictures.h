#pragma once

#include "core/base/CancelToken.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/requests/LinkPreviewPolicy.h"
#include "desktop/ImageData.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QIODevice;
class QNetworkAccessManager;

namespace pelmar {

class FileReads;

// Every picture the window shows from an address comes through here: one
// fetch, one cache, one decoder. "https://" addresses are fetched through
// the vetted link fetcher (public sites, every redirect vetted, TLS errors
// never ignored) and kept only for a 2xx answer under a raster picture type
// within the ask's budget; an address on the agent's computer is read there
// through the store, never from this computer's disk. Bytes stay in one
// memory cache by address (64 MiB, least recently used first out), and
// pictures decoded at the size shown in another (48 MiB), both emptied at
// sign-out, so a picture shown again is not fetched again. Decoding runs on
// the thread pool and refuses what is no raster picture (an SVG is a
// document that can draw other files) or has more than `maxImagePixels`.
// The airline logos (`RemoteLogos`) and the connectors' logos build on it.
class Pictures final : public QObject {
    Q_OBJECT

public:
    // The most an ask may take: its bytes and the time its fetch may last.
    struct Budget {
        qint64 bytes = 0;
        std::chrono::milliseconds time{0};
    };
    // A chat's pictures and the media viewer's.
    static constexpr Budget chatBudget{62914560, std::chrono::seconds(30)};
    // A checkout preview or a product picture, and a shop's icon.
    static constexpr Budget cardBudget{25165824, std::chrono::seconds(8)};
    static constexpr Budget iconBudget{1048576, std::chrono::seconds(8)};
    // An airline's logo.
    static constexpr Budget logoBudget{5 * 1024 * 1024, std::chrono::seconds(8)};
    // The account's picture.
    static constexpr Budget accountBudget{8 * 1024 * 1024, std::chrono::seconds(30)};

    static constexpr qint64 cacheBytes = 64LL * 1024 * 1024;
    static constexpr qint64 decodedBytes = 48LL * 1024 * 1024;

    // Where an address may be read from besides the web ("https://" only).
    enum class From {
        // The web alone.
        web,
        // The web, or a "file://" address or absolute path on the agent's
        // computer.
        webOrAgentFile,
        // The web, or the agent's computer for every other address.
        webOrAgent,
        // The web, or the bytes of a "data:image/" address. Such asks are
        // logos: any answer under 400 and any type is taken, an SVG too
        // (the logo draws it itself).
        webOrInline,
    };

    struct Ask {
        QString address;
        QString agentId;
        Budget budget = chatBudget;
        From from = From::webOrAgent;
        // Wake the agent's computer when it sleeps.
        bool wake = false;
    };

    struct Options {
        LinkPreviewPolicy::Vetting vetting;
    };

    // `store` reads the agent's files; without one only the web is asked.
    explicit Pictures(FileReads* store, Options options = {}, QObject* parent = nullptr);
    ~Pictures() override;

    // The rules every fetch is vetted by from now on (a test's loopback
    // site).
    void setVetting(LinkPreviewPolicy::Vetting vetting);

    // The one way to the bytes of an address: none when it may not be read
    // from where it points, did not answer, answered outside the budget or
    // with no picture. Nothing is kept.
    QCoro::Task<std::optional<QByteArray>> fetch(Ask ask, CancelToken token = {});
    // A web body handed on as it arrives (a film that plays while it
    // loads), through the same vetted fetcher. Fails as the fetcher does.
    QCoro::Task<LinkMetadataReader::Page> stream(QUrl url, QString accept, LinkMetadataReader::Stream stream,
                                                 CancelToken token = {});

    // Where an address's bytes are kept: a web or inline address by itself,
    // any other by the agent it was read from too, since the same path on
    // two agents' computers names two files. The cache's accessors below
    // and `changed` speak of these keys.
    static QString keyOf(const QString& address, const QString& agentId);

    // Starts loading the address into the cache unless its bytes are kept or
    // on their way.
    void request(const Ask& ask);
    void request(const QString& url, const QString& agentId) { request(Ask{url, agentId}); }
    // The bytes as loaded under a key (what "Save image…" writes).
    std::optional<QByteArray> bytes(const QString& key);
    // The picture decoded to cover `pixels`; none until it is. Asks for a
    // decode when the bytes are there.
    std::optional<QImage> picture(const QString& url, QSize pixels);
    // Whether the bytes decoded at least once (the menu offers copy and
    // save only then).
    bool decodes(const QString& url) const { return m_decodes.contains(url); }
    // Decodes the whole picture off the GUI thread and hands it over.
    void fullPicture(const QString& url, std::function<void(const QImage&)> then);
    // Loads the address through the cache and decodes it to cover `pixels`
    // (an empty size keeps its own); `done` runs on the GUI thread with the
    // picture, or none when it could not be had, unless `owner` went first.
    void load(const Ask& ask, QSize pixels, QObject* owner, std::function<void(std::optional<QImage>)> done);
    // Forgets every picture (sign-out: what one account loaded is not kept
    // for the next); loads under way are let go.
    void clear();

    // Keeps bytes for an address as if loaded.
    void put(const QString& url, const QByteArray& bytes);

    bool isLoading(const QString& url) const { return m_loading.contains(url); }
    // Loads started (each one fetch or store read).
    int loads() const { return m_loads; }
    qint64 keptBytes() const { return m_kept; }

    // The account's picture: over https only, decoded to cover 256 pixels;
    // none until it has loaded (the initials show meanwhile).
    void requestAccountPicture(const QUrl& url);
    std::optional<QImage> accountPicture(const QUrl& url);

    // How a picture is decoded: at what size, and the most it may take.
    // Every check runs on the picture's header, before its pixels are
    // allocated, so a small file claiming a huge picture costs nothing.
    struct Decoding {
        // The size to decode at, from the picture's own (an invalid answer
        // keeps it); none keeps every picture's own size.
        std::function<QSize(QSize)> size;
        // The most pixels the picture may have; 0 leaves it to the
        // allocation limit alone (a photo scaled down as it is read).
        qint64 maxPixels = maxImagePixels;
        // The most the decoder may allocate at once, in MiB: a whole
        // picture at the pixel limit in 16 bits a channel still decodes.
        int allocationMB = 512;
    };
    // Scaled to cover `pixels` (an empty size keeps its own), never
    // enlarged: a small picture is scaled when painted.
    static Decoding covering(QSize pixels);
    // A site's icon (a favicon, a credential's site) at its own size: icons
    // are small, so one of more than 4096 × 4096 pixels is none.
    static Decoding siteIcon();

    // The picture in `bytes` scaled to cover `pixels` (an empty size keeps
    // its own, and a picture is never enlarged); none when it is no raster
    // picture or has too many pixels. Safe on any thread.
    static std::optional<QImage> decode(const QByteArray& bytes, QSize pixels = QSize());
    // The one decoder: the picture in `bytes`, or read from `device`, as
    // `decoding` asks; none when it is no raster picture (an SVG is a
    // document that can draw other files), has more pixels than allowed,
    // would take more than its allocation limit, or does not decode.
    static std::optional<QImage> decode(const QByteArray& bytes, const Decoding& decoding);
    static std::optional<QImage> decode(QIODevice* device, const Decoding& decoding);
    // Whether an answer's content type names a raster picture.
    static bool isPictureType(const QString& contentType);
    // Decodes that ran on the GUI thread (the benchmark checks it stays 0).
    static int guiThreadDecodes();

Q_SIGNALS:
    // Bytes or a decoded picture arrived under a key.
    void changed(const QString& key);

private:
    std::shared_ptr<LinkMetadataReader> reader();
    void keep(const QString& url, const QByteArray& bytes);
    void touch(const QString& url);
    void keepDecoded(const QString& key, const QImage& image);

    FileReads* m_store = nullptr;
    LinkPreviewPolicy::Vetting m_vetting;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Shared with the fetches under way, so a change of rules lets them end.
    std::shared_ptr<LinkMetadataReader> m_reader;
    // Least recently used first.
    std::list<QString> m_order;
    QHash<QString, std::pair<QByteArray, std::list<QString>::iterator>> m_bytes;
    qint64 m_kept = 0;
    QSet<QString> m_loading;
    QSet<QString> m_decoding;
    QSet<QString> m_undecodable;
    QSet<QString> m_decodes;
    std::list<QString> m_decodedOrder;
    QHash<QString, std::pair<QImage, std::list<QString>::iterator>> m_decoded;
    qint64 m_decodedKept = 0;
    quint64 m_generation = 0;
    int m_loads = 0;
};

} // namespace pelmar
