#pragma once

#include "core/agents/Agent.h"
#include "core/sidebar/SidebarShown.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// What the agent list shows, derived once per change of the roster, the
// pins, the sections or the folded set.
struct SidebarBlocks {
    // The text under an empty list, when one applies.
    enum class Empty { none, noAgents, allHidden };

    // The pinned ids that name a listed (not hidden) agent, in pin order.
    SidebarSections::ShownAgents pins;
    // The listed agents that are not pinned, in roster order.
    SidebarSections::ShownAgents rest;
    // The user's sections filled (empty without stored sections).
    QList<SidebarSections::Shown> sections;
    bool hasSections = false;
    // The agents in the order the full list shows them: the pins, then the
    // agents of every unfolded section (or the rest without sections).
    SidebarSections::ShownAgents order;
    int hiddenCount = 0;
    Empty empty = Empty::none;

    // `hasReachedBox`: the roster has been read at least once. The blocks
    // view `agents` rather than copy them. `previous`, the blocks this
    // derivation replaces, lends its look-up of the sections when they are
    // the same list.
    static SidebarBlocks of(const QList<Agent>& agents, const QStringList& pinnedIds,
                            const std::optional<QList<SidebarSection>>& sections, const QSet<QString>& folded,
                            bool hasReachedBox, const SidebarBlocks* previous = nullptr);

    // Where a listed agent stands in `order`, or −1 while its section is
    // folded; none for an agent that is hidden or not in the roster. The
    // look-up is made on the first ask, not on every derivation.
    std::optional<qsizetype> shownAt(QStringView id) const;
    bool isListed(QStringView id) const { return shownAt(id).has_value(); }

private:
    std::shared_ptr<const SidebarSections::SectionIndex> m_sectionIndex;
    // Keys view the ids of the roster the blocks hold.
    mutable std::optional<QHash<QStringView, qsizetype>> m_at;
};

// One laid-out piece of the painted list, in points from the list's top.
struct SidebarItem {
    enum class Kind {
        // The pin tiles (`tiles` holds their frames), or the empty drop zone.
        grid,
        dropZone,
        draftRow,
        row,
        railRow,
        header,
        emptyHint,
        hiddenFoot,
        noAgents,
        allHidden,
        hairline,
    };
    Kind kind = Kind::row;
    // The agent of a row, the section of a header or hint.
    QString id;
    QRectF rect;
    bool operator==(const SidebarItem&) const = default;
};

// The list laid out for a width: items top to bottom, the frames the drop
// targets read, and the height of it all.
struct SidebarListLayout {
    // The sizes of the list's parts, in points.
    static constexpr double rowHeight = 62;
    static constexpr double railRow = 54;
    static constexpr double rowGap = 4;
    static constexpr double sectionGap = 10;
    static constexpr double headerHeight = 30;
    static constexpr double hintHeight = 28;
    static constexpr double dropZoneHeight = 104;
    static constexpr double emptyHeight = 35;
    static constexpr double allHiddenHeight = 54;
    static constexpr double sideInset = 12;
    static constexpr double topInset = 4;
    static constexpr double bottomInset = 24;
    static constexpr double gridInset = 6;

    struct Inputs {
        bool rail = false;
        double width = 0;
        // The new-chat draft row shows.
        bool draftRow = false;
        // An agent is being dragged: the grid shows even without pins.
        bool draggingAgent = false;
        // The ideal size of each pin tile, in pin order.
        std::function<QSizeF(const Agent&)> tileSize;
    };

    QList<SidebarItem> items;
    // Pin tiles by agent id, and section blocks by section id.
    QHash<QString, QRectF> tiles;
    QHash<QString, QRectF> sections;
    // The row or tile of each agent of the blocks' `order`, by its position
    // there.
    QList<QRectF> agentFrames;
    // The list's drop area: the sections or rows, the hidden footer and the
    // empty text (full form; empty when it holds nothing).
    QRectF listBlock;
    double height = 0;

    static SidebarListLayout of(const SidebarBlocks& blocks, const Inputs& in);
    // The same laid out over what this layout held: the item list keeps its
    // storage, and an item showing the same id as before keeps its string.
    void layOut(const SidebarBlocks& blocks, const Inputs& in);
    // The first item whose bottom is below `y` (items are in top order).
    qsizetype firstBelow(double y) const;
    // The item under a point, or −1.
    qsizetype itemAt(const QPointF& point) const;
    // Where the agent's row or tile is, when it shows (`blocks` being the
    // ones laid out).
    std::optional<QRectF> agentFrame(const SidebarBlocks& blocks, QStringView id) const;
};

} // namespace pelmar
