#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class Pictures;

// The airline-logo fetcher a window's airline marks share (the window's
// context owns one over its pictures and hands it to them). It lives on the GUI
// thread; the pixel work (decoding, cropping, the PNG, the dark variant)
// runs on the thread pool. Only "https://" addresses (fetched through the
// window's pictures: public sites, at most 5 MB, a status above 399 gives
// none) and "data:image/" addresses (decoded there) are loaded. Pictures are
// cropped to their visible pixels and kept in memory by address, the dark
// variant under the address and "#dark"; an address that gave nothing is
// not asked again until the next launch; asks for an address already on
// its way share that load. Cropped pictures are kept on disk as PNG files in
// a private folder, named by the address's tail and a digest of the whole
// address, and serve later launches; the folder of an older version
// ("logos" beside it) goes when it is made. SVG logos are drawn by QtSvg
// (no script) with their longer side 240 px; one QtSvg can't draw, or that
// gives no size but in percent, is photographed by the photographer (a web
// view, when one is set) and cropped like any other.
class RemoteLogos : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The disk cache: "airline-logos" under the client's cache folder.
        QString folder;
    };

    static constexpr qint64 byteCap = 5 * 1024 * 1024;
    static constexpr int drawnSide = 240;
    static constexpr qint64 scanPixelLimit = 4'000'000;
    static constexpr int visibleAlpha = 13;
    static constexpr int nameTail = 120;

    // The fetcher with the client's cache folder, downloading through
    // `pictures`.
    explicit RemoteLogos(Pictures& pictures, QObject* parent = nullptr);
    RemoteLogos(Pictures& pictures, Options options, QObject* parent = nullptr);
    ~RemoteLogos() override;

    // The logo at `url`, or its dark variant; none when there is none.
    virtual QCoro::Task<std::optional<QImage>> image(QUrl url, bool dark);

    // Draws an SVG as a browser shows it in a 96 px square (the picture's
    // bitmap, or none). Set by whoever brings a web view; unset, an SVG
    // QtSvg can't draw gives no logo.
    using Photographer = std::function<QCoro::Task<std::optional<QImage>>(QByteArray svg)>;
    void setPhotographer(Photographer photographer) { m_photographer = std::move(photographer); }

    // The disk file of an address: the address with every character that
    // is no letter, mark or digit made "_", its last 120 characters, "-",
    // the first 16 hex digits of its SHA-256, ".png".
    static QString fileName(const QString& address);
    QString filePath(const QString& address) const;
    const QString& folder() const { return m_options.folder; }

    // The pixel steps, safe on any thread. `trim` crops to the pixels with
    // alpha 13 or more: none when there is none, the picture itself when
    // all of it is visible or it has more than 4,000,000 pixels.
    static std::optional<QImage> trim(const QImage& picture);
    // Colours too dark for the dark mark's disc made light, hue kept.
    static QImage darkVariant(const QImage& picture);
    // An SVG drawn with its longer side 240 px, from its view box or else
    // its width and height; none when it has neither, reaches for anything
    // outside itself (`drawsOnlyItself`) or QtSvg can't draw it.
    static std::optional<QImage> drawSVG(const QByteArray& svg);
    // Whether an SVG names nothing QtSvg would load: `SvgLogo::rebuilt`
    // takes it (no processing instruction, DOCTYPE or entity; every
    // reference but a link's points into the document itself or, for an
    // <image>, is inline PNG or JPEG data).
    static bool drawsOnlyItself(const QByteArray& svg);
    // The drawn size of an SVG, by the same rules; none without one.
    static std::optional<QSize> svgSize(const QByteArray& svg);
    // Bytes as a picture, refusing more than `maxImagePixels`.
    static std::optional<QImage> decode(const QByteArray& bytes);
    // The whole making of a downloaded logo: decoded or drawn, then
    // cropped; none when nothing visible came of it. `photograph` (when
    // given) tells whether the bytes are an SVG that QtSvg couldn't draw.
    static std::optional<QImage> make(const QByteArray& bytes, bool* photograph = nullptr);

    // Downloads started (network or data address), for tests.
    int downloads() const { return m_downloads; }
    // Pixel scans that ran on the GUI thread (the benchmark keeps it 0).
    static int guiThreadScans();

    struct Pending;

private:
    QCoro::Task<std::optional<QImage>> fetch(QUrl url);
    QCoro::Task<std::optional<QImage>> load(QUrl url, QString address);
    QCoro::Task<std::optional<QByteArray>> download(QString address);

    Pictures& m_pictures;
    Options m_options;
    Photographer m_photographer;
    QHash<QString, QImage> m_memory;
    QSet<QString> m_failed;
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
    int m_downloads = 0;
};

} // namespace pelmar
