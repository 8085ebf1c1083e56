#include "app/network/private/NetworkStage.h"

#include "app/network/NetworkCards.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"

#include <QAccessible>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace pelmar {

namespace {

using namespace std::chrono_literals;

// The chart's motion: a quick start that settles softly.
QEasingCurve networkStageCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    return curve;
}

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

QVariantAnimation* networkStageAnimation(QObject* owner, int ms)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(networkStageCurve());
    return animation;
}

// Moves every value of `now` from `from` towards 1 for `target` and 0 for
// the rest; drops the ones that reached 0.
void networkStageBlend(QHash<QString, double>& now, const QHash<QString, double>& from,
                       const std::optional<QString>& target, double progress)
{
    now.clear();
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        const double goal = target && *target == it.key() ? 1.0 : 0.0;
        const double value = it.value() + (goal - it.value()) * progress;
        if (value > 0.001)
            now.insert(it.key(), value);
    }
    if (target && !from.contains(*target) && progress > 0)
        now.insert(*target, progress);
}

} // namespace

bool WheelZoom::overlayInFront(const OverlayFlags& flags)
{
    return flags.paletteShown || flags.settingsOverlayIsOpen || flags.pluginsWindowIsOpen || flags.aboutIsOpen
        || flags.computerIsOpen || flags.computerDialogShown;
}

double WheelZoom::delta(const QWheelEvent& event)
{
    if (!event.pixelDelta().isNull())
        return event.pixelDelta().y();
    // A notch of a wheel without precise deltas is one line of 16 points.
    return event.angleDelta().y() / 120.0 * 16.0;
}

double WheelZoom::factor(double delta)
{
    return AgentNetwork::wheelZoomFactor(-delta, 0, false);
}

NetworkStage::NetworkStage(NetworkModels models, QWidget* parent) : QWidget(parent), m_models(models)
{
    AccessibleList::install();
    setObjectName(QStringLiteral("networkStage"));
    setAccessibleName(L10n::string("Agent network"));
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    // The stage paints the chart's ground under everything it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_clockMs = models.clock.nowMs();

    m_memo.landed = [this] {
        m_drawnKey = m_memo.key();
        glideTo(m_memo.cached());
    };

    m_glide = networkStageAnimation(this, 480);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        QHash<QString, AgentNetwork::Point> shown;
        shown.reserve(m_glideTo.size());
        for (auto it = m_glideTo.cbegin(); it != m_glideTo.cend(); ++it) {
            const auto from = m_glideFrom.constFind(it.key());
            if (from == m_glideFrom.cend()) {
                shown.insert(it.key(), it.value());
                continue;
            }
            shown.insert(it.key(), {from->x + (it->x - from->x) * t, from->y + (it->y - from->y) * t});
        }
        showPositions(std::move(shown));
    });
    connect(m_glide, &QVariantAnimation::finished, this, [this] { showPositions(m_glideTo); });

    m_reset = networkStageAnimation(this, 240);
    connect(m_reset, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const AgentNetwork::View& to = AgentNetwork::View::identity;
        setView({m_resetFrom.scale + (to.scale - m_resetFrom.scale) * t, m_resetFrom.x + (to.x - m_resetFrom.x) * t,
                 m_resetFrom.y + (to.y - m_resetFrom.y) * t});
    });

    m_lineHoverAnimation = networkStageAnimation(this, 480);
    connect(m_lineHoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        networkStageBlend(m_lineHover, m_lineHoverFrom, m_hoveredLine, value.toDouble());
        update();
    });
    m_nodeHoverAnimation = networkStageAnimation(this, 180);
    connect(m_nodeHoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        networkStageBlend(m_nodeHover, m_nodeHoverFrom, m_hoveredNode, value.toDouble());
        update();
    });
    m_ringAnimation = networkStageAnimation(this, 120);
    connect(m_ringAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ring = value.toDouble();
        update();
    });

    m_cardSlide = networkStageAnimation(this, 220);
    connect(m_cardSlide, &QVariantAnimation::valueChanged, this, [this](const QVariant&) { placeCard(); });
    connect(m_cardSlide, &QVariantAnimation::finished, this, [this] {
        if (m_card)
            m_card->setGraphicsEffect(nullptr);
        placeCard();
    });

    m_flow.setInterval(16);
    m_flow.setTimerType(Qt::PreciseTimer);
    connect(&m_flow, &QTimer::timeout, this, &NetworkStage::flowStep);

    followLook(models.theme, this, [this](const Look&) { relook(); });
    runDetached(tick(QPointer<NetworkStage>(this), models.sleeper, m_ticking));
}

