// The network stage's painting: the still lines drawn once into a picture
// off the GUI thread, then over them the lit lines, the flowing dots, the
// nodes and the side card's shadow.

#include "app/network/private/NetworkStage.h"

#include "app/network/NetworkCards.h"
#include "app/ui/FocusRing.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace pelmar {

namespace {

// Runs `draw` on a thread of the global pool and waits for it. The raster
// engine hands each batch of a long stroke's spans (and each row of a big
// fill) to that pool and waits, unless it already runs on one of the
// pool's threads: on the GUI thread hundreds of antialiased lines cost
// several times their drawing in hand-offs, on a pool thread they draw
// straight through. (Drawing in bands on several threads would be quicker
// still, but a dashed line cut at a band's edge restarts its dashes.)
void networkStageDrawPooled(const std::function<void()>& draw)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    // A reserved thread starts at once, whatever else the pool is busy with.
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        draw();
        done.release();
    });
    done.acquire();
}

} // namespace

void NetworkStage::paintCardShadow(QPainter& painter)
{
    if (!m_card || !m_card->isVisible())
        return;
    const QRect panel = m_card->panel().translated(m_card->pos());
    const qreal ratio = devicePixelRatioF();
    const auto key = std::make_tuple(panel.size(), m_look.generation, m_look.dark, ratio);
    if (m_cardShadow.isNull() || key != m_cardShadowKey) {
        m_cardShadow = NetworkCard::shadow(panel.size(), m_look, ratio);
        m_cardShadowKey = key;
    }
    const int reach = NetworkCard::shadowReach(m_look);
    const int corner = NetworkCard::cornerRadius(m_look);
    painter.save();
    painter.resetTransform();
    // The panel covers the shadow but at its rounded corners.
    QRegion around(panel.adjusted(-reach, -reach, reach, reach));
    around -= QRegion(panel.adjusted(corner, 0, -corner, 0));
    around -= QRegion(panel.adjusted(0, corner, 0, -corner));
    painter.setClipRegion(around, Qt::IntersectClip);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect()))
        painter.setOpacity(fade->opacity());
    painter.drawImage(QPoint(panel.left() - reach, panel.top() - reach), m_cardShadow);
    painter.restore();
}

std::optional<QLineF> NetworkStage::lineNear(const AgentNetwork::Edge& edge, const QRectF& area) const
{
    const AgentNetwork::Point* a = shownPosition(edge.sourceId);
    const AgentNetwork::Point* b = shownPosition(edge.targetId);
    if (!a || !b)
        return std::nullopt;
    const QPointF from(a->x, a->y), to(b->x, b->y);
    if (!QRectF(from, to).normalized().adjusted(-8, -8, 8, 8).intersects(area))
        return std::nullopt;
    return QLineF(from, to);
}

NetworkStage::StillKey NetworkStage::stillKey() const
{
    StillKey key;
    key.ratio = devicePixelRatioF();
    key.pixels = QSize(int(std::ceil(width() * key.ratio)), int(std::ceil(height() * key.ratio)));
    key.look = m_look.generation;
    key.dark = m_look.dark;
    key.view = m_view;
    key.positions = m_positionsGeneration;
    key.edges = m_edgesGeneration;
    key.activity = m_activityGeneration;
    if (m_pick && m_pick->kind == NetworkPick::Kind::edge)
        key.pickedEdge = m_pick->edge.key;
    key.live = m_lineHover.keys();
    key.live.sort();
    return key;
}

void NetworkStage::drawStill()
{
    StillKey key = stillKey();
    if (m_stillKey == key)
        return;
    struct Stroke {
        QPointF from, to;
        AgentNetwork::EdgeKind kind;
        AgentNetwork::Activity activity;
        bool selected;
    };
    // The whole stage, in content points, with room for the pen.
    const QSizeF size = stageSize();
    const QRectF shown = QRectF(contentPoint(QPointF(0, 0)), contentPoint(QPointF(size.width(), size.height())))
                             .normalized()
                             .adjusted(-4, -4, 4, 4);
    std::vector<Stroke> strokes;
    strokes.reserve(size_t(m_edges.size()));
    for (const AgentNetwork::Edge& edge : m_edges) {
        if (m_lineHover.contains(edge.key))
            continue;
        const std::optional<QLineF> line = lineNear(edge, shown);
        if (!line)
            continue;
        strokes.push_back({line->p1(), line->p2(), edge.kind, activity(edge.key), key.pickedEdge == edge.key});
    }
    // On the chart's ground, so that the picture is opaque and a frame
    // copies it rather than blending it.
    if (m_still.size() != key.pixels)
        m_still = QImage(key.pixels, QImage::Format_RGB32);
    m_still.setDevicePixelRatio(key.ratio);
    const Look look = m_unitLook;
    const double zoom = m_look.scale;
    const AgentNetwork::View view = m_view;
    networkStageDrawPooled([&] {
        m_still.fill(look.ground());
        QPainter painter(&m_still);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(zoom, zoom);
        painter.translate(view.x, view.y);
        painter.scale(view.scale, view.scale);
        for (const Stroke& stroke : strokes)
            NetworkLine::paint(painter, stroke.from, stroke.to, stroke.kind, stroke.activity, stroke.selected, 0,
                               look);
    });
    m_stillKey = std::move(key);
    ++m_stillDrawn;
}

