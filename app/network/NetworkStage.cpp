// The network stage itself: its roster and lines, where nodes stand and
// how they glide, the pan and zoom it shows, the pick and its side card,
// and the flowing dots' clock.

#include "app/network/private/NetworkStage.h"

#include "app/network/NetworkCards.h"
#include "app/network/private/NetworkStageMotion.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"

#include <QAccessible>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <chrono>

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

QVariantAnimation* networkStageAnimation(QObject* owner, int ms)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(networkStageCurve());
    return animation;
}

} // namespace

NetworkStage::NetworkStage(NetworkModels models, QWidget* parent) : QWidget(parent), m_models(models)
{
    AccessibleList::install();
    setObjectName(QStringLiteral("networkStage"));
    setAccessibleName(L10n::string("Agent network"));
    // A stop of Tab, whose elements the keys go through; it draws the ring
    // around the one the keyboard is on.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawOwnRing(this);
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

    connect(&m_flow, &FrameTicks::frame, this, &NetworkStage::flowStep);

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
    keepKeyed();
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
    if (!sameNodes) {
        tellAccessibility(QAccessible::ObjectReorder);
        keepKeyed();
    }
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

void NetworkStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    placeCard();
}

} // namespace pelmar

#include "private/moc_NetworkStage.cpp"
