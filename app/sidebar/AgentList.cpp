#include "app/sidebar/AgentList.h"

#include "app/sidebar/private/PinGrid.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/DraftSaver.h"
#include "core/store/ServiceLink.h"
#include "core/store/SidebarStore.h"
#include "core/transcript/RowWording.h"

#include <QCursor>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <limits>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

} // namespace

AgentList::AgentList(const AgentListModels& models, QWidget* parent)
    : PaintedList(parent), m_models(models)
{
    setObjectName(QStringLiteral("agentList"));
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // The keyboard reaches the list by Tab and F6; a click leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawOwnRing(this);
    AccessibleList::install();

    SidebarState& sidebar = models.sidebar;
    WindowState& window = models.window;
    NewChatState& newChat = models.newChat;

    // What changes the listing re-derives it once.
    models.roster.onAgentsChanged(this, [this] { rederive(); });
    models.sections.onPinnedIdsChanged(this, [this] { rederive(); });
    models.sections.onSidebarSectionsChanged(this, [this] { rederive(); });
    models.link.onHasReachedBoxChanged(this, [this] { rederive(); });
    connect(&sidebar, &SidebarState::foldedSectionsChanged, this, &AgentList::followFolds);
    m_folded = sidebar.foldedSections();
    // A section's rows come and go with a fade, on the fold's curve.
    m_foldFade = new QVariantAnimation(this);
    QEasingCurve foldCurve(QEasingCurve::BezierSpline);
    foldCurve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    m_foldFade->setEasingCurve(foldCurve);
    m_foldFade->setDuration(200);
    connect(m_foldFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_foldShown = value.toReal();
        viewport()->update();
    });
    connect(m_foldFade, &QVariantAnimation::finished, this, [this] {
        const bool closing = m_fold && !m_fold->opening;
        m_fold.reset();
        m_foldShown = 1;
        // A folded section's rows leave the listing once they have faded.
        if (closing)
            rederive();
        else
            viewport()->update();
    });
    models.roster.onAgentChanged(this, [this](const QString& id) { agentChanged(id); });
    // A draft changes with every key; its preview follows at the pace the
    // draft is written, not the keys'.
    models.chats.onDraftChanged(this, [this](const QString& chatId) {
        const bool beating = !m_draftsChanged.isEmpty();
        m_draftsChanged.insert(chatId);
        if (!beating)
            runDetached(showDraftsAfterBeat(QPointer<AgentList>(this), m_models.sleeper, m_draftBeat));
    });
    // What only changes how rows look repaints them.
    connect(&sidebar, &SidebarState::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&sidebar, &SidebarState::cycleChanged, this, [this] {
        viewport()->update();
        scrollToCycle();
    });
    connect(&sidebar, &SidebarState::renamingChanged, this, &AgentList::followRenaming);
    connect(&sidebar, &SidebarState::draggingChanged, this, [this] {
        if (!m_models.sidebar.dragging())
            setTargets(std::nullopt, std::nullopt);
        // Only an agent drag with nothing pinned changes the layout.
        if (m_blocks.pins.isEmpty())
            relayout();
    });
    auto selected = std::make_shared<std::optional<QString>>(window.selected());
    connect(&window, &WindowState::selectedChanged, this, [this, selected] {
        // The second line of the old and new selected agent changes.
        forgetFace(*selected);
        *selected = m_models.window.selected();
        forgetFace(*selected);
        viewport()->update();
        if (*selected)
            tellSelection(**selected);
    });
    connect(&window, &WindowState::orgChartChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&newChat, &NewChatState::isOpenChanged, this, &AgentList::relayout);
    // The draft row stands while the new chat shows no agent's own chat.
    connect(&newChat, &NewChatState::recipientsChanged, this, &AgentList::relayout);
    connect(&window, &WindowState::selectedChanged, this, [this] {
        if (m_models.newChat.isOpen())
            relayout();
    });
    connect(&models.theme, &Theme::lookChanged, this, &AgentList::relayout);
    // After the relayouts above, so that the draft row is laid out.
    connect(&window, &WindowState::selectedChanged, this, &AgentList::followOpenChat);
    connect(&newChat, &NewChatState::isOpenChanged, this, &AgentList::followOpenChat);

    // Times move on with the minutes.
    auto* minute = new QTimer(this);
    minute->setInterval(60'000);
    connect(minute, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    minute->start();

    rederive();
}

AgentList::~AgentList()
{
    m_draftBeat.cancel();
}

QCoro::Task<> AgentList::showDraftsAfterBeat(QPointer<AgentList> list, Sleeper& sleeper, CancelToken beat)
{
    // Throws when the list goes first.
    co_await sleeper.sleep(std::chrono::milliseconds(DraftSaver::writeSpacingMs), beat);
    if (list)
        list->showDrafts();
}

void AgentList::setRail(bool rail)
{
    if (m_rail == rail)
        return;
    m_rail = rail;
    setHover({});
    relayout();
    followRenaming();
}

double AgentList::offset() const
{
    return scrollTop();
}

void AgentList::followFolds()
{
    const QSet<QString>& now = m_models.sidebar.foldedSections();
    const QSet<QString> closed = now - m_folded;
    const QSet<QString> opened = m_folded - now;
    m_folded = now;
    m_foldFade->stop();
    m_fold.reset();
    m_foldShown = 1;
    // One section folded or unfolded on screen fades; anything else (a
    // restored set, Reduce Motion, a hidden list) changes at once.
    if (closed.size() + opened.size() == 1 && isVisible() && !m_rail && !m_models.theme.reduceMotion()) {
        const bool opening = !opened.isEmpty();
        m_fold = Fold{opening ? *opened.begin() : *closed.begin(), opening};
        m_foldShown = opening ? 0 : 1;
        m_foldFade->setStartValue(m_foldShown);
        m_foldFade->setEndValue(opening ? 1.0 : 0.0);
        m_foldFade->start();
    }
    rederive();
}

std::optional<std::pair<QString, qreal>> AgentList::foldFade() const
{
    if (!m_fold)
        return std::nullopt;
    return std::make_pair(m_fold->section, m_foldShown);
}

std::pair<qsizetype, qsizetype> AgentList::foldedItems() const
{
    if (!m_fold)
        return {-1, -1};
    const QList<SidebarItem>& items = m_layout.items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind != Kind::header || items[i].id != m_fold->section)
            continue;
        qsizetype end = i + 1;
        while (end < items.size() && (items[end].kind == Kind::row || items[end].kind == Kind::emptyHint))
            ++end;
        return {i + 1, end};
    }
    return {-1, -1};
}

