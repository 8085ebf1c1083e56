#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

class QPainter;
class QPaintDevice;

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

// Holding back the decodes a window's first frame would otherwise wait on.
// From `deferFirstDecodes` on, a picture not decoded yet answers a null
// image at once (a mark paints its disc meanwhile) and waits in a queue;
// once a window has been exposed, the queue is decoded a few pictures per
// turn of the event loop, and each widget that painted a waiting picture is
// repainted as its picture lands. When the queue has emptied, pictures
// decode on first ask again: the first frame is what must not wait, and
// rows scrolled into view later need only their own few.
void deferFirstDecodes();
bool decodesDeferred();
// Whether the picture under a key waits for its decode.
bool waiting(const QString& key);
int waitingCount();

// While alive, pictures asked for are being painted through `painter`:
// a picture that has to wait repaints the widget painted on when it lands.
class PaintTarget {
public:
    explicit PaintTarget(const QPainter& painter);
    ~PaintTarget();
    PaintTarget(const PaintTarget&) = delete;
    PaintTarget& operator=(const PaintTarget&) = delete;

private:
    QPaintDevice* m_previous = nullptr;
};

// The table's key for an agent's picture (none for a group without an own
// picture).
std::optional<QString> avatarKey(const Agent& agent);

// For tests and benchmarks: the picture table's size, whether it holds a
// key, how many decodes ran, and emptying every table (the queue too, and
// the deferral ends).
int tableSize();
bool holds(const QString& key);
int decodeCount();
void clearAll();

} // namespace AgentPictureCache

} // namespace pelmar
