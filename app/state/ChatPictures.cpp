#include "app/state/ChatPictures.h"

#include "app/state/AppContext.h"
#include "app/state/DesktopSession.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/store/AppStore.h"
#include "desktop/ImageData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <QUrl>

namespace pelmar {

namespace {

QString chatPicturesKey(const QString& url, QSize pixels)
{
    return url + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
}

// One load: the vetted fetch for https, the agent's computer for the rest.
QCoro::Task<> chatPicturesLoad(QPointer<ChatPictures> self, LinkMetadataReader* reader, AppStore* store,
                               QString url, QString agentId, quint64 generation,
                               std::function<void(std::optional<QByteArray>, quint64)> done)
{
    std::optional<QByteArray> bytes;
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.startsWith(u"https://") && parsed.isValid()) {
        try {
            const LinkMetadataReader::Page page =
                co_await reader->fetchPage(parsed, ChatPictures::byteCap, QStringLiteral("image/*"), false);
            if (page.status >= 200 && page.status < 300 && !page.body.isEmpty())
                bytes = page.body;
        } catch (...) {
        }
    } else {
        bytes = co_await store->readAttachmentImage(url, agentId, ChatPictures::byteCap, false);
        if (bytes && bytes->size() > ChatPictures::byteCap)
            bytes.reset();
    }
    if (self)
        done(std::move(bytes), generation);
}

} // namespace

ChatPictures::ChatPictures(AppContext& context, Options options, QObject* parent)
    : QObject(parent), m_context(context), m_manager(std::make_unique<QNetworkAccessManager>()),
      m_reader(std::make_unique<LinkMetadataReader>(m_manager.get(), std::move(options.vetting)))
{
    setObjectName(QStringLiteral("chatPictures"));
    // Pictures may be large: each fetch gets as long as the media viewer's.
    m_reader->setRequestLimit(std::chrono::seconds(30));
    // What one account loaded is not kept for the next.
    connect(&context.session(), &DesktopSession::phaseChanged, this, [this] {
        if (m_context.session().phase() == DesktopSession::Phase::signedOut)
            clear();
    });
}

ChatPictures::~ChatPictures() = default;

ChatPictures& ChatPictures::of(AppContext& context)
{
    if (auto* pictures = context.findChild<ChatPictures*>(QStringLiteral("chatPictures"), Qt::FindDirectChildrenOnly))
        return *pictures;
    return *new ChatPictures(context, Options{}, &context);
}

void ChatPictures::request(const QString& url, const QString& agentId)
{
    if (url.isEmpty() || m_bytes.contains(url) || m_loading.contains(url))
        return;
    m_loading.insert(url);
    ++m_loads;
    QPointer<ChatPictures> self(this);
    const std::function<void(std::optional<QByteArray>, quint64)> done =
        [self, url](std::optional<QByteArray> bytes, quint64 generation) {
            if (!self)
                return;
            self->m_loading.remove(url);
            if (generation != self->m_generation || !bytes)
                return;
            self->keep(url, *bytes);
            Q_EMIT self->changed(url);
        };
    runDetached(chatPicturesLoad(self, m_reader.get(), &m_context.store(), url, agentId, m_generation, done));
}

void ChatPictures::keep(const QString& url, const QByteArray& bytes)
{
    if (bytes.size() > cacheBytes)
        return;
    if (auto found = m_bytes.find(url); found != m_bytes.end()) {
        m_kept -= found->first.size();
        m_order.erase(found->second);
        m_bytes.erase(found);
    }
    m_order.push_back(url);
    m_bytes.insert(url, {bytes, std::prev(m_order.end())});
    m_kept += bytes.size();
    while (m_kept > cacheBytes && !m_order.empty()) {
        const QString oldest = m_order.front();
        m_order.pop_front();
        m_kept -= m_bytes.value(oldest).first.size();
        m_bytes.remove(oldest);
    }
}

