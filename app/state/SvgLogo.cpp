#include "app/state/SvgLogo.h"

#include "desktop/ImageData.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pelmar {

bool SvgLogo::isInlineRaster(const QString& reference)
{
    // QtSvg takes an <image>'s reference as inline data only when it starts
    // with "data" in lower case, decodes what follows its last "base64," and
    // lets the image readers guess the format from the bytes; anything else
    // is a file name. So: the exact head, no second comma, and bytes that the
    // readers take for PNG or JPEG (never SVG, which would name files again).
    static const QString heads[] = {QStringLiteral("data:image/png;base64,"),
                                    QStringLiteral("data:image/jpeg;base64,")};
    qsizetype body = -1;
    for (const QString& head : heads) {
        if (reference.startsWith(head))
            body = head.size();
    }
    if (body < 0 || reference.indexOf(u',', body) >= 0)
        return false;
    const QByteArray bytes = QByteArray::fromBase64(reference.mid(body).toLatin1());
    if (bytes.startsWith("\x1f\x8b") || bytes.contains("<svg"))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg")
        return false;
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= maxImagePixels;
}

std::optional<QByteArray> SvgLogo::rebuilt(const QByteArray& svg)
{
    QXmlStreamReader xml(svg);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    bool rooted = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Comment:
            break;
        case QXmlStreamReader::StartElement: {
            if (depth == 0 && rooted)
                return std::nullopt;
            rooted = true;
            ++depth;
            const bool link = xml.name() == u"a";
            const bool image = xml.name() == u"image";
            writer.writeStartElement(xml.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations()) {
                const QString name = declaration.prefix().isEmpty()
                                         ? QStringLiteral("xmlns")
                                         : QStringLiteral("xmlns:") + declaration.prefix().toString();
                writer.writeAttribute(name, declaration.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == u"href" && !link) {
                    const QString target = attribute.value().toString();
                    const bool inside = !image && target.startsWith(u'#');
                    if (!inside && !(image && isInlineRaster(target)))
                        return std::nullopt;
                }
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                writer.writeCharacters(xml.text().toString());
            break;
        case QXmlStreamReader::Invalid:
            break;
        default:
            // A DOCTYPE, an entity reference or a processing instruction.
            return std::nullopt;
        }
    }
    if (xml.hasError() || !rooted)
        return std::nullopt;
    return out;
}

std::optional<QSize> SvgLogo::ownSize(const QByteArray& svg)
{
    const std::optional<QByteArray> checked = rebuilt(svg);
    if (!checked)
        return std::nullopt;
    const QSvgRenderer renderer(*checked);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return std::nullopt;
    return renderer.defaultSize();
}

std::optional<QImage> SvgLogo::draw(const QByteArray& svg, QSize size, qint64 maxPixels)
{
    const std::optional<QByteArray> checked = rebuilt(svg);
    if (!checked)
        return std::nullopt;
    QSvgRenderer renderer(*checked);
    if (!renderer.isValid())
        return std::nullopt;
    if (size.isEmpty())
        size = renderer.defaultSize();
    if (size.isEmpty())
        size = QSize(64, 64);
    if (qint64(size.width()) * size.height() > maxPixels)
        return std::nullopt;
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return std::nullopt;
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return picture;
}

} // namespace pelmar
