#include "app/composer/private/PasteReader.h"

#include "app/state/Pictures.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

namespace pelmar::PasteReader {

namespace {

const QString pasteReaderPictureName = QStringLiteral("image.png");

QList<IncomingFile> pasteReaderFileUrls(const QMimeData& mime)
{
    QList<IncomingFile> files;
    if (!mime.hasUrls())
        return files;
    for (const QUrl& url : mime.urls()) {
        if (url.isLocalFile())
            files.append(IncomingFile::fromUrl(url));
    }
    return files;
}

std::optional<QByteArray> pasteReaderPng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// A picture in another image format, re-encoded to PNG: TIFF first, then
// whatever else the clipboard offers, then Qt's own image. A drawing (SVG),
// which another program may put there from any page, is never drawn: QtSvg
// would open the files its document names, and the pixels would be sent.
std::optional<QByteArray> pasteReaderOtherImage(const QMimeData& mime)
{
    QStringList formats = mime.formats();
    std::stable_partition(formats.begin(), formats.end(), [](const QString& f) { return f == u"image/tiff"; });
    bool drawing = false;
    for (const QString& format : formats) {
        if (!format.startsWith(u"image/") || format == u"image/png")
            continue;
        if (format.startsWith(u"image/svg")) {
            drawing = true;
            continue;
        }
        const QByteArray data = mime.data(format);
        if (data.isEmpty())
            continue;
        if (std::optional<QImage> image = Pictures::decode(data))
            if (std::optional<QByteArray> png = pasteReaderPng(*image))
                return png;
    }
    // Qt's own image is made from whichever of the offered formats it reads
    // first, a drawing among them.
    if (mime.hasImage() && !drawing)
        return pasteReaderPng(qvariant_cast<QImage>(mime.imageData()));
    return std::nullopt;
}

} // namespace

std::optional<QList<IncomingFile>> readFiles(const QMimeData& mime)
{
    QList<IncomingFile> files = pasteReaderFileUrls(mime);
    if (!files.isEmpty())
        return files;
    if (mime.hasText() && !mime.text().isEmpty())
        return std::nullopt;
    const QByteArray png = mime.data(QStringLiteral("image/png"));
    if (!png.isEmpty())
        return QList<IncomingFile>{IncomingFile::fromData(pasteReaderPictureName, png)};
    if (std::optional<QByteArray> converted = pasteReaderOtherImage(mime))
        return QList<IncomingFile>{IncomingFile::fromData(pasteReaderPictureName, std::move(*converted))};
    return std::nullopt;
}

bool dragHasFiles(const QMimeData& mime)
{
    return !pasteReaderFileUrls(mime).isEmpty();
}

} // namespace pelmar::PasteReader
