/*
 * Reads chat pictures from JSON and supplies their shape and hash. listFromJSON() passes each
 * element to fromJSON() and skips those that give no picture, so one bad element does not spoil
 * the list.
 */
#include "core/agents/ChatImage.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

bool allowedAddress(const QString& url)
{
    return url.startsWith(u"file://") || url.startsWith(u"https://") || url.startsWith(u'/');
}

} // namespace

std::optional<ChatImage> ChatImage::fromJSON(const JSON& value)
{
    ChatImage image;
    // A bare string sets only the address; the alternative text stays empty and the size unknown.
    if (const auto* s = value.stringPtr()) {
        image.url = *s;
    } else if (const QString* url = JSONRead::string(value, u"url")) {
        image.url = *url;
        image.alt = JSONRead::stringOr(value, u"alt");
        image.width = JSONRead::positive(value, u"width");
        image.height = JSONRead::positive(value, u"height");
    } else {
        return std::nullopt;
    }
    if (image.url.isEmpty() || !allowedAddress(image.url))
        return std::nullopt;
    return image;
}

QList<ChatImage> ChatImage::listFromJSON(const JSON& array)
{
    QList<ChatImage> images;
    if (const auto* elements = array.arrayPtr())
        for (const JSON& element : *elements)
            if (auto image = fromJSON(element))
                images.append(std::move(*image));
    return images;
}

double ChatImage::aspectRatio() const
{
    if (!width || !height)
        return 4.0 / 3.0;
    return *width / *height;
}

size_t qHash(const ChatImage& image, size_t seed)
{
    // An unknown size hashes like 0. That may cost a collision, but equal pictures still hash
    // equally.
    return qHashMulti(seed, image.url, image.alt, image.width.value_or(0), image.height.value_or(0));
}

} // namespace pelmar
