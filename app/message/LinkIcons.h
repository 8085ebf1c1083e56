#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// The site icons of links in message text. Asking for an address that was
// never asked for starts a fetch through the shared `SiteIcons` and answers
// none for now; when the fetch lands, `changed` fires and texts that showed
// the link build again. GUI thread only.
class LinkIcons final : public QObject {
    Q_OBJECT

public:
    struct Icon {
        QString key;
        QByteArray data;
    };

    static LinkIcons& shared();

    // The site key of an address: its lower-cased host without a leading
    // "www."; none for anything but http and https.
    static std::optional<QString> siteKey(const QUrl& url);

    // The stored icon of the address's site, or none (not fetched yet, or
    // the site has none).
    std::optional<Icon> icon(const QUrl& url);

    // Grows whenever an icon lands; prose built before is stale.
    quint64 generation() const { return m_generation; }

    // For tests: stores an answer as if fetched.
    void store(const QString& key, std::optional<QByteArray> data);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, std::optional<QByteArray>> m_icons;
    QSet<QString> m_asked;
    quint64 m_generation = 0;
};

// The decoded icon of a site, drawn into a square of `size` pixels with
// corners of radius 0.22 × size. Decoded icons are kept by site key; past
// 200 the cache is emptied before the next one goes in.
std::optional<QImage> siteIconImage(const QString& key, const QByteArray& data, int size);
// How many decoded site icons are kept now.
qsizetype siteIconCacheSize();

// A brand's mark scaled to fit a square of `size` pixels; none when the
// brand has no mark. Kept per brand and size.
std::optional<QImage> brandImage(const QString& key, int size);

} // namespace pelmar
