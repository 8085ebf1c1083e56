#include "app/viewers/private/MediaViewer.h"

#include "app/state/Pictures.h"
#include "app/viewers/FileViewer.h"
#include "app/viewers/private/FilmStream.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/store/FileReads.h"
#include "core/viewers/FilePreview.h"

#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <memory>

namespace pelmar {

// The loads: pictures through the window's pictures (kept ones at once),
// films from the agent's computer through the store, web films streamed;
// what arrives goes back to the viewer if it is still there.
class MediaViewerLoad {
public:
    static QCoro::Task<> run(QPointer<MediaViewer> viewer, Pictures* pictures, FileReads* files, MediaItem item,
                             bool film, CancelToken token)
    {
        std::optional<QByteArray> bytes;
        const QUrl parsed(item.url, QUrl::StrictMode);
        if (film && item.url.startsWith(u"https://") && parsed.isValid()) {
            co_await stream(viewer, pictures, item, parsed, token);
            co_return;
        }
        if (film) {
            if (!item.url.startsWith(u"https://")) {
                auto reading = files->readPreview(item.url, item.agentId);
                const PreviewRead read = co_await std::move(reading);
                if (read.kind == PreviewRead::Kind::ready && read.data.size() <= MediaViewer::filmCap)
                    bytes = read.data;
            }
        } else if (const std::optional<QByteArray> kept = pictures->bytes(Pictures::keyOf(item.url, item.agentId))) {
            bytes = kept;
        } else {
            auto fetching = pictures->fetch(
                Pictures::Ask{item.url, item.agentId, Pictures::chatBudget, Pictures::From::webOrAgent, true}, token);
            bytes = co_await std::move(fetching);
        }
        if (!viewer)
            co_return;
        if (!bytes) {
            viewer->fail(item.url);
            co_return;
        }
        if (film) {
            viewer->filmArrived(item.url, *bytes, item.name.value_or(FilePreview::fileName(item.url)));
            co_return;
        }
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        QFuture<QImage> future = promise->future();
        QThreadPool::globalInstance()->start([promise, data = *bytes] {
            promise->addResult(Pictures::decode(data).value_or(QImage()));
            promise->finish();
        });
        co_await future;
        if (!viewer)
            co_return;
        const QImage image = future.resultCount() > 0 ? future.result() : QImage();
        if (image.isNull())
            viewer->fail(item.url);
        else
            viewer->picturesArrived(item.url, image);
    }

    // A web film: the vetted fetch feeds its stream piece by piece, and the
    // player starts once the server answered 2xx; a failure before that is
    // "Couldn't load media", one after it ends the film where it got to.
    static QCoro::Task<> stream(QPointer<MediaViewer> viewer, Pictures* pictures, MediaItem item, QUrl url,
                                CancelToken token)
    {
        const QPointer<FilmStream> film = viewer->startStream(item.url, item.name.value_or(FilePreview::fileName(item.url)));
        bool playing = false;
        LinkMetadataReader::Stream stream;
        stream.cap = MediaViewer::filmStreamCap;
        stream.whole = MediaViewer::filmStreamTime;
        stream.silence = MediaViewer::filmStreamSilence;
        stream.head = [&](const LinkMetadataReader::Page& head, qint64 length) {
            if (head.status < 200 || head.status > 299 || !film || !viewer)
                return false;
            film->setLength(length);
            playing = true;
            viewer->filmStreaming(item.url);
            return true;
        };
        stream.piece = [&](const QByteArray& piece) {
            if (film)
                film->append(piece);
        };
        try {
            auto fetching = pictures->stream(url, QStringLiteral("video/*"), std::move(stream), token);
            co_await std::move(fetching);
        } catch (...) {
        }
        if (film)
            film->finish();
        if (viewer && (!playing || !film || film->received() == 0)) {
            // Nothing came: no player waits on an empty stream.
            viewer->m_films.remove(item.url);
            viewer->fail(item.url);
        }
    }
};

void MediaViewer::load(const MediaItem& item, bool current)
{
    const bool film = isFilm(item);
    if (film ? m_films.contains(item.url) : m_pictures.contains(item.url))
        return;
    if (m_loading.contains(item.url))
        return;
    m_loading.insert(item.url);
    Q_UNUSED(current);
    runDetached(MediaViewerLoad::run(QPointer<MediaViewer>(this), &m_models.pictures, &m_models.files, item,
                                     film, m_closing));
}

void MediaViewer::fail(const QString& url)
{
    m_loading.remove(url);
    m_failed.insert(url);
    refresh();
    Q_EMIT loaded(url);
}

void MediaViewer::picturesArrived(const QString& url, const QImage& image)
{
    m_loading.remove(url);
    m_pictures.insert(url, image);
    m_pixmaps.remove(url);
    refresh();
    Q_EMIT loaded(url);
}

void MediaViewer::filmArrived(const QString& url, const QByteArray& bytes, const QString& name)
{
    m_loading.remove(url);
    auto copy = std::make_unique<TemporaryCopy>();
    const QString path = copy->write(bytes, name);
    if (path.isEmpty()) {
        fail(url);
        return;
    }
    m_copies.push_back(std::move(copy));
    m_films.insert(url, QUrl::fromLocalFile(path));
    refresh();
    Q_EMIT loaded(url);
}

FilmStream* MediaViewer::startStream(const QString& url, const QString& name)
{
    delete m_streams.take(url);
    auto* stream = new FilmStream(name, this);
    m_streams.insert(url, stream);
    return stream;
}

void MediaViewer::filmStreaming(const QString& url)
{
    FilmStream* stream = m_streams.value(url);
    if (!stream || stream->url().isEmpty()) {
        fail(url);
        return;
    }
    m_loading.remove(url);
    m_films.insert(url, stream->url());
    refresh();
    Q_EMIT loaded(url);
}

} // namespace pelmar
