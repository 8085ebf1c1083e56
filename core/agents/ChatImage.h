#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// A picture of a chat value: a "file://" or "https://" address or an
// absolute path, its alternative text and its size when known.
struct ChatImage {
    QString url;
    QString alt;
    std::optional<double> width;
    std::optional<double> height;

    // A non-empty address string, or an object with "url", "alt", "width"
    // and "height". Plain http and relative addresses give none.
    static std::optional<ChatImage> fromJSON(const JSON& value);
    // The pictures of every element of an array that reads, in order.
    static QList<ChatImage> listFromJSON(const JSON& array);
    // The picture a transcript entry is, when it is a picture or film file.
    static std::optional<ChatImage> fromEntry(const Entry& entry);

    // Width over height; 4/3 when either is unknown.
    double aspectRatio() const;

    bool operator==(const ChatImage&) const = default;
};

size_t qHash(const ChatImage& image, size_t seed = 0);

} // namespace pelmar
