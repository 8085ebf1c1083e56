// The network stage's pointer: what lies under it, hover and the cursor,
// clicks into picks, drags that pan, the wheel and a pinch that zoom.

#include "app/network/private/NetworkStage.h"

#include "app/network/private/NetworkStageMotion.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"

#include <QCursor>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace pelmar {

// Turns pointer events into hover state, picks, pans and zooms of the stage. Positions are first
// mapped to stage points, then through the current view to content points, where nodes and lines
// are hit-tested. A press is only recorded; moves may turn it into a drag, and the release picks
// if no drag or double click has used it. Wheel, pinch and drag each stop a running reset before
// they set the view. The last pointer position is shared: hovering stores it, and the wheel zooms
// around it.
bool WheelZoom::overlayInFront(const OverlayFlags& flags)
{
    return flags.paletteShown || flags.settingsOverlayIsOpen || flags.pluginsWindowIsOpen || flags.aboutIsOpen
        || flags.computerIsOpen || flags.computerDialogShown;
}

double WheelZoom::delta(const QWheelEvent& event)
{
    // Pixel deltas win when the device sends them; otherwise the angle is scaled, so half a notch,
    // 60, gives 8 points.
    if (!event.pixelDelta().isNull())
        return event.pixelDelta().y();
    // A notch of a wheel without precise deltas is one line of 16 points.
    return event.angleDelta().y() / 120.0 * 16.0;
}

double WheelZoom::factor(double delta)
{
    return AgentNetwork::wheelZoomFactor(-delta, 0, false);
}