NetworkStage::~NetworkStage()
{
    m_ticking.cancel();
}

QCoro::Task<> NetworkStage::tick(QPointer<NetworkStage> stage, Sleeper& sleeper, CancelToken token)
{
    while (stage && !token.isCancelled()) {
        auto wait = sleeper.sleep(15s, token);
        co_await std::move(wait);
        if (!stage || token.isCancelled())
            co_return;
        stage->takeClock();
    }
}

void NetworkStage::takeClock()
{
    m_clockMs = m_models.clock.nowMs();
    refreshActivity();
    if (m_card && m_cardPick && !m_card->refresh(m_clockMs))
        refreshCard();
    updateFlow();
    update();
}

bool NetworkStage::reduceMotion() const
{
    return m_models.theme.reduceMotion();
}

void NetworkStage::relook()
{
    m_look = m_models.theme.look();
    m_unitLook = Look::make(m_look.dark, 1.0, m_look.generation);
    m_texts.clear();
    for (const Agent& agent : m_agents)
        m_texts.insert(agent.id, NetworkNode::text(agent, m_unitLook));
    relayout();
    placeCard();
    update();
}

void NetworkStage::setNetwork(QList<Agent> agents, QList<AgentNetwork::Edge> edges)
{
    m_agents = std::move(agents);
    // Most roster changes (a rename, a status) keep every edge.
    if (edges != m_edges) {
        m_edges = std::move(edges);
        ++m_edgesGeneration;
    }
    m_index.clear();
    m_byId.clear();
    m_texts.clear();
    for (qsizetype i = 0; i < m_agents.size(); ++i) {
        const Agent& agent = m_agents[i];
        m_index.insert(agent.id, i);
        m_byId.insert(agent.id, agent);
        m_texts.insert(agent.id, NetworkNode::text(agent, m_unitLook));
    }
    refreshActivity();
    ++m_drawnGeneration;
    relayout();
    refreshCard();
    updateFlow();
    tellAccessibility(QAccessible::ObjectReorder);
    update();
}

void NetworkStage::refreshActivity()
{
    QHash<QString, AgentNetwork::Activity> activity;
    activity.reserve(m_edges.size());
    for (const AgentNetwork::Edge& edge : m_edges)
        activity.insert(edge.key, AgentNetwork::edgeActivity(edge, m_byId, m_clockMs));
    if (activity != m_activity) {
        m_activity = std::move(activity);
        ++m_activityGeneration;
    }
}

void NetworkStage::showPositions(QHash<QString, AgentNetwork::Point> positions)
{
    const bool sameNodes = positions.size() == m_shown.size();
    m_shown = std::move(positions);
    ++m_positionsGeneration;
    ++m_drawnGeneration;
    // A glide moves nodes; only nodes that appear or go change the tree.
    if (!sameNodes)
        tellAccessibility(QAccessible::ObjectReorder);
    update();
}

void NetworkStage::tellAccessibility(int event)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent told(this, QAccessible::Event(event));
    QAccessible::updateAccessibility(&told);
}

QList<NetworkPick> NetworkStage::drawnElements() const
{
    QList<NetworkPick> drawn;
    for (const AgentNetwork::Edge& edge : m_edges)
        if (shownPosition(edge.sourceId) && shownPosition(edge.targetId))
            drawn.append(NetworkPick::line(edge));
    for (const Agent& agent : m_agents)
        if (shownPosition(agent.id) && m_texts.contains(agent.id))
            drawn.append(NetworkPick::agent(agent.id));
    return drawn;
}

std::optional<QRectF> NetworkStage::drawnRect(const NetworkPick& element) const
{
    if (element.kind == NetworkPick::Kind::agent) {
        const AgentNetwork::Point* point = shownPosition(element.id);
        const auto text = m_texts.constFind(element.id);
        if (!point || text == m_texts.cend())
            return std::nullopt;
        return widgetRect(NetworkNode::cell(QPointF(point->x, point->y), *text));
    }
    if (!m_edges.contains(element.edge))
        return std::nullopt;
    const AgentNetwork::Point* a = shownPosition(element.edge.sourceId);
    const AgentNetwork::Point* b = shownPosition(element.edge.targetId);
    if (!a || !b)
        return std::nullopt;
    // The line's reach for clicks on either side.
    return widgetRect(QRectF(QPointF(a->x, a->y), QPointF(b->x, b->y))
                          .normalized()
                          .adjusted(-hitReach, -hitReach, hitReach, hitReach));
}

std::optional<NetworkPick> NetworkStage::elementAt(QPoint widgetPixels) const
{
    return hitAt(toStage(QPointF(widgetPixels))).target;
}

