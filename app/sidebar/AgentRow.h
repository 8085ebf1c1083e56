#pragma once

#include <QCoreApplication>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pelmar {

struct Agent;
struct Look;

// One agent or group of the sidebar list, painted: its picture with a
// status dot and, in the full form, its name, title, last-activity time and
// a one-line preview. Rows are values painted by the list; nothing here is
// a widget. The shared pieces (the row ground, the cycle ring, the group
// badge, the picture's notch) serve the pin tiles too.
namespace AgentRow {

// Sizes in points.
inline constexpr double height = 62;
inline constexpr double railSide = 54;
inline constexpr double picture = 46;
inline constexpr double railPicture = 36;
inline constexpr double inset = 8;
inline constexpr double railInset = 9;
inline constexpr double spacing = 10;

// The texts a row shows, made once per change of the agent, its draft, the
// selection or the minute.
struct Face {
    QString name;
    // The title pill's text; empty for groups and untitled agents.
    QString title;
    // The last-activity time; none when the agent has none.
    std::optional<QString> stamp;
    // The second line; may be empty.
    QString line;
    bool operator==(const Face&) const = default;
};

struct Flags {
    bool open = false;
    bool picked = false;
    bool hovering = false;
    bool cycled = false;
    bool operator==(const Flags&) const = default;
};

// The second line: the sidebar line while the agent waits for the user with
// a reason or is the selected agent; else "Draft: " and the draft's words
// joined by single spaces when any; else the sidebar line.
QString line(const Agent& agent, const QString& draft, bool selected);
Face face(const Agent& agent, const QString& draft, bool selected, const std::optional<QString>& stamp);

// The whole row in `rect` (pixels).
void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const Face& face, const Flags& flags,
           bool rail, const QList<Agent>& roster, const Look& look);
// Where the name sits in a full row at `rect` (the rename field goes there).
QRectF nameRect(const QRectF& rect, const Agent& agent, const Look& look);
// Where the second line sits in a full row at `rect`.
QRectF lineRect(const QRectF& rect, const Agent& agent, const Look& look);

// Shared with the pin tiles.
void paintGround(QPainter& painter, const QRectF& rect, bool open, bool picked, bool hovering, const Look& look);
void paintCycleRing(QPainter& painter, const QRectF& rect, const Look& look);
// The picture with its status dot (`dot` wide, in a notch 2 points wider
// all round) or, without a dot, a group's badge.
void paintPicture(QPainter& painter, const QRectF& rect, const Agent& agent, const std::optional<QColor>& dot,
                  double dotSize, double badgeOffset, const QList<Agent>& roster, const Look& look);

} // namespace AgentRow

} // namespace pelmar