std::optional<QString> NetworkStage::nearestLine(QPointF content, const QList<AgentNetwork::Edge>& edges,
                                                 const QHash<QString, AgentNetwork::Point>& positions)
{
    std::optional<QString> best;
    // The reach is the starting limit, so a farther line can't win. A line at exactly the reach is
    // still taken while nothing else has been found.
    double bestDistance = hitReach;
    for (const AgentNetwork::Edge& edge : edges) {
        const auto a = positions.constFind(edge.sourceId);
        const auto b = positions.constFind(edge.targetId);
        // An edge with an end that has no position yet can't be hit.
        if (a == positions.cend() || b == positions.cend())
            continue;
        const double d = NetworkLine::distance(content, QPointF(a->x, a->y), QPointF(b->x, b->y));
        // Strictly nearer only: of equal distances the earlier edge stays.
        if (d < bestDistance || (!best && d <= hitReach)) {
            best = edge.key;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<QString> NetworkStage::lineUnderPointer() const
{
    if (!m_pointer.point || m_view.scale <= 0)
        return std::nullopt;
    return nearestLine(contentPoint(*m_pointer.point), m_edges, m_memo.cached());
}

std::optional<QString> NetworkStage::nodeAt(QPointF content) const
{
    // Later nodes lie over earlier ones.
    for (qsizetype i = m_agents.size() - 1; i >= 0; --i) {
        const Agent& agent = m_agents[i];
        const AgentNetwork::Point* point = shownPosition(agent.id);
        if (!point)
            continue;
        const auto text = m_texts.constFind(agent.id);
        // Painting skips a node without texts too, so what isn't drawn can't be hit.
        if (text == m_texts.cend())
            continue;
        if (NetworkNode::cell(QPointF(point->x, point->y), *text).contains(content))
            return agent.id;
    }
    return std::nullopt;
}

NetworkStage::Hit NetworkStage::hitAt(QPointF stage) const
{
    if (m_agents.isEmpty() || m_view.scale <= 0)
        return {};
    const QPointF content = contentPoint(stage);
    // Nodes are tried before lines because they are painted over them.
    if (const std::optional<QString> node = nodeAt(content))
        return {NetworkPick::agent(*node)};
    if (const std::optional<QString> key = nearestLine(content, m_edges, m_memo.cached())) {
        for (const AgentNetwork::Edge& edge : m_edges)
            if (edge.key == *key)
                return {NetworkPick::line(edge)};
    }
    return {};
}

void NetworkStage::hover(std::optional<QPointF> point)
{
    // Stored first, since lineUnderPointer() reads it rather than taking an argument.
    m_pointer.point = point;
    const std::optional<QString> line = lineUnderPointer();
    if (line != m_hoveredLine) {
        m_hoveredLine = line;
        // The fade starts from the present blend, so a change halfway through doesn't jump. The
        // stop is needed because start() does nothing on a running animation.
        m_lineHoverFrom = m_lineHover;
        m_lineHoverAnimation->stop();
        m_lineHoverAnimation->start();
    }
    const std::optional<QString> node = point && m_view.scale > 0 ? nodeAt(contentPoint(*point)) : std::nullopt;
    if (node != m_hoveredNode) {
        m_hoveredNode = node;
        m_nodeHoverFrom = m_nodeHover;
        m_nodeHoverAnimation->stop();
        if (reduceMotion())
            networkStageBlend(m_nodeHover, m_nodeHoverFrom, m_hoveredNode, 1.0);
        else
            m_nodeHoverAnimation->start();
        update();
    }
    refreshCursor();
}

void NetworkStage::refreshCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The drag start is set only once a press has become a drag, so a plain press keeps the
    // pointing hand.
    if (m_dragStart)
        shape = Qt::ClosedHandCursor;
    else if (m_hoveredNode || m_hoveredLine)
        shape = Qt::PointingHandCursor;
    else if (m_view.scale > 1)
        shape = Qt::OpenHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

// Returns true only if it set the view. On false, wheelEvent() ignores the event and it can go on
// to the parent widget.
bool NetworkStage::zoomByWheel(const QWheelEvent& event)
{
    if (WheelZoom::overlayInFront(m_models.flags))
        return false;
    if (!m_pointer.point)
        return false;
    const QSizeF size = stageSize();
    if (size.width() <= 0 || m_agents.isEmpty())
        return false;
    if (m_models.viewers.shown())
        return false;
    // Over the side card's column the card scrolls, shown or not.
    if (m_pick && m_pointer.point->x() > size.width() - cardColumn)
        return false;
    const double factor = WheelZoom::factor(WheelZoom::delta(event));
    // A factor of 1 changes nothing, so a running reset goes on and the event stays unclaimed.
    if (factor == 1.0)
        return false;
    m_reset->stop();
    const QPointF anchor = *m_pointer.point;
    setView(m_view.clamped(size.width(), size.height(), 0)
                .zoomed(factor, anchor.x(), anchor.y(), size.width(), size.height()));
    return true;
}

bool NetworkStage::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QSizeF size = stageSize();
        switch (gesture->gestureType()) {
        // Cleared at both ends, so a pinch whose end never came can't lend its start view to the
        // next one.
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture:
            m_pinchStart.reset();
            m_pinchMagnification = 1;
            return true;
        case Qt::ZoomNativeGesture:
            // The first zoom step fixes the start view and the anchor for the whole pinch.
            if (!m_pinchStart) {
                m_reset->stop();
                m_pinchStart = m_view.clamped(size.width(), size.height(), 0);
                m_pinchMagnification = 1;
                m_pinchAnchor = toStage(gesture->position());
            }
            // Each event carries only its increment: two steps of 0.1 make 1.1 and then 1.21. The
            // product is applied to the start view, not to the view already zoomed.
            m_pinchMagnification *= 1 + gesture->value();
            setView(m_pinchStart->zoomed(m_pinchMagnification, m_pinchAnchor.x(), m_pinchAnchor.y(), size.width(),
                                         size.height()));
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void NetworkStage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_press = toStage(event->position());
    m_dragging = false;
    m_pressUsed = false;
}

void NetworkStage::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = toStage(event->position());
    // The button alone isn't enough: without a recorded press there is no origin to measure from.
    if ((event->buttons() & Qt::LeftButton) && m_press) {
        const QPointF moved = point - *m_press;
        // Once set, the drag lasts until release, even if the pointer comes back to where it was
        // pressed.
        if (!m_dragging && AgentNetwork::isDrag(moved.x(), moved.y())) {
            m_dragging = true;
            m_reset->stop();
            m_dragStart = m_view;
        }
        if (m_dragging) {
            const QSizeF size = stageSize();
            // The offset is the whole way from the press, applied to the start view: moves to 10
            // and then 15 pan by 15, not 25.
            setView(m_dragStart->panned(moved.x(), moved.y(), size.width(), size.height(), 0.5));
        }
    }
    // Comes after the pan, so the hit test uses the view as it now stands.
    hover(point);
}

void NetworkStage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_press) {
        event->ignore();
        return;
    }
    const QPointF press = *m_press;
    m_press.reset();
    if (m_dragging) {
        m_dragging = false;
        // Must be cleared before the cursor is refreshed, or the closed hand would stay.
        m_dragStart.reset();
        refreshCursor();
        return;
    }
    // The release that ends a double click has nothing left to do.
    if (m_pressUsed)
        return;
    // Tests where the button went down, so a slip too small to be a drag still picks what was
    // pressed.
    const Hit hit = hitAt(press);
    if (hit.target)
        choose(*hit.target);
    else
        setPick(std::nullopt);
}

void NetworkStage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF point = toStage(event->position());
    // Qt sends this in place of a second press, so it sets the press state itself; a drag can then
    // follow.
    m_press = point;
    m_dragging = false;
    m_pressUsed = true;
    const Hit hit = hitAt(point);
    if (hit.target) {
        choose(*hit.target);
        return;
    }
    setPick(std::nullopt);
    resetView();
}

void NetworkStage::wheelEvent(QWheelEvent* event)
{
    // Refreshed before zooming, as the anchor is taken from here. It stays empty if the pointer is
    // not known to be over the stage.
    if (m_pointer.point)
        m_pointer.point = toStage(event->position());
    if (zoomByWheel(*event))
        event->accept();
    else
        event->ignore();
}

void NetworkStage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Fades out the hovered line and node, and leaves the wheel without an anchor until the next
    // move.
    hover(std::nullopt);
}

} // namespace pelmar