void AgentList::rederive()
{
    const AgentRoster& roster = m_models.roster;
    const SidebarStore& sections = m_models.sections;
    SidebarState& sidebar = m_models.sidebar;
    const SidebarSections::ShownAgents before = m_blocks.order;
    // A folding section stays open while its rows fade out.
    QSet<QString> folded = sidebar.foldedSections();
    if (m_fold && !m_fold->opening)
        folded.remove(m_fold->section);
    m_blocks = SidebarBlocks::of(roster.agents(), sections.pinnedIds(), sections.sidebarSections(), folded,
                                 m_models.link.hasReachedBox(), &m_blocks);
    ++m_derivations;
    relayout();
    followRenaming();
    // The selection follows a change of the order, and a selected agent
    // that left the roster even when the order stayed (it was hidden).
    const std::optional<QString>& selected = m_models.window.selected();
    const bool selectedGone = selected && !roster.agent(*selected);
    if (m_shownOnce && (!m_blocks.order.sameIds(before) || selectedGone)) {
        m_models.window.syncSelection(m_blocks.order.ids(), roster, m_models.chats);
        SidebarSelection selection = sidebar.selection();
        QSet<QString> listed;
        for (const QString& id : std::as_const(selection.ids))
            if (m_blocks.isListed(id))
                listed.insert(id);
        selection.keep(listed);
        sidebar.setSelection(selection);
    }
}

void AgentList::relayout()
{
    const Look& look = m_models.theme.look();
    if (look.generation != m_lookGeneration) {
        m_tileSizes.clear();
        m_faces.clear();
        m_lookGeneration = look.generation;
    }
    const NewChatState& newChat = m_models.newChat;
    const std::optional<SidebarState::Dragged>& dragging = m_models.sidebar.dragging();
    SidebarListLayout::Inputs in;
    in.rail = m_rail;
    in.width = viewport()->width() / look.scale;
    in.draftRow = newChat.isOpen() && !newChat.draftAgentId(m_models.window);
    in.draggingAgent = dragging && dragging->kind == SidebarState::Dragged::Kind::agent;
    in.tileSize = [this, &look](const Agent& agent) {
        auto it = m_tileSizes.find(agent.id);
        if (it == m_tileSizes.end())
            it = m_tileSizes.insert(agent.id, PinGrid::tileSize(agent, look));
        return *it;
    };
    m_layout.layOut(m_blocks, in);
    ++m_layoutPasses;
    m_places = DropPlaces{m_layout.sections, m_layout.tiles};
    m_pinIds.clear();
    for (const Agent& pin : m_blocks.pins)
        m_pinIds.append(pin.id);
    // Each item spans down to the next one's top; the room above the first
    // and below the last make up the list's height, in whole pixels.
    const QList<SidebarItem>& items = m_layout.items;
    std::vector<double> spans;
    spans.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const double top = look.pt(items[i].rect.top());
        const double next = i + 1 < items.size() ? look.pt(items[i + 1].rect.top()) : look.pt(items[i].rect.bottom());
        spans.push_back(std::max(0.0, next - top));
    }
    const double first = items.isEmpty() ? 0 : look.pt(items.constFirst().rect.top());
    const double last = items.isEmpty() ? 0 : look.pt(items.constLast().rect.bottom());
    scroll().setInsets(first, std::max(0.0, look.px(m_layout.height) - last));
    scroll().assign(std::move(spans));
    setLineStep(look.px(24));
    if (m_hover.item >= m_layout.items.size())
        m_hover = {};
    relayoutRows();
    if (m_field)
        followRenaming();
    followFocusSpot();
    accessibleEntriesChanged();
}

