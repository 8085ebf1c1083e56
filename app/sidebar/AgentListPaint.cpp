// The agent list painted: what meets the dirty part of the viewport, the
// drop highlights under it, the focus ring and the fade at its foot.

#include "app/sidebar/AgentList.h"

#include "app/newchat/NewChatDraftRow.h"
#include "app/sidebar/private/AgentListText.h"
#include "app/sidebar/private/PinGrid.h"
#include "app/sidebar/private/SectionBlock.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AgentRoster.h"
#include "core/store/NewChatNames.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;

} // namespace

void AgentList::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    PaintedList::paintEvent(event);
}

// Runs before the rows: it stores the dirty part and the fading range that paintRow reads, so a
// row painted ahead of it would use the values of an earlier paint.
void AgentList::paintUnder(QPainter& painter, const QRect& dirty)
{
    const Look& look = m_models.theme.look();
    m_paintDirty = dirty;
    m_paintFade = foldedItems();
    // The drop highlights lie under the rows.
    if (m_listTarget && m_listTarget->kind != ListTarget::Kind::line) {
        const QRectF lit = toViewport(targetRect(m_listTarget, std::nullopt));
        const double radius = look.pt(m_listTarget->kind == ListTarget::Kind::list ? 12 : 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(lit, radius, radius);
    }
}

// Paints one item of the layout by its kind. Positions come from the layout, while names and flags
// are read from the models at each paint, so an agent or section that has gone from them is
// skipped, not drawn from old data.
void AgentList::paintRow(QPainter& painter, qsizetype i, const QRectF&)
{
    if (i >= m_layout.items.size())
        return;
    const Look& look = m_models.theme.look();
    const AgentRoster& roster = m_models.roster;
    const WindowState& window = m_models.window;
    const SidebarState& sidebar = m_models.sidebar;
    const NewChatState& newChat = m_models.newChat;
    // The selected agent's row is marked open only while its chat is what the window shows. The
    // org chart takes the mark away, and so does a new chat, unless draftAgentId() gives an agent
    // for it.
    const bool chatShown = !window.orgChart() && (!newChat.isOpen() || newChat.draftAgentId(window));
    auto flagsOf = [&](const QString& id, bool hovering) {
        AgentRow::Flags flags;
        flags.open = chatShown && window.selected() == id;
        flags.picked = sidebar.selection().ids.contains(id);
        flags.hovering = hovering;
        flags.cycled = sidebar.cycle() && sidebar.cycle()->next == id;
        return flags;
    };
    const bool gridLit = m_pinTarget && m_pinTarget->kind == PinTarget::Kind::grid;
    const SidebarItem& item = m_layout.items[i];
    const QRectF rect = toViewport(item.rect);
    // An item whose span meets the part painted only by the gap below it
    // has nothing to paint there.
    if (rect.bottom() <= m_paintDirty.top() || rect.top() > m_paintDirty.bottom() + 1)
        return;
    const bool hovering = m_hover.item == i;
    // The range takes in its first index and leaves out its second: (3, 6) fades items 3, 4 and 5.
    // Opacity is set to 1 for the others, so that no item depends on what the one before left in
    // the painter.
    painter.setOpacity(i >= m_paintFade.first && i < m_paintFade.second ? m_foldShown : 1);
    switch (item.kind) {
    case Kind::row:
    case Kind::railRow: {
        const Agent* agent = roster.agent(item.id);
        // The layout can name an agent the roster does not return; its place then stays blank.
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
                        roster.agents(), look);
        break;
    }
    case Kind::grid:
        // The whole grid lights up when the drop would land in the grid; a drop aimed at one pin
        // lights that tile alone, further down.
        if (gridLit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SidebarPalette::highlight(look));
            painter.drawRoundedRect(rect, look.pt(12), look.pt(12));
        }
        for (const Agent& pin : m_blocks.pins) {
            const QRectF tile = toViewport(m_layout.tiles.value(pin.id));
            if (!tile.intersects(m_paintDirty))
                continue;
            const Agent* agent = roster.agent(pin.id);
            if (!agent)
                continue;
            // Tiles share the grid's item index, so hovering is true for all of them at once.
            // Comparing the agent narrows it to the tile under the pointer.
            const AgentRow::Flags flags = flagsOf(pin.id, hovering && m_hover.agent == pin.id);
            const bool lit = m_pinTarget && m_pinTarget->kind == PinTarget::Kind::tile
                && m_pinTarget->agentId == pin.id;
            PinGrid::paintTile(painter, tile, *agent, {flags.open, flags.picked, flags.hovering, lit, flags.cycled},
                               roster.agents(), look);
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
        // The count appears only on a folded section: one with three agents shows 3 when folded
        // and no number when open.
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
        // Drawn as a folded header, so it looks like a section that a click would open. Its count
        // comes from the blocks, since the hidden agents have no section here.
        SectionBlock::paintHeader(painter, rect, agentListText("Hidden Agents"), m_blocks.hiddenCount, true,
                                  hovering, look);
        break;
    case Kind::noAgents:
    case Kind::allHidden: {
        // The offsets here are tied to hitAt(), which works out the button's place from the same
        // inset of 10 and the same font. Change one and the other must follow, or clicks miss the
        // text.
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
            // Hovering the item is not enough for the accent colour: the pointer must be on the
            // second line, which is what the button flag tells.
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

// Draws what must lie over the rows, from the bottom up: the focus ring, the drop line, then the
// fade. The fade comes last, so a ring at the foot of the list fades with its row.
void AgentList::paintOver(QPainter& painter, const QRect& dirty)
{
    const Look& look = m_models.theme.look();
    paintFocusSpot(painter);

    // A section dragged over another: the line at the edge it would take.
    if (m_listTarget && m_listTarget->kind == ListTarget::Kind::line) {
        const QRectF block = toViewport(m_places.sections.value(m_listTarget->sectionId));
        const double line = look.pt(1);
        // At the bottom edge the line is moved up by its own thickness to stay within the block:
        // for a block from 40 to 90 and a line of 1, y is 89, and at the top edge it is 40.
        const double y = m_listTarget->edge == ListTarget::Edge::bottom ? block.bottom() - line : block.top();
        painter.fillRect(QRectF(block.left(), y, block.width(), line), look.ink(0.3));
    }

    // The last 24 points of the full list fade into the column.
    if (!m_rail) {
        const double fade = look.pt(24);
        // The strip is fixed to the viewport, not to the content, so it stays at the foot while
        // the list scrolls. In a viewport 600 high with a fade of 24 it covers 576 to 600.
        const QRectF strip(0, viewport()->height() - fade, viewport()->width(), fade);
        if (strip.intersects(dirty)) {
            QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
            QColor ground = SidebarPalette::ground(look);
            // Both ends of the gradient share one colour and differ only in alpha, so the fade
            // brings in no tint of its own.
            QColor clear = ground;
            clear.setAlpha(0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, ground);
            painter.fillRect(strip, gradient);
        }
    }
}

} // namespace pelmar
