#pragma once

#include "app/network/private/LayoutMemo.h"
#include "app/network/NetworkCards.h"
#include "app/network/private/NetworkPaint.h"
#include "app/network/NetworkPick.h"
#include "app/ui/AccessibleRows.h"
#include "app/ui/FrameTicks.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentNetwork.h"
#include "core/base/CancelToken.h"

#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <optional>
#include <tuple>

class QPainter;
class QVariantAnimation;
class QWheelEvent;

namespace pelmar {

class Sleeper;
struct OverlayFlags;

// Where the pointer last was over the stage (stage points); none while it
// is away. Writing it never repaints.
struct PointerBox {
    std::optional<QPointF> point;
};

// The wheel rules that come before the stage's own: an overlay in front of
// the chart (palette, settings, connectors, About, a computer view or
// dialog) keeps the wheel for itself.
namespace WheelZoom {
bool overlayInFront(const OverlayFlags& flags);
// The wheel's delta in pixels: the precise delta, or 16 a notch line.
double delta(const QWheelEvent& event);
// e^(0.002 × delta): positive deltas zoom in.
double factor(double delta);
} // namespace WheelZoom

// The chart's drawing: one painted widget that lays the agents out (see
// `LayoutMemo`), draws lines under nodes, pans on a drag, zooms 1× to 3×
// on the wheel or a pinch, resets on a double click, lights the line under
// the pointer, turns clicks into picks and shows the pick's side card over
// its trailing 324 points. Lengths are points; `Look.scale` is applied on
// top.
class NetworkStage final : public QWidget, public AccessibleRows {
    Q_OBJECT

public:
    static constexpr double cardColumn = 324;
    static constexpr double hitReach = 8;

    NetworkStage(NetworkModels models, QWidget* parent = nullptr);
    ~NetworkStage() override;

    // The roster in the store's order and its edges.
    void setNetwork(QList<Agent> agents, QList<AgentNetwork::Edge> edges);
    const QList<Agent>& agents() const { return m_agents; }
    const QList<AgentNetwork::Edge>& edges() const { return m_edges; }

    const std::optional<NetworkPick>& pick() const { return m_pick; }
    void setPick(const std::optional<NetworkPick>& pick);
    // A click on a node or a line: toggles the pick, except for the second
    // click of a double click on the same target.
    void choose(const NetworkPick& target);
    // Back to scale 1 and no offset (animated unless Reduce Motion).
    void resetView();
    // The wheel: whether the stage zoomed with it.
    bool zoomByWheel(const QWheelEvent& event);
    std::optional<QString> lineUnderPointer() const;
    // The nearest edge within 8 content points of `content`, the earlier
    // on a tie.
    static std::optional<QString> nearestLine(QPointF content, const QList<AgentNetwork::Edge>& edges,
                                              const QHash<QString, AgentNetwork::Point>& positions);

    const AgentNetwork::View& view() const { return m_view; }
    void setView(const AgentNetwork::View& view);
    const std::optional<QString>& hoveredLine() const { return m_hoveredLine; }
    const PointerBox& pointer() const { return m_pointer; }
    LayoutMemo& memo() { return m_memo; }
    NetworkCard* card() const { return m_card; }
    // The stage's size in points.
    QSizeF stageSize() const;
    // The clock time lines are drawn at (ms since 1970), taken every 15 s.
    double clockMs() const { return m_clockMs; }
    AgentNetwork::Activity activity(const QString& edgeKey) const;
    // A node's centre in stage points as drawn now; none without a position.
    std::optional<QPointF> nodePoint(const QString& id) const;
    QPointF stagePoint(QPointF content) const;
    QPointF contentPoint(QPointF stage) const;
    // Talking lines whose dot runs now.
    bool flowing() const { return m_flow.isActive(); }
    bool gliding() const;
    // How often the still lines have been drawn afresh (see `StillKey`).
    int stillDrawn() const { return m_stillDrawn; }