void AgentList::agentChanged(const QString& id)
{
    const Agent* agent = m_models.roster.agent(id);
    // Hiding or showing an agent changes the listing; a pinned agent's name
    // changes its tile's size.
    if (!agent || agent->isHidden == m_blocks.isListed(id)) {
        rederive();
        return;
    }
    forgetFace(id);
    if (m_layout.tiles.contains(id)) {
        m_tileSizes.remove(id);
        relayout();
        return;
    }
    repaintAgent(id);
}

void AgentList::repaintAgent(const QString& id)
{
    if (const std::optional<QRect> rect = agentRect(id))
        viewport()->update(rect->adjusted(-2, -2, 2, 2));
}

void AgentList::showDrafts()
{
    const QSet<QString> changed = std::exchange(m_draftsChanged, {});
    for (const QString& id : changed) {
        const auto cached = m_faces.constFind(id);
        const std::optional<QString> before = cached == m_faces.cend() ? std::nullopt : std::optional(cached->line);
        forgetFace(id);
        // The selected agent's row, and one waiting with a reason, show no
        // draft: typing there repaints nothing.
        if (before && face(id).line == *before)
            continue;
        const std::optional<QRect> rect = agentRect(id);
        const Agent* agent = m_models.roster.agent(id);
        if (!rect || !agent || m_rail)
            continue;
        const QRectF line = AgentRow::lineRect(QRectF(*rect), *agent, m_models.theme.look());
        viewport()->update(line.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
}

void AgentList::forgetFace(const std::optional<QString>& id)
{
    if (id)
        m_faces.remove(*id);
}

AgentRow::Face AgentList::face(const QString& agentId) const
{
    const QDateTime now = m_models.clock.now();
    const qint64 minute = now.toMSecsSinceEpoch() / 60'000;
    if (minute != m_faceMinute) {
        m_faces.clear();
        m_stamps.clear();
        m_faceMinute = minute;
    }
    if (const auto it = m_faces.constFind(agentId); it != m_faces.cend())
        return *it;
    const Agent* agent = m_models.roster.agent(agentId);
    if (!agent)
        return {};
    const QString locale = clockLocale();
    const double activity = agent->lastActivityAt.value_or(-std::numeric_limits<double>::infinity());
    auto worded = m_stamps.constFind(activity);
    if (worded == m_stamps.cend())
        worded = m_stamps.insert(activity, Chat::stampTime(agent->lastActivityAt, now, ChatCalendar::current(), locale));
    const std::optional<QString> stamp = *worded;
    const AgentRow::Face made =
        AgentRow::face(*agent, m_models.chats.draft(agentId), m_models.window.selected() == agentId, stamp);
    m_faces.insert(agentId, made);
    return made;
}

QRect AgentList::itemRect(qsizetype index) const
{
    const Look& look = m_models.theme.look();
    const QRectF& r = m_layout.items.at(index).rect;
    return QRectF(look.pt(r.x()), look.pt(r.y()) - offset(), look.pt(r.width()), look.pt(r.height())).toAlignedRect();
}

std::optional<QRect> AgentList::agentRect(const QString& agentId) const
{
    const std::optional<QRectF> it = m_layout.agentFrame(m_blocks, agentId);
    if (!it)
        return std::nullopt;
    const Look& look = m_models.theme.look();
    return QRectF(look.pt(it->x()), look.pt(it->y()) - offset(), look.pt(it->width()), look.pt(it->height()))
        .toAlignedRect();
}

void AgentList::resizeEvent(QResizeEvent* event)
{
    PaintedList::resizeEvent(event);
    relayout();
}

void AgentList::showEvent(QShowEvent* event)
{
    PaintedList::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_models.window.syncSelection(m_blocks.order.ids(), m_models.roster, m_models.chats);
}

void AgentList::scrolled()
{
    if (m_field)
        followRenaming();
    // Hover follows the content under a still pointer.
    setHover(hitAt(viewport()->mapFromGlobal(QCursor::pos())));
    viewport()->update();
}

void AgentList::scrollToCycle()
{
    const std::optional<SidebarState::Cycle>& cycle = m_models.sidebar.cycle();
    if (!cycle)
        return;
    const std::optional<QRect> rect = agentRect(cycle->next);
    if (!rect)
        return;
    QScrollBar* bar = verticalScrollBar();
    int target = bar->value();
    if (rect->top() < 0)
        target += rect->top();
    else if (rect->bottom() > viewport()->height())
        target += rect->bottom() - viewport()->height();
    if (target == bar->value())
        return;
    if (m_models.theme.reduceMotion() || !isVisible()) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace pelmar

#include "moc_AgentList.cpp"
