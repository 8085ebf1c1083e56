#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace pelmar {

class AgentPictureSource;
struct Agent;
struct Look;

// One circle of a group cluster or a row: a member's picture, a chip
// counting the members not shown, or a member without a picture.
struct MarkMember {
    enum class Kind { picture, more, blank };

    Kind kind = Kind::blank;
    QImage image;
    // Identifies the picture in the drawn-picture caches.
    QString key;
    int count = 0;

    static MarkMember picture(QImage image, QString key)
    {
        return {Kind::picture, std::move(image), std::move(key), 0};
    }
    static MarkMember more(int count) { return {Kind::more, {}, {}, count}; }
    static MarkMember blank() { return {}; }
    // The agent's picture, else blank.
    static MarkMember of(const Agent& agent);

    bool operator==(const MarkMember& other) const
    {
        return kind == other.kind && key == other.key && count == other.count && image.cacheKey() == other.image.cacheKey();
    }
};

// One picture in a circle with a hairline ring, or the grey disc when there
// is none. Rectangles are in the painter's pixels.
namespace AgentPicture {

void paint(QPainter& painter, const QRectF& rect, const QImage& image, const QString& key, const Look& look);

} // namespace AgentPicture

// A group's members in a square: up to four circles, five or more as three
// and a "+n" chip; each circle after the first parted from the ones before
// by a cleared (transparent) ring.
namespace GroupMark {

// The members drawn: all up to four, else the first three and a chip.
QList<MarkMember> shown(const QList<MarkMember>& members);
void paint(QPainter& painter, const QRectF& rect, const QList<MarkMember>& members, const Look& look);

} // namespace GroupMark

// A row of overlapping circles, each 0.625 of a unit after the one before,
// each parted from the one under it by a cleared ring.
namespace MarkRow {

// Counted: all up to four, else three and a "+n" chip. Uncounted: at most
// the first three, no chip.
QList<MarkMember> shown(const QList<MarkMember>& members, bool counted);
// The row's width for `count` shown members of `unit` (any length unit).
double width(qsizetype count, double unit);
// Paints the row's shown members from `origin` (its top-left corner).
void paint(QPainter& painter, QPointF origin, const QList<MarkMember>& members, qreal unit, bool counted,
           const Look& look);
// Paints every given source (none: blank), without trimming.
void paint(QPainter& painter, QPointF origin, const QList<std::optional<AgentPictureSource>>& members, qreal unit,
           const Look& look);

} // namespace MarkRow

// The small round picture of an agent or group, everywhere it is listed.
namespace AgentMark {

// What a mark draws: a single picture (an agent, or a group with its own
// picture), the grey disc with the group symbol (a group whose members are
// all unknown), a cluster or a row of members. `frame` is in the units of
// `size`.
struct Drawing {
    enum class Kind { picture, emptyGroup, cluster, row };
    Kind kind = Kind::picture;
    QImage image;
    QString key;
    QList<MarkMember> members;
    double frameWidth = 0;
    double frameHeight = 0;
};

// `size` in points: a group of two or more at 20 points or less (or with
// `groupRow`) is a row.
Drawing drawing(const Agent& agent, const QList<Agent>& roster, double size, bool groupRow = false);
// The frame `drawing` gives, in the units of `size`, worked out without
// decoding a picture where the size does not hang on one: an agent's mark
// is its square whatever its picture, so laying a mark out never waits on
// a decode; only a group's own picture is decoded, to tell whether it
// stands in for its members.
QSizeF frame(const Agent& agent, const QList<Agent>& roster, double size, bool groupRow = false);

// Paints the agent's mark centred in `rect` (a square, in the painter's
// pixels). `roster` finds a group's members.
void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster, const Look& look,
           bool groupRow = false);

// A group's own picture (an avatar data URL starting "data:image"), or
// for an agent its picture; what a group badge asks.
bool hasOwnPicture(const Agent& agent);

// Paints one picture source in a circle filling `rect`; false (nothing
// painted) when it cannot be read.
bool paintSource(QPainter& painter, const QRectF& rect, const AgentPictureSource& source);

} // namespace AgentMark

// The mark of an agent known by id: its roster entry's mark, else its
// default face.
namespace AgentIdMark {

void paint(QPainter& painter, const QRectF& rect, const QString& id, const QList<Agent>& roster, const Look& look);

} // namespace AgentIdMark

} // namespace pelmar