void ChatPictures::touch(const QString& url)
{
    auto found = m_bytes.find(url);
    if (found == m_bytes.end())
        return;
    m_order.splice(m_order.end(), m_order, found->second);
}

std::optional<QByteArray> ChatPictures::bytes(const QString& url)
{
    auto found = m_bytes.constFind(url);
    if (found == m_bytes.constEnd())
        return std::nullopt;
    const QByteArray data = found->first;
    touch(url);
    return data;
}

namespace {

std::atomic<int> chatPicturesGuiDecodes{0};

} // namespace

int ChatPictures::guiThreadDecodes()
{
    return chatPicturesGuiDecodes.load();
}

void ChatPictures::put(const QString& url, const QByteArray& bytes)
{
    keep(url, bytes);
    Q_EMIT changed(url);
}

std::optional<QImage> ChatPictures::decode(const QByteArray& bytes, QSize pixels)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++chatPicturesGuiDecodes;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || format.startsWith("svg"))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > maxImagePixels)
        return std::nullopt;
    if (pixels.isValid() && !pixels.isEmpty()) {
        const QSize covered = size.scaled(pixels, Qt::KeepAspectRatioByExpanding);
        // Never enlarged: a small picture is scaled when painted.
        if (covered.width() < size.width())
            reader.setScaledSize(covered);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool ChatPictures::isPictureType(const QString& contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type.startsWith(u"image/") && !type.startsWith(u"image/svg");
}

std::optional<QImage> ChatPictures::picture(const QString& url, QSize pixels)
{
    const QString key = chatPicturesKey(url, pixels);
    if (auto found = m_decoded.find(key); found != m_decoded.end()) {
        m_decodedOrder.splice(m_decodedOrder.end(), m_decodedOrder, found->second);
        return found->first;
    }
    if (m_decoding.contains(key) || m_undecodable.contains(url))
        return std::nullopt;
    const std::optional<QByteArray> data = bytes(url);
    if (!data)
        return std::nullopt;
    m_decoding.insert(key);
    QPointer<ChatPictures> self(this);
    const quint64 generation = m_generation;
    QThreadPool::globalInstance()->start([self, url, key, pixels, generation, data = *data] {
        std::optional<QImage> image = decode(data, pixels);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, url, key, generation, image = std::move(image)] {
                if (!self || generation != self->m_generation)
                    return;
                self->m_decoding.remove(key);
                if (image) {
                    self->m_decodes.insert(url);
                    self->keepDecoded(key, *image);
                } else {
                    self->m_undecodable.insert(url);
                }
                Q_EMIT self->changed(url);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void ChatPictures::keepDecoded(const QString& key, const QImage& image)
{
    m_decodedOrder.push_back(key);
    m_decoded.insert(key, {image, std::prev(m_decodedOrder.end())});
    m_decodedKept += image.sizeInBytes();
    while (m_decodedKept > decodedBytes && m_decodedOrder.size() > 1) {
        const QString oldest = m_decodedOrder.front();
        m_decodedOrder.pop_front();
        m_decodedKept -= m_decoded.value(oldest).first.sizeInBytes();
        m_decoded.remove(oldest);
    }
}

void ChatPictures::fullPicture(const QString& url, std::function<void(const QImage&)> then)
{
    const std::optional<QByteArray> data = bytes(url);
    if (!data)
        return;
    QPointer<ChatPictures> self(this);
    QThreadPool::globalInstance()->start([self, then = std::move(then), data = *data] {
        std::optional<QImage> image = decode(data, QSize());
        if (!image)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then, image = std::move(*image)] {
                if (self)
                    then(image);
            },
            Qt::QueuedConnection);
    });
}

void ChatPictures::clear()
{
    ++m_generation;
    m_order.clear();
    m_bytes.clear();
    m_kept = 0;
    m_loading.clear();
    m_decoding.clear();
    m_undecodable.clear();
    m_decodes.clear();
    m_decodedOrder.clear();
    m_decoded.clear();
    m_decodedKept = 0;
}

} // namespace pelmar
