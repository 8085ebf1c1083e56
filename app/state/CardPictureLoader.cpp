#include "app/state/CardPictureLoader.h"

#include "app/state/AppContext.h"
#include "app/state/ChatPictures.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/store/AppStore.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace pelmar {

namespace {

QCoro::Task<std::optional<QByteArray>> cardPictureBytes(LinkMetadataReader* reader, AppStore* store, QString address,
                                                        QString agentId, qint64 cap, CardPictureLoader::Source source)
{
    if (address.startsWith(u"https://")) {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            co_return std::nullopt;
        try {
            const LinkMetadataReader::Page page =
                co_await reader->fetchPage(url, cap, QStringLiteral("image/*"), false);
            if (page.status >= 200 && page.status < 300 && ChatPictures::isPictureType(page.contentType) &&
                !page.body.isEmpty() && page.body.size() <= cap)
                co_return page.body;
        } catch (...) {
        }
        co_return std::nullopt;
    }
    // A file on the agent's computer: only ever read there.
    const bool agentFile = address.startsWith(u"file://") || address.startsWith(u'/');
    if (source != CardPictureLoader::Source::WebOrAgent || !agentFile)
        co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await store->readAttachmentImage(address, agentId, cap, false);
    if (bytes && (bytes->isEmpty() || bytes->size() > cap))
        bytes.reset();
    co_return bytes;
}

QCoro::Task<> cardPictureLoad(QPointer<CardPictureLoader> self, LinkMetadataReader* reader, AppStore* store,
                              QString address, QString agentId, qint64 cap, CardPictureLoader::Source source,
                              QSize pixels, QPointer<QObject> owner,
                              std::function<void(std::optional<QImage>)> done)
{
    std::optional<QByteArray> bytes = co_await cardPictureBytes(reader, store, address, agentId, cap, source);
    if (!self || !owner)
        co_return;
    if (!bytes) {
        done(std::nullopt);
        co_return;
    }
    QThreadPool::globalInstance()->start([owner, pixels, done, data = std::move(*bytes)] {
        std::optional<QImage> image = ChatPictures::decode(data, pixels);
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

CardPictureLoader::CardPictureLoader(AppContext& context, Options options, QObject* parent)
    : QObject(parent), m_context(context), m_manager(std::make_unique<QNetworkAccessManager>()),
      m_reader(std::make_unique<LinkMetadataReader>(m_manager.get(), std::move(options.vetting)))
{
    setObjectName(QStringLiteral("cardPictureLoader"));
}

CardPictureLoader::~CardPictureLoader() = default;

CardPictureLoader& CardPictureLoader::of(AppContext& context)
{
    if (auto* loader =
            context.findChild<CardPictureLoader*>(QStringLiteral("cardPictureLoader"), Qt::FindDirectChildrenOnly))
        return *loader;
    return *new CardPictureLoader(context, Options{}, &context);
}

void CardPictureLoader::load(const QString& address, const QString& agentId, qint64 cap, Source source,
                             QSize pixels, QObject* owner, std::function<void(std::optional<QImage>)> done)
{
    if (address.isEmpty() || !done)
        return;
    ++m_loads;
    runDetached(cardPictureLoad(QPointer<CardPictureLoader>(this), m_reader.get(), &m_context.store(), address,
                                agentId, cap, source, pixels, QPointer<QObject>(owner), std::move(done)));
}

} // namespace pelmar