void NetworkStage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF size = stageSize();
    if (m_agents.isEmpty() || size.width() <= 0 || size.height() <= 0) {
        painter.fillRect(event->rect(), m_look.ground());
        if (!m_agents.isEmpty())
            return;
        painter.scale(m_look.scale, m_look.scale);
        painter.setFont(m_unitLook.font(13));
        painter.setPen(m_unitLook.ink(0.6));
        painter.drawText(QRectF(24, 0, std::max(0.0, size.width() - 48), size.height()),
                         Qt::AlignCenter | Qt::TextWordWrap, AgentNetwork::emptyText());
        return;
    }
    drawStill();
    painter.drawImage(QPointF(0, 0), m_still);

    painter.scale(m_look.scale, m_look.scale);
    painter.translate(m_view.x, m_view.y);
    painter.scale(m_view.scale, m_view.scale);

    // What the dirty region covers, in content points, with room for
    // the widest node.
    const QRectF dirty = event->rect();
    const QRectF visible = QRectF(contentPoint(dirty.topLeft() / m_look.scale),
                                  contentPoint(dirty.bottomRight() / m_look.scale))
                               .normalized()
                               .adjusted(-4, -4, 4, 4);

    // Over the still lines: the hovered (and fading) lines, then the
    // flowing dots, then the nodes.
    const bool still = reduceMotion();
    // The line the keyboard is on is drawn lit, as under the pointer.
    const QString keyedLine = m_keyed && m_keyed->kind == NetworkPick::Kind::edge && FocusRing::showsFor(this)
                                  ? m_keyed->edge.key
                                  : QString();
    for (int pass = 0; pass < 2; ++pass) {
        for (const AgentNetwork::Edge& edge : m_edges) {
            const bool keyed = !keyedLine.isEmpty() && edge.key == keyedLine;
            const double hovered = keyed ? 1.0 : m_lineHover.value(edge.key, 0.0);
            const bool live = keyed || m_lineHover.contains(edge.key);
            const AgentNetwork::Activity lineActivity = activity(edge.key);
            if (pass == 0 ? !live : !NetworkLine::flows(lineActivity, still))
                continue;
            const std::optional<QLineF> line = lineNear(edge, visible);
            if (!line)
                continue;
            const QPointF from = line->p1(), to = line->p2();
            const bool selected = m_pick && m_pick->kind == NetworkPick::Kind::edge && m_pick->edge == edge;
            if (pass == 0)
                NetworkLine::paint(painter, from, to, edge.kind, lineActivity, selected, hovered, m_unitLook);
            else
                NetworkLine::paintDot(painter, from, to,
                                      NetworkLine::colour(m_unitLook, edge.kind, lineActivity, selected, hovered),
                                      m_flowPhase);
        }
    }
    paintKeyRing(painter, true);
    const QString picked = m_pick && m_pick->kind == NetworkPick::Kind::agent ? m_pick->id : QString();
    for (const Agent& agent : m_agents) {
        const AgentNetwork::Point* point = shownPosition(agent.id);
        const auto text = m_texts.constFind(agent.id);
        if (!point || text == m_texts.cend())
            continue;
        const QPointF centre(point->x, point->y);
        const QRectF cell = NetworkNode::cell(centre, *text).adjusted(-4, -4, 4, 4);
        if (!cell.intersects(visible))
            continue;
        const bool selected = !picked.isEmpty() && agent.id == picked;
        NetworkNode::paint(painter, centre, agent, *text, m_agents, selected, m_nodeHover.value(agent.id, 0.0),
                           selected ? m_ring : 0.0, m_unitLook);
    }
    paintKeyRing(painter, false);
    paintCardShadow(painter);
}

} // namespace pelmar
