#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

// The site icons of links in message text, answered at once from memory.
// Asking for a site never asked for starts one fetch (through the shared
// `SiteIcons`, which keeps icons on disk and reaches the network only
// through the vetted fetch) and answers none for now; when it lands,
// `changed` fires, and `generation` grows if it brought an icon, so texts
// that showed the link build again. A site is fetched once per process,
// whatever it answered. GUI thread only.
class LinkIcons final : public QObject {
    Q_OBJECT

public:
    struct Icon {
        QString key;
        QByteArray data;
    };

    // Fetches the icon of a site key; never fails.
    using Source = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;

    explicit LinkIcons(Source source, QObject* parent = nullptr);
    ~LinkIcons() override;

    // The process-wide icons, fetching through `SiteIcons::shared()`.
    static LinkIcons& shared();

    // The icon key of a link: the bare host of an http or https address
    // (lower case, no final dot, no leading "www."); none for other schemes,
    // no host, or web mail.
    static std::optional<QString> key(const QUrl& url);
    static std::optional<QString> siteKey(const QUrl& url) { return key(url); }
    // Google's and Microsoft's web mail hosts (lower case).
    static bool isWebMail(const QString& host);

    // The icon of the link's site, or none (not fetched yet, or the site has
    // none); may start the site's one fetch. No waiting and no I/O.
    std::optional<Icon> icon(const QUrl& url);

    // Grows by one whenever an icon with bytes lands.
    quint64 generation() const { return m_generation; }
    // Fetches started.
    int fetches() const { return m_fetches; }

    // Stores an answer for a key as if its fetch landed.
    void store(const QString& key, std::optional<QByteArray> data);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> keyOf(const QUrl& url);

    Source m_source;
    QHash<QString, std::optional<QByteArray>> m_icons;
    QSet<QString> m_asked;
    // Hosts as links give them, to their keys (none: no icon).
    QHash<QString, std::optional<QString>> m_keys;
    quint64 m_generation = 0;
    int m_fetches = 0;
};

} // namespace pelmar
