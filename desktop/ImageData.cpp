#include "desktop/ImageData.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace pelmar {

bool isDrawing(const QByteArray& format)
{
    return format.toLower().startsWith("svg");
}

std::optional<QByteArray> downscaledImageData(const QByteArray& image, int largestEdge, ImageFormat format,
                                              int jpegQuality)
{
    if (image.isEmpty() || largestEdge <= 0)
        return std::nullopt;
    QBuffer source;
    source.setData(image);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&source);
    reader.setAutoTransform(true);
    // A page's icon or preview picture is never drawn.
    if (isDrawing(reader.format()))
        return std::nullopt;
    // The size comes from the header: a picture too large is refused
    // before its pixels are decoded.
    const QSize announced = reader.size();
    if (!announced.isValid() || announced.isEmpty() || qint64(announced.width()) * announced.height() > maxImagePixels)
        return std::nullopt;
    QImage decoded = reader.read();
    if (decoded.isNull() || qint64(decoded.width()) * decoded.height() > maxImagePixels)
        return std::nullopt;
    if (decoded.width() > largestEdge || decoded.height() > largestEdge)
        decoded = decoded.scaled(largestEdge, largestEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray encoded;
    QBuffer target(&encoded);
    if (!target.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&target, format == ImageFormat::PNG ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (format == ImageFormat::JPEG) {
        writer.setQuality(jpegQuality);
        if (decoded.hasAlphaChannel())
            decoded = decoded.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(decoded) || encoded.isEmpty())
        return std::nullopt;
    return encoded;
}

} // namespace pelmar
