#pragma once

#include "core/agents/AgentNetwork.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <optional>

class QPainter;

namespace pelmar {

struct Agent;
struct Look;

// The pieces the network stage paints: agents' pictures with their status
// dot, node cells, and lines with their flowing dot. The stage paints them
// in content points (its own transform does pan and zoom); each is a pure
// function of its arguments so the stage can paint hundreds in a frame.

namespace NodeMark {
// Not waiting for the user, and typing or running.
bool working(const Agent& agent);
// The status dot's diameter: 13 from 72 points up, else 8.
double dotDiameter(double size);
// The dot's box (halo excluded) for a picture in `rect`.
QRectF dotRect(const QRectF& rect);
// The picture with, for unread or working agents, the dot over its
// bottom-right quarter on a halo of `ring` (the chart's ground when none).
void paint(QPainter& painter, const QRectF& rect, const Agent& agent, const QList<Agent>& roster, const Look& look,
           std::optional<QColor> ring = std::nullopt);
} // namespace NodeMark

namespace NetworkNode {
constexpr double width = 120;
constexpr double picture = 36;
constexpr double textWidth = 104;

// What a node shows besides its picture, worked out once per agent (and
// laid out once: a chart draws hundreds of names a frame).
struct Text {
    QString name;         // elided, regular weight
    QString nameSelected; // elided, medium weight
    AgentNetwork::Label status;
    double height = 0;    // of the whole cell
    QStaticText nameLine;
    QStaticText nameSelectedLine;
    QStaticText statusLine;
};
Text text(const Agent& agent, const Look& look);
// The cell's rectangle for a node centred at `centre`.
QRectF cell(QPointF centre, const Text& text);
// The accessible label ("Ada details").
QString accessibleLabel(const Agent& agent);
// `hover` 0 (away) to 1 (over), `ring` 0 to 1 for the selection ring.
void paint(QPainter& painter, QPointF centre, const Agent& agent, const Text& text, const QList<Agent>& roster,
           bool selected, double hover, double ring, const Look& look);
} // namespace NetworkNode

namespace NetworkLine {
// The colour of the stroke and of the dot; `hover` 0 to 1 blends the ink's
// opacity from its resting to its hovered value.
QColor colour(const Look& look, AgentNetwork::EdgeKind kind, AgentNetwork::Activity activity, bool selected,
              double hover);
// The opacity of the whole stroke.
double strokeOpacity(AgentNetwork::EdgeKind kind, AgentNetwork::Activity activity, bool selected);
// Only talking lines carry a dot, and none under Reduce Motion.
bool flows(AgentNetwork::Activity activity, bool reduceMotion);
// The dot's run: one every 1.5 s, counted from 1 January 2001 UTC.
double phase(double nowMs);
struct Dot {
    double t = 0;     // fraction of the way from source to target
    double alpha = 0; // fade in and out at the ends
};
Dot dot(double phase);
// The accessible hint: "Agents are talking now" while talking.
QString hint(AgentNetwork::Activity activity);
// Distance from `c` to the segment a–b.
double distance(QPointF c, QPointF a, QPointF b);
void paint(QPainter& painter, QPointF from, QPointF to, AgentNetwork::EdgeKind kind, AgentNetwork::Activity activity,
           bool selected, double hover, const Look& look);
void paintDot(QPainter& painter, QPointF from, QPointF to, const QColor& colour, double phase);
// The dot's box with its glow, in content points.
QRectF dotBounds(QPointF from, QPointF to, double phase);
} // namespace NetworkLine

} // namespace pelmar
