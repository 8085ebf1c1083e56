#include "app/sidebar/SidebarBlocks.h"

#include "app/sidebar/PinGridLayout.h"

#include <algorithm>

namespace pelmar {

SidebarBlocks SidebarBlocks::of(const QList<Agent>& agents, const QStringList& pinnedIds,
                                const std::optional<QList<SidebarSection>>& sections, const QSet<QString>& folded,
                                bool hasReachedBox)
{
    SidebarBlocks b;
    // The roster itself when nothing is hidden or pinned (the usual case):
    // the lists share it rather than copy every agent.
    const bool anyHidden = std::any_of(agents.cbegin(), agents.cend(), [](const Agent& a) { return a.isHidden; });
    QList<Agent> listed;
    if (anyHidden) {
        listed.reserve(agents.size());
        for (const Agent& agent : agents)
            if (!agent.isHidden)
                listed.append(agent);
    } else {
        listed = agents;
    }
    b.hiddenCount = int(agents.size() - listed.size());
    const QSet<QString> pinned(pinnedIds.cbegin(), pinnedIds.cend());
    if (!pinned.isEmpty()) {
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < listed.size(); ++i)
            at.insert(listed.at(i).id, i);
        for (const QString& id : pinnedIds) {
            const auto found = at.constFind(id);
            if (found != at.cend())
                b.pins.append(listed.at(*found));
        }
    }
    if (b.pins.isEmpty()) {
        b.rest = listed;
    } else {
        b.rest.reserve(listed.size() - b.pins.size());
        for (const Agent& agent : std::as_const(listed)) {
            if (!pinned.contains(agent.id))
                b.rest.append(agent);
        }
    }
    const QList<SidebarSection> stored = sections.value_or(QList<SidebarSection>{});
    b.hasSections = !stored.isEmpty();
    b.sections = SidebarSections::shown(listed, pinnedIds, stored, folded);
    // The same order `visibleOrder` gives, from what is derived already.
    b.order.reserve(listed.size());
    for (const Agent& agent : b.pins)
        b.order.append(agent.id);
    if (b.hasSections) {
        for (const SidebarSections::Shown& section : b.sections) {
            if (section.isCollapsed)
                continue;
            for (const Agent& agent : section.agents)
                b.order.append(agent.id);
        }
    } else {
        for (const Agent& agent : b.rest)
            b.order.append(agent.id);
    }
    if (hasReachedBox && agents.isEmpty())
        b.empty = Empty::noAgents;
    else if (b.rest.isEmpty() && b.pins.isEmpty() && b.hiddenCount >= 1)
        b.empty = Empty::allHidden;
    return b;
}

namespace {

struct SidebarBlocksStack {
    SidebarListLayout& out;
    double y = 0;
    bool first = true;
    double gap = 0;

    void add(SidebarItem::Kind kind, const QString& id, double x, double w, double h)
    {
        if (!first)
            y += gap;
        first = false;
        out.items.append(SidebarItem{kind, id, QRectF(x, y, w, h)});
        y += h;
    }
};

} // namespace

