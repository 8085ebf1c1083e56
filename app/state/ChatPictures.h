#pragma once

#include "core/requests/LinkPreviewPolicy.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <list>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pelmar {

class AppContext;
class AppStore;
class LinkMetadataReader;

// The chat's pictures as loaded bytes and decoded images. "https://"
// addresses are fetched through the vetted link fetcher (public https
// sites, redirects vetted, TLS errors never ignored), kept only for a 2xx
// answer of at most 60 MiB; every other address ("file://", paths, plain
// http) is read on the agent's computer through the store, never from this
// computer's disk. Bytes stay in one memory cache by address (64 MiB, least
// recently used first out), emptied at sign-out, so a picture shown again
// is not fetched again. Decoding runs on the thread pool at the size shown,
// refusing pictures of more than `maxImagePixels` before decoding.
class ChatPictures final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 byteCap = 62914560;
    static constexpr qint64 cacheBytes = 64LL * 1024 * 1024;
    static constexpr qint64 decodedBytes = 48LL * 1024 * 1024;

    struct Options {
        LinkPreviewPolicy::Vetting vetting;
    };

    ChatPictures(AppContext& context, Options options, QObject* parent = nullptr);
    ~ChatPictures() override;

    // The window's pictures, made on first use.
    static ChatPictures& of(AppContext& context);

    // Starts loading the picture unless its bytes are kept or on their way.
    void request(const QString& url, const QString& agentId);
    // The bytes as loaded (what "Save image…" writes).
    std::optional<QByteArray> bytes(const QString& url);
    // The picture decoded to cover `pixels`; none until it is. Asks for a
    // decode when the bytes are there.
    std::optional<QImage> picture(const QString& url, QSize pixels);
    // Whether the bytes decoded at least once (the menu offers copy and
    // save only then).
    bool decodes(const QString& url) const { return m_decodes.contains(url); }
    // Decodes the whole picture off the GUI thread and hands it over.
    void fullPicture(const QString& url, std::function<void(const QImage&)> then);
    void clear();

    // Keeps bytes for an address as if loaded.
    void put(const QString& url, const QByteArray& bytes);
    // Decodes that ran on the GUI thread (the benchmark checks it stays 0).
    static int guiThreadDecodes();

    bool isLoading(const QString& url) const { return m_loading.contains(url); }
    // Loads started (each one fetch or store read).
    int loads() const { return m_loads; }
    qint64 keptBytes() const { return m_kept; }

    // The picture in `bytes` scaled to cover `pixels` (an empty size keeps
    // its own); none when it is no raster picture (an SVG is a document
    // that can draw other files) or has too many pixels. Safe on any thread.
    static std::optional<QImage> decode(const QByteArray& bytes, QSize pixels);
    // Whether an answer's content type names a raster picture.
    static bool isPictureType(const QString& contentType);

Q_SIGNALS:
    // Bytes or a decoded picture of the address arrived.
    void changed(const QString& url);

private:
    void keep(const QString& url, const QByteArray& bytes);
    void touch(const QString& url);
    void keepDecoded(const QString& key, const QImage& image);

    AppContext& m_context;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<LinkMetadataReader> m_reader;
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