    // The keyboard's way through the chart: the nodes drawn, in roster
    // order, then the lines; and the one it is on (the first node when it
    // comes in).
    QList<NetworkPick> keyOrder() const;
    const std::optional<NetworkPick>& keyed() const { return m_keyed; }
    void setKeyed(const NetworkPick& element);

    // For assistive technology: the lines then the nodes drawn now, and
    // a number that changes whenever that list may have.
    QList<NetworkPick> drawnElements() const;
    quint64 drawnGeneration() const { return m_drawnGeneration; }
    // Where a line or a node is drawn, in widget pixels; none when it is
    // not drawn.
    std::optional<QRectF> drawnRect(const NetworkPick& element) const;
    // The node or line under a point in widget pixels.
    std::optional<NetworkPick> elementAt(QPoint widgetPixels) const;
    const Agent* agentById(const QString& id) const;

Q_SIGNALS:
    void pickChanged();
    void viewChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The keys (NetworkStageKeys.cpp): Tab, Shift+Tab and the arrows go
    // from element to element, Home and End to the ends, Return and Space
    // do what a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Hit {
        std::optional<NetworkPick> target;
    };

    // What the stage tells assistive technology (NetworkStageReading.cpp):
    // "Agent network", holding one button per drawn line ("Conversation
    // between Ada and Bo", with the hint "Agents are talking now" while
    // they talk) and per drawn node ("Ada details", its status as the
    // value, selected while picked), then the side card. A line is known
    // by its edge's key, a node by its agent.
    static QString elementIdOf(const NetworkPick& pick);
    std::optional<NetworkPick> pickOf(const QString& elementId) const;
    const QList<NetworkPick>& drawnForReading() const;
    QAccessible::Role listRole() const override { return QAccessible::Grouping; }
    QWidget* accessibleSurface() const override { return const_cast<NetworkStage*>(this); }
    qsizetype accessibleCount() const override { return drawnForReading().size(); }
    Entry accessibleEntry(qsizetype index) const override { return {elementIdOf(drawnForReading()[index])}; }
    bool listsChildWidgets() const override { return true; }
    std::optional<quint64> entriesKey() const override { return m_drawnGeneration; }
    qsizetype entryAt(const QPoint& point) const override;
    bool holds(const Key& key) const override;
    QAccessible::Role elementRole(const Key&) const override { return QAccessible::Button; }
    QString elementText(const Key& key, QAccessible::Text kind) const override;
    QRect elementRect(const Key& key) const override;
    QAccessible::State elementState(const Key& key) const override;
    QStringList elementActions(const Key& key) const override;
    void doElementAction(const Key& key, const QString& action) override;
    std::optional<Key> focusKey() const override;
    // Tells a reader where the keyboard is, when it is on the stage.
    void tellKeyed();
    // The keyboard's element, again, when what the chart draws changed.
    void keepKeyed();
    // The ring around the keyboard's node, or its line drawn in the ring's
    // colour (with `lines`, under the nodes).
    void paintKeyRing(QPainter& painter, bool lines);

    mutable QList<NetworkPick> m_readDrawn;
    mutable std::optional<quint64> m_readDrawnFor;

    // What the picture of the still lines depends on. Lines are most of a
    // frame (hundreds of long antialiased strokes), while a frame mostly
    // changes a flowing dot, a hovered line or a node; so the lines that
    // are not hovered are kept drawn in `m_still` and drawn again only when
    // one of these changes.
    struct StillKey {
        QSize pixels;
        qreal ratio = 1;
        quint64 look = 0;
        bool dark = false;
        AgentNetwork::View view;
        quint64 positions = 0;
        quint64 edges = 0;
        quint64 activity = 0;
        std::optional<QString> pickedEdge;
        // Hovered and fading lines, drawn over the rest each frame.
        QStringList live;

        bool operator==(const StillKey&) const = default;
    };

