#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

struct Agent;
struct Entry;

// The model behind the agent network chart: links between agents and
// groups, how lively they are, a deterministic force layout, the chart's
// pan-and-zoom transform and its wording. Everything is a pure function of
// its arguments.
namespace AgentNetwork {

enum class EdgeKind { message, membership };
QString rawValue(EdgeKind kind);

struct Edge {
    // "member::<group>::<member>" or "msg::<lower id>::<higher id>".
    QString key;
    // The group, or the lower id (UTF-16 code-unit order).
    QString sourceId;
    // The member, or the higher id.
    QString targetId;
    EdgeKind kind = EdgeKind::message;

    bool operator==(const Edge&) const = default;
};
size_t qHash(const Edge& edge, size_t seed = 0);

enum class Activity { talking, recent, idle };
enum class State { waiting, typing, working, idle };

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// The chart's transform: canvas point p is shown at p * scale + (x, y).
struct View {
    double scale = 1;
    double x = 0;
    double y = 0;

    static const View identity;

    bool operator==(const View&) const = default;

    // Scale limited to 1...3, offsets to the canvas plus `slack` (a
    // fraction of the canvas) past either edge.
    View clamped(double width, double height, double slack) const;
    View panned(double dx, double dy, double width, double height, double slack) const;
    // Zooms about an anchor (view points) that stays put; a zoomed canvas
    // always covers the whole view.
    View zoomed(double factor, double anchorX, double anchorY, double width, double height) const;
};

// Membership links of groups and message links between conversation
// partners, each once, in roster order.
QList<Edge> edges(const QList<Agent>& agents);
Activity edgeActivity(const Edge& edge, const QHash<QString, Agent>& agentsById, double nowMs);
State state(const Agent& agent);
// Oldest first (undated first), then by id under en_US collation, stably.
QStringList orderedIds(const QList<Agent>& agents);
// Positions after `ticks` steps of a force simulation seeded on a golden-
// angle spiral, fitted into the canvas with a 64-point margin. Equal inputs
// give equal outputs.
QHash<QString, Point> layout(const QStringList& ids, const QList<Edge>& edges, int ticks, double width,
                             double height);
// A zoom factor from a wheel delta: unit 1 lines, 2 pages, else pixels.
double wheelZoomFactor(double delta, int deltaUnit, bool boosted);
// A pointer movement longer than 4 points is a drag, not a click.
bool isDrag(double dx, double dy);

// Wording.
struct Label {
    QString text;
    // The agent is mid-turn (or, for an activity caption, the link is live).
    bool busy = false;
    bool operator==(const Label&) const = default;
};

inline constexpr int maxListed = 12;

const QString& titleText();
const QString& legendText();
const QString& touchLegendText();
const QString& emptyText();
const QString& readOnlyText();
const QString& noMessagesText();
const QString& loadingText();
const QString& loadFailedText();
const QString& talkingNowText();

Label stateLabel(const Agent& agent);
Label nodeCaption(const Agent& agent);
QString memberCount(qint64 count);
QString summary(const QList<Agent>& agents, const QList<Edge>& edges);
QString edgeTitle(EdgeKind kind, const QString& sourceName, const QString& targetName);
QString pairTitle(const QString& first, const QString& second);
Label activityCaption(Activity activity);
std::optional<QString> overflowLabel(qint64 count);

// One line two agents exchanged, read from the own agent's transcript.
struct ExchangeLine {
    QString id;
    QString text;
    std::optional<QString> authorId;
    std::optional<QString> authorName;
    std::optional<double> timestampMs;
    bool operator==(const ExchangeLine&) const = default;
};
// The last 30 messages of `entries` sent to or received from the peer.
QList<ExchangeLine> exchangeLines(const QList<Entry>& entries, const QString& ownId, const QString& ownName,
                                  const QString& peerId);

} // namespace AgentNetwork

} // namespace pelmar