const Agent* NetworkStage::agentById(const QString& id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &*it;
}

AgentNetwork::Activity NetworkStage::activity(const QString& edgeKey) const
{
    return m_activity.value(edgeKey, AgentNetwork::Activity::idle);
}

QSizeF NetworkStage::stageSize() const
{
    const double scale = m_look.scale > 0 ? m_look.scale : 1.0;
    return {width() / scale, height() / scale};
}

QPointF NetworkStage::toStage(const QPointF& widgetPixels) const
{
    const double scale = m_look.scale > 0 ? m_look.scale : 1.0;
    return widgetPixels / scale;
}

QPointF NetworkStage::stagePoint(QPointF content) const
{
    return {content.x() * m_view.scale + m_view.x, content.y() * m_view.scale + m_view.y};
}

QPointF NetworkStage::contentPoint(QPointF stage) const
{
    return {(stage.x() - m_view.x) / m_view.scale, (stage.y() - m_view.y) / m_view.scale};
}

QRectF NetworkStage::widgetRect(const QRectF& content) const
{
    const QPointF a = stagePoint(content.topLeft()) * m_look.scale;
    const QPointF b = stagePoint(content.bottomRight()) * m_look.scale;
    return QRectF(a, b).normalized();
}

const AgentNetwork::Point* NetworkStage::shownPosition(const QString& id) const
{
    const auto it = m_shown.constFind(id);
    return it == m_shown.cend() ? nullptr : &*it;
}

std::optional<QPointF> NetworkStage::nodePoint(const QString& id) const
{
    const AgentNetwork::Point* point = shownPosition(id);
    if (!point)
        return std::nullopt;
    return stagePoint(QPointF(point->x, point->y));
}

bool NetworkStage::gliding() const
{
    return m_glide->state() == QAbstractAnimation::Running;
}

void NetworkStage::relayout()
{
    const QSizeF size = stageSize();
    if (m_agents.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return;
    const QHash<QString, AgentNetwork::Point>& positions = m_memo.positions(m_agents, m_edges, size.width(),
                                                                           size.height());
    if (m_memo.key() != m_drawnKey) {
        m_drawnKey = m_memo.key();
        glideTo(positions);
    }
}

void NetworkStage::glideTo(const QHash<QString, AgentNetwork::Point>& target)
{
    m_glide->stop();
    if (m_shown.isEmpty() || reduceMotion()) {
        showPositions(target);
        return;
    }
    m_glideFrom = m_shown;
    m_glideTo = target;
    m_glide->start();
}

void NetworkStage::setView(const AgentNetwork::View& view)
{
    if (view == m_view)
        return;
    m_view = view;
    refreshCursor();
    update();
    Q_EMIT viewChanged();
}

void NetworkStage::resetView()
{
    if (m_view == AgentNetwork::View::identity)
        return;
    m_reset->stop();
    if (reduceMotion()) {
        setView(AgentNetwork::View::identity);
        return;
    }
    m_resetFrom = m_view;
    m_reset->start();
}

void NetworkStage::setPick(const std::optional<NetworkPick>& pick)
{
    if (pick == m_pick)
        return;
    const bool fromNone = !m_pick.has_value();
    m_pick = pick;
    if (m_pick && m_pick->kind == NetworkPick::Kind::agent) {
        m_ringAnimation->stop();
        if (reduceMotion()) {
            m_ring = 1;
        } else {
            m_ring = 0;
            m_ringAnimation->start();
        }
    }
    // A card for a new pick is new; one replacing another comes without
    // animation, and only a pick made from none slides in.
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
        m_cardPick.reset();
    }
    refreshCard();
    if (m_card && fromNone && !reduceMotion()) {
        auto* fade = new QGraphicsOpacityEffect(m_card);
        fade->setOpacity(0);
        m_card->setGraphicsEffect(fade);
        m_cardSlide->stop();
        m_cardSlide->start();
        placeCard();
    }
    tellAccessibility(QAccessible::SelectionWithin);
    update();
    Q_EMIT pickChanged();
}

void NetworkStage::choose(const NetworkPick& target)
{
    const double now = m_models.clock.nowMs();
    if (m_lastPick && m_lastPick->pick == target && now - m_lastPick->at < QApplication::doubleClickInterval())
        return;
    m_lastPick = LastPick{target, now};
    setPick(m_pick == target ? std::nullopt : std::optional<NetworkPick>(target));
}

