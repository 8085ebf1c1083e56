#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

namespace pelmar {

class AgentPictureSource;
struct Agent;
struct AgentFace;

// The decoded pictures of agents, kept for the whole run so that lists
// decode each picture once. Two tables: pictures by source key (a stock
// face's id or an own picture's key), where a failed decode is stored too
// and the whole table is emptied when a new key arrives past 200 entries;
// and standing pictures by face id, which only grows. Marks never fetch
// from the network: own pictures are "data:image" URLs decoded strictly.
// All of it is for the GUI thread.
namespace AgentPictureCache {

static constexpr int tableLimit = 200;
// The longest side a mark's picture is decoded at.
static constexpr int decodeSide = 1024;

// The picture of a source, or a null image (also for no source).
QImage image(const std::optional<AgentPictureSource>& source);
// What an agent's or group's single picture is: a group counts only its
// own "data:image" picture.
QImage avatarImage(const Agent& agent);
// A face's standing picture, or a null image.
QImage standingImage(const AgentFace& face);

// The picture cut to a circle of `side` pixels (filled, centred), kept by
// key and size; a null pixmap for a null image.
QPixmap circle(const QString& key, const QImage& image, int side);

// A data URL's picture: the Base64 after the first comma, strictly
// decoded, at most `decodeSide` pixels on its longer side; null on any
// failure.
QImage decodeDataURL(const QString& dataURL);
// Bytes decoded with an allocation limit and at most `maxSide` pixels on
// the longer side (0: no scaling).
QImage decodeBytes(const QByteArray& bytes, int maxSide);

// The table's key for an agent's picture (none for a group without an own
// picture).
std::optional<QString> avatarKey(const Agent& agent);

// For tests and benchmarks: the picture table's size, whether it holds a
// key, how many decodes ran, and emptying every table.
int tableSize();
bool holds(const QString& key);
int decodeCount();
void clearAll();

} // namespace AgentPictureCache

} // namespace pelmar
