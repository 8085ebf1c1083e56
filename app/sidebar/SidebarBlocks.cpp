#include "app/sidebar/SidebarBlocks.h"

#include "app/sidebar/private/PinGridLayout.h"

#include <algorithm>

namespace pelmar {

SidebarBlocks SidebarBlocks::of(const QList<Agent>& agents, const QStringList& pinnedIds,
                                const std::optional<QList<SidebarSection>>& sections, const QSet<QString>& folded,
                                bool hasReachedBox, const SidebarBlocks* previous)
{
    using SidebarSections::ShownAgents;
    SidebarBlocks b;
    // Each pinned id's listed agent (the last one, should ids repeat),
    // found in the same walk of the roster that gathers the rest. Keys view
    // the pins' own ids, which outlive the call.
    QHash<QStringView, qsizetype> pinAt;
    pinAt.reserve(pinnedIds.size());
    for (const QString& id : pinnedIds)
        pinAt.insert(id, -1);
    // The places of the pins then of the rest, in one list both views
    // share: no agent is copied.
    QList<qsizetype> places(pinnedIds.size() + agents.size());
    qsizetype* const rest = places.data() + pinnedIds.size();
    qsizetype restCount = 0;
    qsizetype hidden = 0;
    for (qsizetype i = 0; i < agents.size(); ++i) {
        const Agent& agent = agents[i];
        if (agent.isHidden) {
            ++hidden;
            continue;
        }
        if (!pinAt.isEmpty()) {
            if (const auto pin = pinAt.find(agent.id); pin != pinAt.end()) {
                *pin = i;
                continue;
            }
        }
        rest[restCount++] = i;
    }
    qsizetype pinCount = 0;
    for (const QString& id : pinnedIds)
        if (const qsizetype at = pinAt.value(id, -1); at >= 0)
            places[pinCount++] = at;
    // The rest moves up to close the room left by missing or hidden pins.
    if (pinCount < pinnedIds.size())
        std::copy(rest, rest + restCount, places.begin() + pinCount);
    places.resize(pinCount + restCount);
    b.hiddenCount = int(hidden);
    b.pins = ShownAgents(agents, places, 0, pinCount);
    b.rest = ShownAgents(agents, places, pinCount, restCount);
    const QList<SidebarSection> stored = sections.value_or(QList<SidebarSection>{});
    b.hasSections = !stored.isEmpty();
    if (b.hasSections) {
        if (previous && previous->m_sectionIndex && previous->m_sectionIndex->isOf(stored))
            b.m_sectionIndex = previous->m_sectionIndex;
        else
            b.m_sectionIndex = std::make_shared<const SidebarSections::SectionIndex>(stored);
        b.sections = SidebarSections::shownAt(
            agents, std::span<const qsizetype>(places.constData() + pinCount, size_t(restCount)), *b.m_sectionIndex,
            folded);
    }
    // The same order `visibleOrder` gives, from what is derived already: the
    // pins then the rest are the start of the places already.
    if (b.hasSections) {
        QList<qsizetype> order;
        order.reserve(pinCount + restCount);
        for (qsizetype k = 0; k < pinCount; ++k)
            order.append(places.at(k));
        for (const SidebarSections::Shown& section : std::as_const(b.sections)) {
            if (section.isCollapsed)
                continue;
            for (qsizetype i = 0; i < section.agents.size(); ++i)
                order.append(section.agents.place(i));
        }
        const qsizetype shown = order.size();
        b.order = ShownAgents(agents, std::move(order), 0, shown);
    } else {
        b.order = ShownAgents(agents, places, 0, pinCount + restCount);
    }
    if (hasReachedBox && agents.isEmpty())
        b.empty = Empty::noAgents;
    else if (b.rest.isEmpty() && b.pins.isEmpty() && b.hiddenCount >= 1)
        b.empty = Empty::allHidden;
    return b;
}

std::optional<qsizetype> SidebarBlocks::shownAt(QStringView id) const
{
    if (!m_at) {
        QHash<QStringView, qsizetype> at;
        at.reserve(pins.size() + rest.size());
        for (const auto* listed : {&pins, &rest})
            for (const Agent& agent : *listed)
                at.insert(agent.id, -1);
        // A repeated id stands where it last shows, as its frame does.
        for (qsizetype i = 0; i < order.size(); ++i)
            at.insert(order[i].id, i);
        m_at = std::move(at);
    }
    const auto found = m_at->constFind(id);
    if (found == m_at->cend())
        return std::nullopt;
    return *found;
}

namespace {

// Writes a layout's items over the ones it held, top to bottom: the list
// keeps its storage, and an item whose id is the very string it held keeps
// it, so laying out an unchanged roster again allocates nothing and touches
// no string's count.
struct SidebarItemWriter {
    QList<SidebarItem>& items;
    qsizetype count = 0;

