#include "app/sidebar/AgentList.h"

#include "app/newchat/NewChatDraftRow.h"
#include "app/sidebar/AgentListAccessible.h"
#include "app/sidebar/PinGrid.h"
#include "app/sidebar/SectionBlock.h"
#include "app/sidebar/SidebarMenus.h"
#include "app/sidebar/SidebarPalette.h"
#include "app/state/AppContext.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"
#include "core/transcript/RowWording.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <limits>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

bool agentListClickable(const SidebarItem& item)
{
    switch (item.kind) {
    case Kind::row:
    case Kind::railRow:
    case Kind::header:
    case Kind::hiddenFoot:
    case Kind::draftRow:
        return true;
    default:
        return false;
    }
}

QString agentListText(const char* text)
{
    return QCoreApplication::translate("AgentList", text);
}

} // namespace

AgentList::AgentList(AppContext& context, QWidget* parent) : QAbstractScrollArea(parent), m_context(context)
{
    setObjectName(QStringLiteral("agentList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    AgentListAccessible::install();

    AppStore& store = context.store();
    SidebarState& sidebar = context.sidebar();
    WindowState& window = context.window();
    NewChatState& newChat = context.newChat();

    // What changes the listing re-derives it once.
    for (auto signal : {&AppStore::agentsChanged, &AppStore::pinnedIdsChanged, &AppStore::sidebarSectionsChanged,
                        &AppStore::hasReachedBoxChanged})
        connect(&store, signal, this, &AgentList::rederive);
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
    connect(&store, &AppStore::agentChanged, this, &AgentList::agentChanged);
    connect(&store, &AppStore::draftChanged, this, [this](const QString& chatId) {
        forgetFace(chatId);
        repaintAgent(chatId);
    });
    // What only changes how rows look repaints them.
    connect(&sidebar, &SidebarState::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&sidebar, &SidebarState::cycleChanged, this, [this] {
        viewport()->update();
        scrollToCycle();
    });
    connect(&sidebar, &SidebarState::renamingChanged, this, &AgentList::followRenaming);
    connect(&sidebar, &SidebarState::draggingChanged, this, [this] {
        if (!m_context.sidebar().dragging())
            setTargets(std::nullopt, std::nullopt);
        // Only an agent drag with nothing pinned changes the layout.
        if (m_blocks.pins.isEmpty())
            relayout();
    });
    auto selected = std::make_shared<std::optional<QString>>(window.selected());
    connect(&window, &WindowState::selectedChanged, this, [this, selected] {
        // The second line of the old and new selected agent changes.
        forgetFace(*selected);
        *selected = m_context.window().selected();
        forgetFace(*selected);
        viewport()->update();
        if (*selected)
            AgentListAccessible::selectionMoved(this, **selected);
    });
    connect(&window, &WindowState::orgChartChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&newChat, &NewChatState::isOpenChanged, this, &AgentList::relayout);
    // The draft row stands while the new chat shows no agent's own chat.
    connect(&newChat, &NewChatState::recipientsChanged, this, &AgentList::relayout);
    connect(&window, &WindowState::selectedChanged, this, [this] {
        if (m_context.newChat().isOpen())
            relayout();
    });
    connect(&context.theme(), &Theme::lookChanged, this, &AgentList::relayout);

    // Times move on with the minutes.
    auto* minute = new QTimer(this);
    minute->setInterval(60'000);
    connect(minute, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    minute->start();

    rederive();
}

AgentList::~AgentList() = default;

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
    return verticalScrollBar()->value();
}

void AgentList::followFolds()
{
    const QSet<QString>& now = m_context.sidebar().foldedSections();
    const QSet<QString> closed = now - m_folded;
    const QSet<QString> opened = m_folded - now;
    m_folded = now;
    m_foldFade->stop();
    m_fold.reset();
    m_foldShown = 1;
    // One section folded or unfolded on screen fades; anything else (a
    // restored set, Reduce Motion, a hidden list) changes at once.
    if (closed.size() + opened.size() == 1 && isVisible() && !m_rail && !m_context.theme().reduceMotion()) {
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
    const AppStore& store = m_context.store();
    SidebarState& sidebar = m_context.sidebar();
    const QStringList before = m_blocks.order;
    // A folding section stays open while its rows fade out.
    QSet<QString> folded = sidebar.foldedSections();
    if (m_fold && !m_fold->opening)
        folded.remove(m_fold->section);
    m_blocks = SidebarBlocks::of(store.agents(), store.pinnedIds(), store.sidebarSections(), folded,
                                 store.hasReachedBox());
    m_listed.clear();
    m_listed.reserve(store.agents().size());
    for (const Agent& agent : store.agents()) {
        if (!agent.isHidden)
            m_listed.insert(agent.id);
    }
    ++m_derivations;
    relayout();
    followRenaming();
    // The selection follows a change of the order, and a selected agent
    // that left the roster even when the order stayed (it was hidden).
    const std::optional<QString>& selected = m_context.window().selected();
    const bool selectedGone = selected && !store.agent(*selected);
    if (m_shownOnce && (m_blocks.order != before || selectedGone)) {
        m_context.window().syncSelection(m_blocks.order, m_context.store());
        SidebarSelection selection = sidebar.selection();
        selection.keep(m_listed);
        sidebar.setSelection(selection);
    }
}

void AgentList::relayout()
{
    const Look& look = m_context.theme().look();
    if (look.generation != m_lookGeneration) {
        m_tileSizes.clear();
        m_faces.clear();
        m_lookGeneration = look.generation;
    }
    const NewChatState& newChat = m_context.newChat();
    const std::optional<SidebarState::Dragged>& dragging = m_context.sidebar().dragging();
    SidebarListLayout::Inputs in;
    in.rail = m_rail;
    in.width = viewport()->width() / look.scale;
    in.draftRow = newChat.isOpen() && !newChat.draftAgentId(m_context.window());
    in.draggingAgent = dragging && dragging->kind == SidebarState::Dragged::Kind::agent;
    in.tileSize = [this, &look](const Agent& agent) {
        auto it = m_tileSizes.find(agent.id);
        if (it == m_tileSizes.end())
            it = m_tileSizes.insert(agent.id, PinGrid::tileSize(agent, look));
        return *it;
    };
    m_layout = SidebarListLayout::of(m_blocks, in);
    ++m_layoutPasses;
    m_places = DropPlaces{m_layout.sections, m_layout.tiles};
    m_pinIds.clear();
    for (const Agent& pin : m_blocks.pins)
        m_pinIds.append(pin.id);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, look.px(m_layout.height) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(look.px(24));
    if (m_hover.item >= m_layout.items.size())
        m_hover = {};
    if (m_field)
        followRenaming();
    viewport()->update();
}

void AgentList::agentChanged(const QString& id)
{
    const Agent* agent = m_context.store().agent(id);
    // Hiding or showing an agent changes the listing; a pinned agent's name
    // changes its tile's size.
    if (!agent || agent->isHidden == m_listed.contains(id)) {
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

void AgentList::forgetFace(const std::optional<QString>& id)
{
    if (id)
        m_faces.remove(*id);
}

AgentRow::Face AgentList::face(const QString& agentId)
{
    const QDateTime now = m_context.clock().now();
    const qint64 minute = now.toMSecsSinceEpoch() / 60'000;
    if (minute != m_faceMinute) {
        m_faces.clear();
        m_stamps.clear();
        m_faceMinute = minute;
    }
    if (const auto it = m_faces.constFind(agentId); it != m_faces.cend())
        return *it;
    const AppStore& store = m_context.store();
    const Agent* agent = store.agent(agentId);
    if (!agent)
        return {};
    const QString locale = clockLocale();
    const double activity = agent->lastActivityAt.value_or(-std::numeric_limits<double>::infinity());
    auto worded = m_stamps.constFind(activity);
    if (worded == m_stamps.cend())
        worded = m_stamps.insert(activity, Chat::stampTime(agent->lastActivityAt, now, ChatCalendar::current(), locale));
    const std::optional<QString> stamp = *worded;
    const AgentRow::Face made =
        AgentRow::face(*agent, store.draft(agentId), m_context.window().selected() == agentId, stamp);
    m_faces.insert(agentId, made);
    return made;
}

QRect AgentList::itemRect(qsizetype index) const
{
    const Look& look = m_context.theme().look();
    const QRectF& r = m_layout.items.at(index).rect;
    return QRectF(look.pt(r.x()), look.pt(r.y()) - offset(), look.pt(r.width()), look.pt(r.height())).toAlignedRect();
}

std::optional<QRect> AgentList::agentRect(const QString& agentId) const
{
    const auto it = m_layout.agents.constFind(agentId);
    if (it == m_layout.agents.cend())
        return std::nullopt;
    const Look& look = m_context.theme().look();
    return QRectF(look.pt(it->x()), look.pt(it->y()) - offset(), look.pt(it->width()), look.pt(it->height()))
        .toAlignedRect();
}

void AgentList::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Look& look = m_context.theme().look();
    const AppStore& store = m_context.store();
    const WindowState& window = m_context.window();
    const SidebarState& sidebar = m_context.sidebar();
    const NewChatState& newChat = m_context.newChat();
    const double off = offset();
    const QRectF dirty = event->rect();
    auto toPx = [&](const QRectF& r) {
        return QRectF(look.pt(r.x()), look.pt(r.y()) - off, look.pt(r.width()), look.pt(r.height()));
    };
    const bool chatShown = !window.orgChart() && (!newChat.isOpen() || newChat.draftAgentId(window));
    auto flagsOf = [&](const QString& id, bool hovering) {
        AgentRow::Flags flags;
        flags.open = chatShown && window.selected() == id;
        flags.picked = sidebar.selection().ids.contains(id);
        flags.hovering = hovering;
        flags.cycled = sidebar.cycle() && sidebar.cycle()->next == id;
        return flags;
    };

    // The drop highlights lie under the rows.
    if (m_listTarget && m_listTarget->kind != ListTarget::Kind::line) {
        const QRectF lit = toPx(targetRect(m_listTarget, std::nullopt));
        const double radius = look.pt(m_listTarget->kind == ListTarget::Kind::list ? 12 : 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(lit, radius, radius);
    }
    const bool gridLit = m_pinTarget && m_pinTarget->kind == PinTarget::Kind::grid;

    const double top = (off + dirty.top()) / look.scale;
    const double bottom = (off + dirty.bottom() + 1) / look.scale;
    const auto [fadeFirst, fadeEnd] = foldedItems();
    for (qsizetype i = m_layout.firstBelow(top); i < m_layout.items.size(); ++i) {
        const SidebarItem& item = m_layout.items[i];
        if (item.rect.top() > bottom)
            break;
        const QRectF rect = toPx(item.rect);
        const bool hovering = m_hover.item == i;
        painter.setOpacity(i >= fadeFirst && i < fadeEnd ? m_foldShown : 1);
        switch (item.kind) {
        case Kind::row:
        case Kind::railRow: {
            const Agent* agent = store.agent(item.id);
            if (!agent)
                break;
            AgentRow::Face shown = face(item.id);
            // The rename field stands in the name line alone: no name,
            // title or time shows through it.
            if (m_field && !m_fieldSection && m_fieldId == item.id) {
                shown.name.clear();
                shown.title.clear();
                shown.stamp.reset();
            }
            AgentRow::paint(painter, rect, *agent, shown, flagsOf(item.id, hovering), item.kind == Kind::railRow,
                            store.agents(), look);
            break;
        }
        case Kind::grid:
            if (gridLit) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(SidebarPalette::highlight(look));
                painter.drawRoundedRect(rect, look.pt(12), look.pt(12));
            }
            for (const Agent& pin : m_blocks.pins) {
                const QRectF tile = toPx(m_layout.tiles.value(pin.id));
                if (!tile.intersects(dirty))
                    continue;
                const Agent* agent = store.agent(pin.id);
                if (!agent)
                    continue;
                const AgentRow::Flags flags = flagsOf(pin.id, hovering && m_hover.agent == pin.id);
                const bool lit = m_pinTarget && m_pinTarget->kind == PinTarget::Kind::tile
                    && m_pinTarget->agentId == pin.id;
                PinGrid::paintTile(painter, tile, *agent, {flags.open, flags.picked, flags.hovering, lit, flags.cycled},
                                   store.agents(), look);
            }
            break;
        case Kind::dropZone:
            PinGrid::paintDropZone(painter, rect, gridLit, look);
            break;
        case Kind::draftRow:
            NewChatDraftRow::paint(painter, rect, m_rail, NewChat::title(newChat.recipients()), look);
            break;
        case Kind::header: {
            const SidebarSections::Shown* section = nullptr;
            for (const SidebarSections::Shown& candidate : m_blocks.sections) {
                if (candidate.id == item.id) {
                    section = &candidate;
                    break;
                }
            }
            if (!section)
                break;
            const bool editing = m_field && m_fieldSection && m_fieldId == item.id;
            const std::optional<int> count =
                section->isCollapsed ? std::optional<int>(int(section->agents.size())) : std::nullopt;
            const QString name = section->isUnassigned ? SidebarSections::unassignedName() : section->name;
            SectionBlock::paintHeader(painter, rect, editing ? QString() : name, count, section->isCollapsed,
                                      hovering && !editing, look);
            break;
        }
        case Kind::emptyHint:
            SectionBlock::paintHint(painter, rect, look);
            break;
        case Kind::hiddenFoot:
            SectionBlock::paintHeader(painter, rect, agentListText("Hidden Agents"), m_blocks.hiddenCount, true,
                                      hovering, look);
            break;
        case Kind::noAgents:
        case Kind::allHidden: {
            const QRectF text = rect.adjusted(look.pt(8), look.pt(10), -look.pt(8), -look.pt(10));
            const QFont font = look.font(12);
            const double line = QFontMetricsF(font).height();
            painter.setFont(font);
            painter.setPen(look.ink(0.6));
            painter.drawText(QRectF(text.left(), text.top(), text.width(), line), Qt::AlignVCenter | Qt::AlignLeft,
                             item.kind == Kind::noAgents ? agentListText("No saved agents yet.")
                                                         : agentListText("All bots are hidden"));
            if (item.kind == Kind::allHidden) {
                painter.setFont(look.font(12, QFont::Medium));
                painter.setPen(hovering && m_hover.button ? look.accentHover() : look.info());
                painter.drawText(QRectF(text.left(), text.top() + line + look.pt(4), text.width(), line),
                                 Qt::AlignVCenter | Qt::AlignLeft, agentListText("Show Hidden Agents"));
            }
            break;
        }
        case Kind::hairline:
            painter.fillRect(rect, look.ink(0.15));
            break;
        }
    }

    paintFocusSpot(painter);

    // A section dragged over another: the line at the edge it would take.
    if (m_listTarget && m_listTarget->kind == ListTarget::Kind::line) {
        const QRectF block = toPx(m_places.sections.value(m_listTarget->sectionId));
        const double line = look.pt(1);
        const double y = m_listTarget->edge == ListTarget::Edge::bottom ? block.bottom() - line : block.top();
        painter.fillRect(QRectF(block.left(), y, block.width(), line), look.ink(0.3));
    }

    // The last 24 points of the full list fade into the column.
    if (!m_rail) {
        const double fade = look.pt(24);
        const QRectF strip(0, viewport()->height() - fade, viewport()->width(), fade);
        if (strip.intersects(dirty)) {
            QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
            QColor ground = SidebarPalette::ground(look);
            QColor clear = ground;
            clear.setAlpha(0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, ground);
            painter.fillRect(strip, gradient);
        }
    }
}

void AgentList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void AgentList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_context.window().syncSelection(m_blocks.order, m_context.store());
}

void AgentList::scrollContentsBy(int, int)
{
    if (m_field)
        followRenaming();
    // Hover follows the content under a still pointer.
    setHover(hitAt(viewport()->mapFromGlobal(QCursor::pos())));
    viewport()->update();
}

AgentList::Hit AgentList::hitAt(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const Look& look = m_context.theme().look();
    const QPointF at(point.x() / look.scale, (point.y() + offset()) / look.scale);
    Hit hit;
    hit.item = m_layout.itemAt(at);
    if (hit.item < 0)
        return {};
    const SidebarItem& item = m_layout.items[hit.item];
    if (item.kind == Kind::row || item.kind == Kind::railRow) {
        hit.agent = item.id;
    } else if (item.kind == Kind::grid) {
        for (auto it = m_layout.tiles.cbegin(); it != m_layout.tiles.cend(); ++it) {
            if (it->contains(at))
                hit.agent = it.key();
        }
        if (hit.agent.isEmpty())
            return {hit.item, {}, false};
    } else if (item.kind == Kind::allHidden) {
        const double line = QFontMetricsF(look.font(12)).height() / look.scale;
        hit.button = at.y() >= item.rect.top() + 10 + line;
    }
    return hit;
}

void AgentList::setHover(const Hit& hit)
{
    if (hit == m_hover)
        return;
    auto touch = [this](const Hit& h) {
        if (h.item < 0 || h.item >= m_layout.items.size())
            return;
        if (!h.agent.isEmpty()) {
            repaintAgent(h.agent);
            return;
        }
        viewport()->update(itemRect(h.item).adjusted(-2, -2, 2, 2));
    };
    touch(m_hover);
    m_hover = hit;
    touch(m_hover);
    bool hand = false;
    if (hit.item >= 0) {
        const SidebarItem& item = m_layout.items[hit.item];
        hand = !hit.agent.isEmpty() || hit.button || (agentListClickable(item) && item.kind != Kind::grid);
    }
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AgentList::activate(const Hit& hit, Qt::KeyboardModifiers modifiers)
{
    if (hit.item < 0 || hit.item >= m_layout.items.size())
        return;
    const SidebarItem item = m_layout.items[hit.item];
    SidebarState& sidebar = m_context.sidebar();
    if (!hit.agent.isEmpty()) {
        sidebar.click(hit.agent, m_context.store(), m_context.window(), modifiers);
        return;
    }
    switch (item.kind) {
    case Kind::header:
        sidebar.toggleFolded(item.id);
        break;
    case Kind::hiddenFoot:
        sidebar.setShowsHidden(true);
        break;
    case Kind::draftRow:
        m_context.newChat().bumpFocus();
        break;
    case Kind::allHidden:
        if (hit.button)
            sidebar.setShowsHidden(true);
        break;
    default:
        break;
    }
}

void AgentList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = hitAt(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    event->accept();
}

void AgentList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = std::exchange(m_pressed, Hit{});
    if (pressed.item >= 0 && hit == pressed)
        activate(hit, event->modifiers());
    event->accept();
}

void AgentList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const bool row = hit.item >= 0 && m_layout.items[hit.item].kind == Kind::row;
    if (!row) {
        // Anything else takes the second click as a click of its own.
        m_pressed = hit;
        event->accept();
        return;
    }
    // The first click of the pair has opened the chat; the second renames,
    // unless a selection key is held.
    m_pressed = {};
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_context.sidebar().setRenamingAgent(hit.agent);
    event->accept();
}

void AgentList::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressed.item >= 0 && !m_field
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(std::exchange(m_pressed, Hit{}));
        return;
    }
    setHover(hitAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool AgentList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHover({});
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString AgentList::toolTipAt(const QPoint& point)
{
    const Hit hit = hitAt(point);
    if (hit.item < 0 || hit.agent.isEmpty() || m_layout.items[hit.item].kind != Kind::row)
        return {};
    const Agent* agent = m_context.store().agent(hit.agent);
    if (!agent)
        return {};
    const QString line = face(hit.agent).line;
    const QRectF row = itemRect(hit.item);
    if (line.isEmpty() || !AgentRow::lineRect(row, *agent, m_context.theme().look()).contains(point))
        return {};
    return line;
}

void AgentList::followRenaming()
{
    const SidebarState& sidebar = m_context.sidebar();
    const Look& look = m_context.theme().look();
    QString id;
    bool section = false;
    QRectF where;
    if (!m_rail && sidebar.renamingAgent() && !m_layout.tiles.contains(*sidebar.renamingAgent())) {
        const auto it = m_layout.agents.constFind(*sidebar.renamingAgent());
        if (const Agent* agent = m_context.store().agent(*sidebar.renamingAgent()); agent && it != m_layout.agents.cend()) {
            id = agent->id;
            const QRectF row(look.pt(it->x()), look.pt(it->y()) - offset(), look.pt(it->width()), look.pt(it->height()));
            where = AgentRow::nameRect(row, *agent, look);
            if (id != m_fieldId || m_fieldSection || !m_field)
                m_fieldInitial = agent->name;
        }
    } else if (!m_rail && sidebar.renamingSection() && !SidebarSections::isUnassigned(*sidebar.renamingSection())) {
        for (qsizetype i = 0; i < m_layout.items.size(); ++i) {
            const SidebarItem& item = m_layout.items[i];
            if (item.kind != Kind::header || item.id != *sidebar.renamingSection())
                continue;
            id = item.id;
            section = true;
            where = SectionBlock::labelRect(itemRect(i), look);
            if (id != m_fieldId || !m_fieldSection || !m_field) {
                for (const SidebarSections::Shown& shown : m_blocks.sections)
                    if (shown.id == id)
                        m_fieldInitial = shown.name;
            }
            break;
        }
    }
    if (id.isEmpty()) {
        closeField();
        return;
    }
    if (!m_field || m_fieldId != id || m_fieldSection != section) {
        closeField();
        m_field = new QLineEdit(viewport());
        m_field->setObjectName(section ? QStringLiteral("sectionNameField") : QStringLiteral("agentNameField"));
        m_field->setFrame(false);
        m_field->setAccessibleName(section ? agentListText("Rename section") : agentListText("Rename agent"));
        m_field->setFont(look.font(section ? 12 : 14, QFont::Medium));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, look.ink());
        m_field->setPalette(palette);
        m_field->setAttribute(Qt::WA_TranslucentBackground);
        m_field->setText(m_fieldInitial);
        m_field->selectAll();
        m_field->installEventFilter(this);
        m_fieldId = id;
        m_fieldSection = section;
        m_fieldDone = false;
        connect(m_field, &QLineEdit::returnPressed, this, [this] { finishField(true); });
        m_field->show();
        m_field->setFocus(Qt::OtherFocusReason);
        viewport()->update();
    }
    const double line = look.pt(section ? 16 : 20);
    m_field->setGeometry(QRectF(where.left(), where.center().y() - line / 2, where.width(), line).toAlignedRect());
}

void AgentList::closeField()
{
    if (!m_field)
        return;
    QLineEdit* field = m_field;
    m_field = nullptr;
    m_fieldId.clear();
    field->removeEventFilter(this);
    field->hide();
    field->deleteLater();
    viewport()->update();
}

void AgentList::finishField(bool commit)
{
    if (!m_field || m_fieldDone)
        return;
    m_fieldDone = true;
    const QString id = m_fieldId;
    const bool section = m_fieldSection;
    const QString text = m_field->text().trimmed();
    SidebarState& sidebar = m_context.sidebar();
    AppStore& store = m_context.store();
    if (commit && !text.isEmpty() && text != m_fieldInitial) {
        if (section)
            sidebar.renameSection(id, text, store);
        else
            runDetached(store.renameAgent(id, text));
    }
    if (section && sidebar.renamingSection() == id)
        sidebar.setRenamingSection(std::nullopt);
    else if (!section && sidebar.renamingAgent() == id)
        sidebar.setRenamingAgent(std::nullopt);
    closeField();
}

bool AgentList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finishField(false);
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            finishField(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- Drags, drops and menus ------------------------------------------------

QPointF AgentList::toList(const QPointF& point) const
{
    const Look& look = m_context.theme().look();
    return {point.x() / look.scale, (point.y() + offset()) / look.scale};
}

QRectF AgentList::toViewport(const QRectF& r) const
{
    const Look& look = m_context.theme().look();
    return {look.pt(r.x()), look.pt(r.y()) - offset(), look.pt(r.width()), look.pt(r.height())};
}

AgentList::Area AgentList::areaAt(const QPointF& at) const
{
    if (m_rail)
        return Area::none;
    const qsizetype item = m_layout.itemAt(at);
    if (item >= 0) {
        const Kind kind = m_layout.items[item].kind;
        if (kind == Kind::grid || kind == Kind::dropZone)
            return Area::pins;
    }
    const QRectF& block = m_layout.listBlock;
    if (at.x() >= block.left() && at.x() < block.right() && at.y() >= block.top() && at.y() < block.bottom())
        return Area::list;
    return Area::none;
}

AgentList::Targets AgentList::targetsAt(const QPointF& at) const
{
    Targets t;
    t.area = areaAt(at);
    const std::optional<SidebarState::Dragged>& dragging = m_context.sidebar().dragging();
    if (t.area == Area::pins) {
        t.pins = PinDrop::hitTarget(dragging, at, m_pinIds, m_places);
    } else if (t.area == Area::list) {
        static const QList<SidebarSection> none;
        const std::optional<QList<SidebarSection>>& stored = m_context.store().sidebarSections();
        t.list = ListDrop::hitTarget(dragging, at, m_blocks.sections, m_places, stored ? *stored : none);
    }
    return t;
}

QRectF AgentList::targetRect(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins) const
{
    if (list) {
        if (list->kind == ListTarget::Kind::list)
            return m_layout.listBlock;
        return m_places.sections.value(list->sectionId);
    }
    if (pins) {
        if (pins->kind == PinTarget::Kind::tile)
            return m_places.tiles.value(pins->agentId);
        for (const SidebarItem& item : m_layout.items) {
            if (item.kind == Kind::grid || item.kind == Kind::dropZone)
                return item.rect;
        }
    }
    return {};
}

void AgentList::setTargets(const std::optional<ListTarget>& list, const std::optional<PinTarget>& pins)
{
    if (list == m_listTarget && pins == m_pinTarget)
        return;
    // Only what lights or darkens is repainted.
    const QRectF before = targetRect(m_listTarget, m_pinTarget);
    m_listTarget = list;
    m_pinTarget = pins;
    const QRectF after = targetRect(m_listTarget, m_pinTarget);
    for (const QRectF& r : {before, after}) {
        if (!r.isEmpty())
            viewport()->update(toViewport(r).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

void AgentList::startDrag(const Hit& hit)
{
    if (hit.item < 0 || hit.item >= m_layout.items.size())
        return;
    const SidebarItem item = m_layout.items[hit.item];
    std::optional<SidebarState::Dragged> dragged;
    QRectF from;
    using DraggedKind = SidebarState::Dragged::Kind;
    if ((item.kind == Kind::row || item.kind == Kind::railRow) && !hit.agent.isEmpty()) {
        dragged = SidebarState::Dragged{DraggedKind::agent, hit.agent};
        from = m_layout.agents.value(hit.agent);
    } else if (item.kind == Kind::grid && !hit.agent.isEmpty()) {
        dragged = SidebarState::Dragged{DraggedKind::pin, hit.agent};
        from = m_layout.tiles.value(hit.agent);
    } else if (item.kind == Kind::header && !SidebarSections::isUnassigned(item.id)) {
        dragged = SidebarState::Dragged{DraggedKind::section, item.id};
        from = item.rect;
    }
    if (!dragged)
        return;
    setHover({});
    const QRect source = toViewport(from).toAlignedRect().intersected(viewport()->rect());
    m_context.sidebar().beginDrag(*dragged);
    auto* drag = new QDrag(this);
    drag->setMimeData(SidebarState::itemData(dragged->id));
    if (!source.isEmpty()) {
        drag->setPixmap(viewport()->grab(source));
        drag->setHotSpot(m_pressPoint - source.topLeft());
    }
    drag->exec(Qt::MoveAction);
    setTargets(std::nullopt, std::nullopt);
}

void AgentList::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the sidebar's own drags, while it knows what is dragged.
    if (m_rail || !event->mimeData()->hasFormat(SidebarState::itemType) || !m_context.sidebar().dragging()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void AgentList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(SidebarState::itemType)) {
        event->ignore();
        return;
    }
    const Targets t = targetsAt(toList(event->position()));
    setTargets(t.list, t.pins);
    if (t.list || t.pins) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AgentList::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargets(std::nullopt, std::nullopt);
    event->accept();
}

void AgentList::dropEvent(QDropEvent* event)
{
    setTargets(std::nullopt, std::nullopt);
    if (!event->mimeData()->hasFormat(SidebarState::itemType)) {
        event->ignore();
        return;
    }
    const QPointF at = toList(event->position());
    const Targets t = targetsAt(at);
    SidebarState& sidebar = m_context.sidebar();
    AppStore& store = m_context.store();
    bool taken = false;
    if (t.area == Area::pins) {
        const std::optional<qsizetype> tile = PinDrop::tileIndex(at, m_pinIds, m_places);
        taken = PinDrop::perform(t.pins, tile ? std::optional<QString>(m_pinIds[*tile]) : std::nullopt, sidebar, store);
    } else if (t.area == Area::list) {
        taken = ListDrop::perform(t.list, sidebar, store);
    }
    if (taken) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

QMenu* AgentList::openMenuAt(const QPoint& point, const QPoint& globalPoint)
{
    const Hit hit = hitAt(point);
    if (hit.item < 0)
        return nullptr;
    const SidebarItem& item = m_layout.items[hit.item];
    QMenu* menu = nullptr;
    if (!hit.agent.isEmpty()) {
        menu = RowMenu::make(hit.agent, m_context, this);
    } else if (item.kind == Kind::header && !SidebarSections::isUnassigned(item.id)) {
        for (const SidebarSections::Shown& section : m_blocks.sections) {
            if (section.id == item.id)
                menu = SectionMenu::make(section.id, section.name, m_context, this);
        }
    }
    if (menu)
        menu->popup(globalPoint);
    return menu;
}

void AgentList::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens the focused part's menu.
    if (event->reason() == QContextMenuEvent::Keyboard && m_focusSpot) {
        if (openSpotMenu(*m_focusSpot))
            event->accept();
        else
            event->ignore();
        return;
    }
    if (openMenuAt(event->pos(), event->globalPos()))
        event->accept();
    else
        event->ignore();
}

void AgentList::scrollToCycle()
{
    const std::optional<SidebarState::Cycle>& cycle = m_context.sidebar().cycle();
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
    if (m_context.theme().reduceMotion() || !isVisible()) {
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
