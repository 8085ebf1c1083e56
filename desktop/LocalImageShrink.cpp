#include "desktop/LocalImageShrink.h"

#include "desktop/ImageData.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace pelmar::LocalImageShrink {

namespace {

constexpr qsizetype oneMiB = 1048576;

} // namespace

std::optional<QByteArray> thumbnail(const QByteArray& data, int side, const QByteArray& format)
{
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    if (isDrawing(reader.format()))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || side < 1)
        return std::nullopt;
    if (std::max(image.width(), image.height()) > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray output;
    QBuffer buffer(&output);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return std::nullopt;
    return output;
}

QByteArray shrink(const QByteArray& data)
{
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QByteArray type = reader.format();
    // A drawing (SVG) is handed on as it is, never drawn: the platform's
    // image reader reads none, and QtSvg would open the files it names.
    if (type.isEmpty() || isDrawing(type))
        return data;
    const QSize size = reader.size();
    if (!size.isValid())
        return data;
    const int longest = std::max(size.width(), size.height());
    const bool webp = type == "webp";
    const int limit = webp ? 1280 : 1024;
    const QByteArray format = webp ? QByteArray("png") : type;
    int side;
    if (longest > limit)
        side = limit;
    else if (data.size() > oneMiB)
        side = longest;
    else
        return data;
    QByteArray result = data;
    if (auto first = thumbnail(data, side, format))
        result = *first;
    else
        return result;
    while (result.size() > oneMiB && side >= 2) {
        side = std::max(1, int(std::lround(side * 0.8)));
        const auto smaller = thumbnail(data, side, format);
        if (!smaller)
            break;
        result = *smaller;
    }
    return result;
}

} // namespace pelmar::LocalImageShrink