SidebarListLayout SidebarListLayout::of(const SidebarBlocks& blocks, const Inputs& in)
{
    using Kind = SidebarItem::Kind;
    SidebarListLayout out;
    // Sized for every row at once: grown row by row, the tables were
    // rehashed over and over on a long roster.
    out.items.reserve(blocks.order.size() + 2 * blocks.sections.size() + 8);
    out.agents.reserve(blocks.order.size());
    const double x0 = sideInset;
    const double w = std::max(0.0, in.width - 2 * sideInset);
    double y = topInset;

    if (in.rail) {
        const double rx = x0 + (w - railRow) / 2;
        auto railRows = [&](const auto& agents) {
            for (qsizetype i = 0; i < agents.size(); ++i) {
                if (i > 0)
                    y += rowGap;
                const QRectF rect(rx, y, railRow, railRow);
                out.items.append(SidebarItem{Kind::railRow, agents[i].id, rect});
                out.agents.insert(agents[i].id, rect);
                y += railRow;
            }
        };
        if (in.draftRow) {
            out.items.append(SidebarItem{Kind::draftRow, {}, QRectF(rx, y, railRow, railRow)});
            y += railRow + rowGap;
        }
        if (!blocks.pins.isEmpty()) {
            railRows(blocks.pins);
            y += 6;
            out.items.append(SidebarItem{Kind::hairline, {}, QRectF(x0 + (w - 54) / 2, y, 54, 0.5)});
            y += 0.5 + 16;
        }
        if (blocks.hasSections) {
            bool firstGroup = true;
            for (const SidebarSections::Shown& section : blocks.sections) {
                if (section.isCollapsed || section.agents.isEmpty())
                    continue;
                if (!firstGroup) {
                    y += sectionGap + 2;
                    out.items.append(SidebarItem{Kind::hairline, section.id, QRectF(x0 + (w - 54) / 2, y, 54, 0.5)});
                    y += 0.5 + 2 + rowGap;
                }
                firstGroup = false;
                railRows(section.agents);
            }
        } else {
            railRows(blocks.rest);
        }
        out.height = y + bottomInset;
        return out;
    }

    const bool showGrid = !blocks.pins.isEmpty() || in.draggingAgent;
    if (showGrid) {
        y += 8;
        if (blocks.pins.isEmpty()) {
            out.items.append(SidebarItem{Kind::dropZone, {}, QRectF(x0, y, w, dropZoneHeight)});
            y += dropZoneHeight;
        } else {
            QList<QSizeF> sizes;
            sizes.reserve(blocks.pins.size());
            for (const Agent& agent : blocks.pins)
                sizes.append(in.tileSize ? in.tileSize(agent) : QSizeF(PinGridLayout::minTileWidth, 100));
            const double inner = std::max(0.0, w - 2 * gridInset);
            const double h = PinGridLayout::sizeThatFits(sizes, inner).height() + 2 * gridInset;
            const QList<QRectF> tiles =
                PinGridLayout::place(sizes, QRectF(x0 + gridInset, y + gridInset, inner, h - 2 * gridInset));
            for (qsizetype i = 0; i < tiles.size(); ++i) {
                out.tiles.insert(blocks.pins[i].id, tiles[i]);
                out.agents.insert(blocks.pins[i].id, tiles[i]);
            }
            out.items.append(SidebarItem{Kind::grid, {}, QRectF(x0, y, w, h)});
            y += h;
        }
        y += 12;
    }
    if (in.draftRow) {
        out.items.append(SidebarItem{Kind::draftRow, {}, QRectF(x0, y, w, rowHeight)});
        y += rowHeight + rowGap;
    }

    // The list block: sections or rows, the hidden footer, the empty text.
    SidebarBlocksStack stack{out, y, true, rowGap};
    const double blockTop = y;
    if (blocks.hasSections) {
        for (qsizetype s = 0; s < blocks.sections.size(); ++s) {
            const SidebarSections::Shown& section = blocks.sections[s];
            if (!stack.first)
                stack.y += s == 0 ? rowGap : sectionGap;
            stack.first = false;
            const double top = stack.y;
            out.items.append(SidebarItem{Kind::header, section.id, QRectF(x0, stack.y, w, headerHeight)});
            stack.y += headerHeight;
            if (!section.isCollapsed) {
                stack.y += 4;
                if (section.agents.isEmpty()) {
                    out.items.append(SidebarItem{Kind::emptyHint, section.id, QRectF(x0, stack.y, w, hintHeight)});
                    stack.y += hintHeight;
                }
                for (qsizetype i = 0; i < section.agents.size(); ++i) {
                    if (i > 0)
                        stack.y += rowGap;
                    const QRectF rect(x0, stack.y, w, rowHeight);
                    out.items.append(SidebarItem{Kind::row, section.agents[i].id, rect});
                    out.agents.insert(section.agents[i].id, rect);
                    stack.y += rowHeight;
                }
            }
            out.sections.insert(section.id, QRectF(x0, top, w, stack.y - top));
        }
    } else {
        for (const Agent& agent : blocks.rest) {
            stack.add(Kind::row, agent.id, x0, w, rowHeight);
            out.agents.insert(agent.id, out.items.constLast().rect);
        }
    }
    if (blocks.hiddenCount >= 1) {
        if (!stack.first)
            stack.y += rowGap;
        stack.first = false;
        stack.y += 6;
        out.items.append(SidebarItem{Kind::hiddenFoot, {}, QRectF(x0, stack.y, w, headerHeight)});
        stack.y += headerHeight;
    }
    if (blocks.empty == SidebarBlocks::Empty::noAgents)
        stack.add(Kind::noAgents, {}, x0, w, emptyHeight);
    else if (blocks.empty == SidebarBlocks::Empty::allHidden)
        stack.add(Kind::allHidden, {}, x0, w, allHiddenHeight);
    if (stack.y > blockTop)
        out.listBlock = QRectF(x0, blockTop, w, stack.y - blockTop);
    out.height = stack.y + bottomInset;
    return out;
}

qsizetype SidebarListLayout::firstBelow(double y) const
{
    const auto it = std::partition_point(items.cbegin(), items.cend(),
                                         [y](const SidebarItem& item) { return item.rect.bottom() <= y; });
    return qsizetype(it - items.cbegin());
}

qsizetype SidebarListLayout::itemAt(const QPointF& point) const
{
    for (qsizetype i = firstBelow(point.y()); i < items.size(); ++i) {
        const QRectF& rect = items[i].rect;
        if (rect.top() > point.y())
            break;
        if (rect.contains(point))
            return i;
    }
    return -1;
}

} // namespace pelmar
