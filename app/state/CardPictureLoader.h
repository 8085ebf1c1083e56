#pragma once

#include "core/requests/LinkPreviewPolicy.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pelmar {

class AppContext;
class LinkMetadataReader;

// The pictures of the purchase and products cards, loaded for one view
// each time it asks (nothing is kept here). "https://" addresses come
// through the vetted link fetcher (public sites, redirects vetted, TLS
// errors never ignored), accepted only for a 2xx answer within the cap. A
// purchase's "file://" address or absolute path names a file on the
// agent's computer: it is read there through the store, under the same
// cap, and never opened on this computer's disk. Decoding runs on the
// thread pool and refuses pictures of more than `maxImagePixels`.
class CardPictureLoader final : public QObject {
    Q_OBJECT

public:
    // A checkout preview or a product picture, and a shop's icon.
    static constexpr qint64 pictureCap = 25165824;
    static constexpr qint64 iconCap = 1048576;

    // Where a picture may come from.
    enum class Source { Web, WebOrAgent };

    struct Options {
        LinkPreviewPolicy::Vetting vetting;
    };

    CardPictureLoader(AppContext& context, Options options, QObject* parent = nullptr);
    ~CardPictureLoader() override;

    // The window's loader, made on first use.
    static CardPictureLoader& of(AppContext& context);

    // Loads and decodes the picture (to cover `pixels` when given); `done`
    // runs on the GUI thread with the picture, or none when it could not be
    // had, unless `owner` went first.
    void load(const QString& address, const QString& agentId, qint64 cap, Source source, QSize pixels,
              QObject* owner, std::function<void(std::optional<QImage>)> done);

    // Loads started (each one fetch or store read).
    int loads() const { return m_loads; }

private:
    AppContext& m_context;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<LinkMetadataReader> m_reader;
    int m_loads = 0;
};

} // namespace pelmar
