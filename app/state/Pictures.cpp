#include "app/state/Pictures.h"

#include "core/base/Detach.h"
#include "core/store/FileReads.h"
#include "core/viewers/FilePreview.h"
#include "desktop/ImageData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace pelmar {

namespace {

std::atomic<int> picturesGuiDecodes{0};

QString picturesKey(const QString& url, QSize pixels)
{
    return url + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
}

// Where an ask's address is read: the web, the agent's computer, the
// address itself, or nowhere.
enum class PicturesPlace { web, agent, inline_, none };

PicturesPlace picturesPlace(const Pictures::Ask& ask)
{
    const QString& address = ask.address;
    if (address.isEmpty())
        return PicturesPlace::none;
    if (address.startsWith(u"https://"))
        return PicturesPlace::web;
    switch (ask.from) {
    case Pictures::From::web:
        return PicturesPlace::none;
    case Pictures::From::webOrAgentFile:
        return address.startsWith(u"file://") || address.startsWith(u'/') ? PicturesPlace::agent
                                                                           : PicturesPlace::none;
    case Pictures::From::webOrAgent:
        return PicturesPlace::agent;
    case Pictures::From::webOrInline:
        return address.startsWith(u"data:image/") ? PicturesPlace::inline_ : PicturesPlace::none;
    }
    return PicturesPlace::none;
}

// The bytes of a "data:" address: base64 or percent-encoded text.
std::optional<QByteArray> picturesInlineBytes(const QString& address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const QString meta = address.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(address.mid(comma + 1).toLatin1());
    if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return payload;
}

// Decodes off the GUI thread and hands the picture to `done` on it.
void picturesDecodeThen(QByteArray bytes, QSize pixels, QPointer<QObject> owner,
                        std::function<void(std::optional<QImage>)> done)
{
    QThreadPool::globalInstance()->start([owner, pixels, done = std::move(done), data = std::move(bytes)] {
        std::optional<QImage> image = Pictures::decode(data, pixels);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, done, image = std::move(image)] {
                if (owner)
                    done(image);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

Pictures::Pictures(FileReads* store, Options options, QObject* parent)
    : QObject(parent), m_store(store), m_vetting(std::move(options.vetting))
{
    setObjectName(QStringLiteral("pictures"));
}

Pictures::~Pictures() = default;

void Pictures::setVetting(LinkPreviewPolicy::Vetting vetting)
{
    m_vetting = std::move(vetting);
    m_reader.reset();
}

std::shared_ptr<LinkMetadataReader> Pictures::reader()
{
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    if (!m_reader) {
        m_reader = std::make_shared<LinkMetadataReader>(m_manager.get(), m_vetting);
        // The longest budget; shorter ones end their own fetches.
        m_reader->setRequestLimit(chatBudget.time);
    }
    return m_reader;
}

void Pictures::requestAccountPicture(const QUrl& url)
{
    if (!url.isEmpty())
        request(Ask{url.toString(), {}, accountBudget, From::web});
}

std::optional<QImage> Pictures::accountPicture(const QUrl& url)
{
    if (url.isEmpty() || url.scheme() != u"https")
        return std::nullopt;
    return picture(url.toString(), QSize(256, 256));
}

QCoro::Task<std::optional<QByteArray>> Pictures::fetch(Ask ask, CancelToken token)
{
    const qint64 cap = ask.budget.bytes;
    // A film is no picture (the strip marks it by its name, and the player
    // reads it): its bytes are not fetched only to fail the decoder.
    if (FilePreview::kind(FilePreview::fileName(ask.address)) == FilePreview::Kind::video)
        co_return std::nullopt;
    switch (picturesPlace(ask)) {
    case PicturesPlace::none:
        co_return std::nullopt;
    case PicturesPlace::inline_: {
        std::optional<QByteArray> bytes = picturesInlineBytes(ask.address);
        if (bytes && bytes->size() > cap)
            bytes.reset();
        co_return bytes;
    }
    case PicturesPlace::agent: {
        if (!m_store)
            co_return std::nullopt;
        // A file the user sent is known by its size: one over the budget is
        // not read at all (a film on its way out is read once, as it is
        // uploaded, not again for its row).
        if (const std::optional<qint64> size = m_store->sentFileSize(ask.address); size && *size > cap)
            co_return std::nullopt;
        // One byte more than the cap tells a longer file, which is no
        // picture within the budget, from one that fits: a read capped at
        // the cap itself would give a long file's start as if it were the
        // whole picture.
        auto reading = m_store->readAttachmentImage(ask.address, ask.agentId, cap + 1, ask.wake);
        std::optional<QByteArray> bytes = co_await std::move(reading);
        if (bytes && (bytes->isEmpty() || bytes->size() > cap))
            bytes.reset();
        co_return bytes;
    }
    case PicturesPlace::web:
        break;
    }
    const QUrl url(ask.address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return std::nullopt;
    const bool logo = ask.from == From::webOrInline;
    // The budget's time ends the fetch; so does the caller's token.
    const CancelToken limit = token.child();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [limit] { limit.cancel(); });
    timer.start(ask.budget.time);
    const std::shared_ptr<LinkMetadataReader> fetcher = reader();
    try {
        auto fetching = fetcher->fetchPage(url, cap, logo ? QStringLiteral("image/*,*/*;q=0.8") : QStringLiteral("image/*"),
                                           false, limit);
        const LinkMetadataReader::Page page = co_await std::move(fetching);
        if (page.body.isEmpty() || page.body.size() > cap)
            co_return std::nullopt;
        if (logo) {
            if (page.status > 399)
                co_return std::nullopt;
        } else if (page.status < 200 || page.status > 299 || !isPictureType(page.contentType)) {
            co_return std::nullopt;
        }
        co_return page.body;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<LinkMetadataReader::Page> Pictures::stream(QUrl url, QString accept, LinkMetadataReader::Stream stream,
                                                       CancelToken token)
{
    const std::shared_ptr<LinkMetadataReader> fetcher = reader();
    auto fetching = fetcher->fetchStream(std::move(url), std::move(accept), std::move(stream), std::move(token));
    co_return co_await std::move(fetching);
}

QString Pictures::keyOf(const QString& address, const QString& agentId)
{
    if (address.startsWith(u"https://") || address.startsWith(u"data:"))
        return address;
    return agentId + u'\u001f' + address;
}

void Pictures::request(const Ask& ask)
{
    if (ask.address.isEmpty())
        return;
    const QString url = keyOf(ask.address, ask.agentId);
    if (m_bytes.contains(url) || m_loading.contains(url))
        return;
    m_loading.insert(url);
    ++m_loads;
    auto task = [](QPointer<Pictures> self, Ask ask, QString key, quint64 generation) -> QCoro::Task<> {
        QCoro::Task<std::optional<QByteArray>> fetching = self->fetch(ask);
        std::optional<QByteArray> bytes = co_await std::move(fetching);
        if (!self)
            co_return;
        if (generation != self->m_generation)
            co_return;
        self->m_loading.remove(key);
        if (!bytes)
            co_return;
        self->keep(key, *bytes);
        Q_EMIT self->changed(key);
    };
    runDetached(task(QPointer<Pictures>(this), ask, url, m_generation));
}

void Pictures::load(const Ask& ask, QSize pixels, QObject* owner, std::function<void(std::optional<QImage>)> done)
{
    if (ask.address.isEmpty() || !done)
        return;
    const QString key = keyOf(ask.address, ask.agentId);
    if (const auto found = m_bytes.constFind(key); found != m_bytes.constEnd() &&
        picturesPlace(ask) != PicturesPlace::none && found->first.size() <= ask.budget.bytes) {
        touch(key);
        picturesDecodeThen(found->first, pixels, owner, std::move(done));
        return;
    }
    ++m_loads;
    auto task = [](QPointer<Pictures> self, Ask ask, QString key, QSize pixels, QPointer<QObject> owner,
                   quint64 generation, std::function<void(std::optional<QImage>)> done) -> QCoro::Task<> {
        QCoro::Task<std::optional<QByteArray>> fetching = self->fetch(ask);
        std::optional<QByteArray> bytes = co_await std::move(fetching);
        if (!self || !owner)
            co_return;
        if (!bytes) {
            done(std::nullopt);
            co_return;
        }
        if (generation == self->m_generation)
            self->keep(key, *bytes);
        picturesDecodeThen(std::move(*bytes), pixels, owner, std::move(done));
    };
    runDetached(
        task(QPointer<Pictures>(this), ask, key, pixels, QPointer<QObject>(owner), m_generation, std::move(done)));
}

void Pictures::keep(const QString& url, const QByteArray& bytes)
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

void Pictures::touch(const QString& url)
{
    auto found = m_bytes.find(url);
    if (found == m_bytes.end())
        return;
    m_order.splice(m_order.end(), m_order, found->second);
}

std::optional<QByteArray> Pictures::bytes(const QString& url)
{
    auto found = m_bytes.constFind(url);
    if (found == m_bytes.constEnd())
        return std::nullopt;
    const QByteArray data = found->first;
    touch(url);
    return data;
}

int Pictures::guiThreadDecodes()
{
    return picturesGuiDecodes.load();
}

void Pictures::put(const QString& url, const QByteArray& bytes)
{
    keep(url, bytes);
    Q_EMIT changed(url);
}

Pictures::Decoding Pictures::covering(QSize pixels)
{
    Decoding decoding;
    if (pixels.isValid() && !pixels.isEmpty())
        decoding.size = [pixels](QSize size) {
            const QSize covered = size.scaled(pixels, Qt::KeepAspectRatioByExpanding);
            return covered.width() < size.width() ? covered : QSize();
        };
    return decoding;
}

Pictures::Decoding Pictures::siteIcon()
{
    Decoding decoding;
    decoding.maxPixels = 4096LL * 4096;
    return decoding;
}

std::optional<QImage> Pictures::decode(const QByteArray& bytes, QSize pixels)
{
    return decode(bytes, covering(pixels));
}

std::optional<QImage> Pictures::decode(const QByteArray& bytes, const Decoding& decoding)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, decoding);
}

std::optional<QImage> Pictures::decode(QIODevice* device, const Decoding& decoding)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++picturesGuiDecodes;
    QImageReader reader(device);
    reader.setAllocationLimit(decoding.allocationMB);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || format.startsWith("svg"))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (decoding.maxPixels > 0 && qint64(size.width()) * size.height() > decoding.maxPixels)
        return std::nullopt;
    if (decoding.size) {
        const QSize scaled = decoding.size(size);
        if (scaled.isValid() && !scaled.isEmpty() && scaled != size)
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool Pictures::isPictureType(const QString& contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    return type.startsWith(u"image/") && !type.startsWith(u"image/svg");
}

std::optional<QImage> Pictures::picture(const QString& url, QSize pixels)
{
    const QString key = picturesKey(url, pixels);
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
    QPointer<Pictures> self(this);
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

void Pictures::keepDecoded(const QString& key, const QImage& image)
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

void Pictures::fullPicture(const QString& url, std::function<void(const QImage&)> then)
{
    const std::optional<QByteArray> data = bytes(url);
    if (!data)
        return;
    picturesDecodeThen(*data, QSize(), this, [then = std::move(then)](std::optional<QImage> image) {
        if (image)
            then(*image);
    });
}

void Pictures::clear()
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

#include "moc_Pictures.cpp"
