/*
 * Works with three lookups: link host to site key, site key to landed answer, and the set of keys
 * already asked for. icon goes through them and starts a detached fetch on the first miss; the
 * fetch comes back through a queued call to store, which records the answer and emits changed. The
 * containers have no lock, so lookups and landings have to share one thread.
 */
#include "core/requests/LinkIcons.h"

#include "core/base/Detach.h"
#include "core/requests/CredentialSite.h"
#include "core/requests/SiteIcons.h"

#include <QPointer>

namespace pelmar {

namespace {

// Parameters are taken by value so that they live in the coroutine across the wait. The QPointer
// turns null if the icons object is destroyed meanwhile, and the answer is then dropped.
QCoro::Task<> linkIconsFetch(QPointer<LinkIcons> icons, LinkIcons::Source source, QString key)
{
    std::optional<QByteArray> data;
    try {
        auto fetching = source(key);
        // A fetch that throws leaves data empty and is stored like a site without an icon, so it
        // is not tried again.
        data = co_await std::move(fetching);
    } catch (...) {
    }
    // Landing always waits for the event loop, so the texts being built
    // when the fetch started never see it land beneath them.
    if (icons)
        QMetaObject::invokeMethod(
            icons.data(), [icons, key, data] { if (icons) icons->store(key, data); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QByteArray>> linkIconsFromSiteIcons(QString key)
{
    auto fetching = SiteIcons::shared().icon(key);
    co_return co_await std::move(fetching);
}

} // namespace

LinkIcons::LinkIcons(Source source, QObject* parent) : QObject(parent), m_source(std::move(source)) {}

LinkIcons::~LinkIcons() = default;

LinkIcons& LinkIcons::shared()
{
    // Never deleted, so it is not torn down among the other statics at exit.
    static LinkIcons* icons = new LinkIcons(&linkIconsFromSiteIcons);
    return *icons;
}

bool LinkIcons::isWebMail(const QString& host)
{
    if (host == u"mail.google.com" || host == u"inbox.google.com")
        return true;
    if (!host.startsWith(u"outlook."))
        return false;
    for (const char* domain : {"live.com", "office.com", "office365.com"})
        if (host.endsWith(u'.' + QLatin1String(domain)))
            return true;
    return false;
}

std::optional<QString> LinkIcons::key(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty() || isWebMail(host))
        return std::nullopt;
    const QString key = CredentialSite::host(host);
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

std::optional<QString> LinkIcons::keyOf(const QUrl& url)
{
    // Message texts ask again and again for the same few hosts; the key of
    // each is made once.
    const QString scheme = url.scheme();
    // Checked before the lookup because m_keys is indexed by host alone: an ftp link must neither
    // take the key of an https link to the same host nor leave "none" behind for it.
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    const QString host = url.host();
    const auto known = m_keys.constFind(host);
    if (known != m_keys.cend())
        return *known;
    std::optional<QString> made = key(url);
    // Clearing costs no more than working keys out again; the icons and the record of what was
    // asked are kept elsewhere.
    if (m_keys.size() > 4096)
        m_keys.clear();
    m_keys.insert(host, made);
    return made;
}

std::optional<LinkIcons::Icon> LinkIcons::icon(const QUrl& url)
{
    const std::optional<QString> key = keyOf(url);
    if (!key)
        return std::nullopt;
    const auto it = m_icons.constFind(*key);
    // An entry without bytes means the site answered with no icon, while a missing entry means
    // nothing has landed yet.
    if (it != m_icons.cend()) {
        if (*it)
            return Icon{*key, **it};
        return std::nullopt;
    }
    if (!m_asked.contains(*key)) {
        // Marked before the fetch starts, so further links to the site don't start another while
        // it is under way.
        m_asked.insert(*key);
        ++m_fetches;
        runDetached(linkIconsFetch(QPointer<LinkIcons>(this), m_source, *key));
    }
    return std::nullopt;
}

void LinkIcons::store(const QString& key, std::optional<QByteArray> data)
{
    // Marks the key as asked, so an answer stored directly also keeps icon from fetching it.
    m_asked.insert(key);
    const bool withBytes = data.has_value();
    m_icons.insert(key, std::move(data));
    if (withBytes)
        ++m_generation;
    // Emitted after the answer and the generation are updated, so a slot that calls icon already
    // gets the new state. It fires for an empty answer too, with the generation unchanged.
    Q_EMIT changed();
}

} // namespace pelmar