void NetworkStage::refreshCard()
{
    if (!m_pick) {
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
        }
        m_card = nullptr;
        m_cardPick.reset();
        return;
    }
    if (m_card && m_cardPick == m_pick) {
        if (m_card->refresh(m_clockMs))
            return;
        // An agent it needs left the roster: no card while the pick stays.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
        m_cardPick.reset();
        return;
    }
    m_card = NetworkCard::make(m_models, *m_pick, m_clockMs, [this] { setPick(std::nullopt); }, this);
    if (!m_card)
        return;
    m_cardPick = m_pick;
    placeCard();
    m_card->show();
}

void NetworkStage::placeCard()
{
    if (!m_card)
        return;
    const int column = m_look.px(cardColumn);
    double slide = 0;
    if (m_cardSlide->state() == QAbstractAnimation::Running) {
        const double t = m_cardSlide->currentValue().toDouble();
        slide = (1 - t) * m_look.pt(10);
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect()))
            fade->setOpacity(t);
    }
    m_card->setGeometry(width() - column + int(slide), 0, column, height());
    // Its shadow lies on the stage, beside it.
    const int reach = NetworkCard::shadowReach(m_look);
    update(width() - column - reach, 0, column + reach, height());
}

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

void NetworkStage::updateFlow()
{
    bool talking = false;
    if (!reduceMotion()) {
        for (auto it = m_activity.cbegin(); it != m_activity.cend(); ++it)
            if (NetworkLine::flows(it.value(), false)) {
                talking = true;
                break;
            }
    }
    if (talking && !m_flow.isActive()) {
        m_flowPhase = NetworkLine::phase(m_models.clock.nowMs());
        m_flow.start();
    } else if (!talking) {
        m_flow.stop();
    }
}

void NetworkStage::flowStep()
{
    const double before = m_flowPhase;
    m_flowPhase = NetworkLine::phase(m_models.clock.nowMs());
    if (m_flowPhase == before)
        return;
    // Only the dots are drawn again, each over its old and new place.
    for (const AgentNetwork::Edge& edge : m_edges) {
        if (activity(edge.key) != AgentNetwork::Activity::talking)
            continue;
        const AgentNetwork::Point* a = shownPosition(edge.sourceId);
        const AgentNetwork::Point* b = shownPosition(edge.targetId);
        if (!a || !b)
            continue;
        const QPointF from(a->x, a->y), to(b->x, b->y);
        const QRectF dirty = NetworkLine::dotBounds(from, to, before) | NetworkLine::dotBounds(from, to, m_flowPhase);
        update(widgetRect(dirty).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

std::optional<QString> NetworkStage::nearestLine(QPointF content, const QList<AgentNetwork::Edge>& edges,
                                                 const QHash<QString, AgentNetwork::Point>& positions)
{
    std::optional<QString> best;
    double bestDistance = hitReach;
    for (const AgentNetwork::Edge& edge : edges) {
        const auto a = positions.constFind(edge.sourceId);
        const auto b = positions.constFind(edge.targetId);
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
    m_pointer.point = point;
    const std::optional<QString> line = lineUnderPointer();
    if (line != m_hoveredLine) {
        m_hoveredLine = line;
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
    if (m_dragStart)
        shape = Qt::ClosedHandCursor;
    else if (m_hoveredNode || m_hoveredLine)
        shape = Qt::PointingHandCursor;
    else if (m_view.scale > 1)
        shape = Qt::OpenHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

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
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture:
            m_pinchStart.reset();
            m_pinchMagnification = 1;
            return true;
        case Qt::ZoomNativeGesture:
            if (!m_pinchStart) {
                m_reset->stop();
                m_pinchStart = m_view.clamped(size.width(), size.height(), 0);
                m_pinchMagnification = 1;
                m_pinchAnchor = toStage(gesture->position());
            }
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

void NetworkStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    placeCard();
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
    if ((event->buttons() & Qt::LeftButton) && m_press) {
        const QPointF moved = point - *m_press;
        if (!m_dragging && AgentNetwork::isDrag(moved.x(), moved.y())) {
            m_dragging = true;
            m_reset->stop();
            m_dragStart = m_view;
        }
        if (m_dragging) {
            const QSizeF size = stageSize();
            setView(m_dragStart->panned(moved.x(), moved.y(), size.width(), size.height(), 0.5));
        }
    }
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
        m_dragStart.reset();
        refreshCursor();
        return;
    }
    if (m_pressUsed)
        return;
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
    hover(std::nullopt);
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
    for (int pass = 0; pass < 2; ++pass) {
        for (const AgentNetwork::Edge& edge : m_edges) {
            const double hovered = m_lineHover.value(edge.key, 0.0);
            const bool live = m_lineHover.contains(edge.key);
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
    paintCardShadow(painter);
}

} // namespace pelmar

#include "private/moc_NetworkStage.cpp"