    static QCoro::Task<> tick(QPointer<NetworkStage> stage, Sleeper& sleeper, CancelToken token);
    void takeClock();
    void relook();
    void relayout();
    void glideTo(const QHash<QString, AgentNetwork::Point>& target);
    void refreshCard();
    void placeCard();
    void paintCardShadow(QPainter& painter);
    void refreshActivity();
    void showPositions(QHash<QString, AgentNetwork::Point> positions);
    // Tells assistive technology what changed, when one listens.
    void tellAccessibility(int event);
    StillKey stillKey() const;
    void drawStill();
    void updateFlow();
    void flowStep();
    void hover(std::optional<QPointF> point);
    void animateHover();
    void refreshCursor();
    Hit hitAt(QPointF stage) const;
    std::optional<QString> nodeAt(QPointF content) const;
    QPointF toStage(const QPointF& widgetPixels) const;
    QRectF widgetRect(const QRectF& content) const;
    const AgentNetwork::Point* shownPosition(const QString& id) const;
    // The edge's line in content points, when both its nodes show and it
    // comes near `area`.
    std::optional<QLineF> lineNear(const AgentNetwork::Edge& edge, const QRectF& area) const;
    bool reduceMotion() const;

    NetworkModels m_models;
    Look m_look;     // the window's, for sizes
    Look m_unitLook; // the same at scale 1, for painting in points
    QList<Agent> m_agents;
    QList<AgentNetwork::Edge> m_edges;
    QHash<QString, qsizetype> m_index;
    QHash<QString, Agent> m_byId;
    QHash<QString, NetworkNode::Text> m_texts;
    QHash<QString, AgentNetwork::Activity> m_activity;
    std::optional<NetworkPick> m_pick;
    std::optional<NetworkPick> m_keyed;
    AgentNetwork::View m_view;
    std::optional<AgentNetwork::View> m_dragStart;
    std::optional<AgentNetwork::View> m_pinchStart;
    double m_pinchMagnification = 1;
    QPointF m_pinchAnchor;
    PointerBox m_pointer;
    std::optional<QString> m_hoveredLine;
    std::optional<QString> m_hoveredNode;
    struct LastPick {
        NetworkPick pick;
        double at = 0;
    };
    std::optional<LastPick> m_lastPick;
    LayoutMemo m_memo;
    QString m_drawnKey;

    // Positions as drawn: the memo's, or on the way to them.
    QHash<QString, AgentNetwork::Point> m_shown;
    QHash<QString, AgentNetwork::Point> m_glideFrom;
    QHash<QString, AgentNetwork::Point> m_glideTo;
    quint64 m_positionsGeneration = 0;
    quint64 m_edgesGeneration = 0;
    quint64 m_activityGeneration = 0;
    QImage m_still;
    std::optional<StillKey> m_stillKey;
    int m_stillDrawn = 0;
    quint64 m_drawnGeneration = 0;
    QVariantAnimation* m_glide = nullptr;
    QVariantAnimation* m_reset = nullptr;
    AgentNetwork::View m_resetFrom;

    // Hover and selection effects, 0 to 1, animated towards their targets.
    QHash<QString, double> m_lineHover;
    QHash<QString, double> m_nodeHover;
    QHash<QString, double> m_lineHoverFrom;
    QHash<QString, double> m_nodeHoverFrom;
    QVariantAnimation* m_lineHoverAnimation = nullptr;
    QVariantAnimation* m_nodeHoverAnimation = nullptr;
    double m_ring = 1;
    QVariantAnimation* m_ringAnimation = nullptr;

    // Press and drag.
    std::optional<QPointF> m_press;
    bool m_dragging = false;
    bool m_pressUsed = false;

    QPointer<NetworkCard> m_card;
    std::optional<NetworkPick> m_cardPick;
    QVariantAnimation* m_cardSlide = nullptr;
    QImage m_cardShadow;
    std::tuple<QSize, quint64, bool, qreal> m_cardShadowKey;

    double m_clockMs = 0;
    CancelToken m_ticking;
    FrameTicks m_flow;
    double m_flowPhase = 0;
};

} // namespace pelmar