    void put(SidebarItem::Kind kind, const QString& id, const QRectF& rect)
    {
        if (count < items.size()) {
            SidebarItem& item = items[count];
            item.kind = kind;
            item.rect = rect;
            if (item.id.constData() != id.constData() || item.id.size() != id.size())
                item.id = id;
        } else {
            items.append(SidebarItem{kind, id, rect});
        }
        ++count;
    }
    const SidebarItem& last() const { return items.at(count - 1); }
    // Drops what the last layout held beyond this one's items.
    void finish() { items.resize(count); }
};

struct SidebarBlocksStack {
    SidebarItemWriter& out;
    double y = 0;
    bool first = true;
    double gap = 0;

    void add(SidebarItem::Kind kind, const QString& id, double x, double w, double h)
    {
        if (!first)
            y += gap;
        first = false;
        out.put(kind, id, QRectF(x, y, w, h));
        y += h;
    }
};

} // namespace

SidebarListLayout SidebarListLayout::of(const SidebarBlocks& blocks, const Inputs& in)
{
    SidebarListLayout out;
    out.layOut(blocks, in);
    return out;
}

void SidebarListLayout::layOut(const SidebarBlocks& blocks, const Inputs& in)
{
    using Kind = SidebarItem::Kind;
    // Sized for every row at once: grown row by row, the lists were moved
    // over and over on a long roster.
    items.reserve(blocks.order.size() + 2 * blocks.sections.size() + 8);
    SidebarItemWriter out{items};
    tiles.clear();
    sections.clear();
    sections.reserve(blocks.sections.size());
    agentFrames.clear();
    agentFrames.reserve(blocks.order.size());
    listBlock = {};
    height = 0;
    const double x0 = sideInset;
    const double w = std::max(0.0, in.width - 2 * sideInset);
    double y = topInset;

    if (in.rail) {
        const double rx = x0 + (w - railRow) / 2;
        auto railRows = [&](const SidebarSections::ShownAgents& agents) {
            for (qsizetype i = 0; i < agents.size(); ++i) {
                if (i > 0)
                    y += rowGap;
                const QRectF rect(rx, y, railRow, railRow);
                out.put(Kind::railRow, agents[i].id, rect);
                agentFrames.append(rect);
                y += railRow;
            }
        };
        if (in.draftRow) {
            out.put(Kind::draftRow, {}, QRectF(rx, y, railRow, railRow));
            y += railRow + rowGap;
        }
        if (!blocks.pins.isEmpty()) {
            railRows(blocks.pins);
            y += 6;
            out.put(Kind::hairline, {}, QRectF(x0 + (w - 54) / 2, y, 54, 0.5));
            y += 0.5 + 16;
        }
        if (blocks.hasSections) {
            bool firstGroup = true;
            for (const SidebarSections::Shown& section : blocks.sections) {
                if (section.isCollapsed || section.agents.isEmpty())
                    continue;
                if (!firstGroup) {
                    y += sectionGap + 2;
                    out.put(Kind::hairline, section.id, QRectF(x0 + (w - 54) / 2, y, 54, 0.5));
                    y += 0.5 + 2 + rowGap;
                }
                firstGroup = false;
                railRows(section.agents);
            }
        } else {
            railRows(blocks.rest);
        }
        out.finish();
        height = y + bottomInset;
        return;
    }

    const bool showGrid = !blocks.pins.isEmpty() || in.draggingAgent;
    if (showGrid) {
        y += 8;
        if (blocks.pins.isEmpty()) {
            out.put(Kind::dropZone, {}, QRectF(x0, y, w, dropZoneHeight));
            y += dropZoneHeight;
        } else {
            QList<QSizeF> sizes;
            sizes.reserve(blocks.pins.size());
            for (const Agent& agent : blocks.pins)
                sizes.append(in.tileSize ? in.tileSize(agent) : QSizeF(PinGridLayout::minTileWidth, 100));
            const double inner = std::max(0.0, w - 2 * gridInset);
            const double h = PinGridLayout::sizeThatFits(sizes, inner).height() + 2 * gridInset;
            const QList<QRectF> placed =
                PinGridLayout::place(sizes, QRectF(x0 + gridInset, y + gridInset, inner, h - 2 * gridInset));
            for (qsizetype i = 0; i < placed.size(); ++i) {
                tiles.insert(blocks.pins[i].id, placed[i]);
                agentFrames.append(placed[i]);
            }
            out.put(Kind::grid, {}, QRectF(x0, y, w, h));
            y += h;
        }
        y += 12;
    }
    if (in.draftRow) {
        out.put(Kind::draftRow, {}, QRectF(x0, y, w, rowHeight));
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
            out.put(Kind::header, section.id, QRectF(x0, stack.y, w, headerHeight));
            stack.y += headerHeight;
            if (!section.isCollapsed) {
                stack.y += 4;
                if (section.agents.isEmpty()) {
                    out.put(Kind::emptyHint, section.id, QRectF(x0, stack.y, w, hintHeight));
                    stack.y += hintHeight;
                }
                for (qsizetype i = 0; i < section.agents.size(); ++i) {
                    if (i > 0)
                        stack.y += rowGap;
                    const QRectF rect(x0, stack.y, w, rowHeight);
                    out.put(Kind::row, section.agents[i].id, rect);
                    agentFrames.append(rect);
                    stack.y += rowHeight;
                }
            }
            sections.insert(section.id, QRectF(x0, top, w, stack.y - top));
        }
    } else {
        for (const Agent& agent : blocks.rest) {
            stack.add(Kind::row, agent.id, x0, w, rowHeight);
            agentFrames.append(out.last().rect);
        }
    }
    if (blocks.hiddenCount >= 1) {
        if (!stack.first)
            stack.y += rowGap;
        stack.first = false;
        stack.y += 6;
        out.put(Kind::hiddenFoot, {}, QRectF(x0, stack.y, w, headerHeight));
        stack.y += headerHeight;
    }
    if (blocks.empty == SidebarBlocks::Empty::noAgents)
        stack.add(Kind::noAgents, {}, x0, w, emptyHeight);
    else if (blocks.empty == SidebarBlocks::Empty::allHidden)
        stack.add(Kind::allHidden, {}, x0, w, allHiddenHeight);
    out.finish();
    if (stack.y > blockTop)
        listBlock = QRectF(x0, blockTop, w, stack.y - blockTop);
    height = stack.y + bottomInset;
}

std::optional<QRectF> SidebarListLayout::agentFrame(const SidebarBlocks& blocks, QStringView id) const
{
    const std::optional<qsizetype> at = blocks.shownAt(id);
    if (!at || *at < 0 || *at >= agentFrames.size())
        return std::nullopt;
    return agentFrames.at(*at);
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
