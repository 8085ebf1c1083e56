// What the agent list tells assistive technology: every part of the list,
// on screen or not (a reader counts the list's items and tells where in it
// the keyboard is; those off screen say so), each known by its kind and id.

#include "app/sidebar/AgentList.h"

#include "app/newchat/NewChatDraftRow.h"
#include "app/sidebar/private/SectionBlock.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "core/search/NewChat.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AgentRoster.h"

#include <QCoreApplication>

namespace pelmar {

namespace {

using Kind = SidebarItem::Kind;
using Spot = AgentList::Spot;

// The context must be the one the translations are filed under; where none is found, Qt returns
// the source text.
QString agentListReadingText(const char* text)
{
    return QCoreApplication::translate("AgentList", text);
}

// A grid spot without an id is the grid itself, not an agent, so it is left to the switch in each
// caller.
bool agentListReadsAgent(const Spot& spot)
{
    return spot.kind == Kind::row || spot.kind == Kind::railRow || (spot.kind == Kind::grid && !spot.id.isEmpty());
}

// The row id of each kind of part: its kind's name, and for a row, a rail
// row, a header or a hint the id it shows. The grid is one row; its tiles
// are its parts.
struct AgentListReadingKind {
    Kind kind;
    const char* name;
    bool withId;
};

// keyOf and spotOf both read this table, so names must be unique and free of colons. Hairlines
// have no entry and so get an empty key.
constexpr AgentListReadingKind agentListReadingKinds[] = {
    {Kind::grid, "grid", false},         {Kind::dropZone, "dropZone", false},   {Kind::draftRow, "draft", false},
    {Kind::row, "row", true},            {Kind::railRow, "rail", true},         {Kind::header, "header", true},
    {Kind::emptyHint, "hint", true},     {Kind::hiddenFoot, "hidden", false},   {Kind::noAgents, "noAgents", false},
    {Kind::allHidden, "allHidden", false},
};

} // namespace

// Writes a spot as the key a reader holds on to: {row, a1} becomes the row "row:a1" with no part,
// and the tile {grid, a1} becomes the row "grid" with the part "a1".
AccessibleRows::Key AgentList::keyOf(const Spot& spot)
{
    for (const AgentListReadingKind& kind : agentListReadingKinds) {
        if (kind.kind != spot.kind)
            continue;
        const QString name = QLatin1String(kind.name);
        if (spot.kind == Kind::grid)
            return {name, spot.id};
        return {kind.withId ? name + u':' + spot.id : name, {}};
    }
    return {};
}

// The inverse of keyOf. Keys that keyOf could not have made are refused: "row" without an id,
// "draft:1" with one, or a part on any row but the grid.
std::optional<AgentList::Spot> AgentList::spotOf(const Key& key)
{
    // The split is at the first colon, so an id may hold colons itself: "row:x:y" gives the id
    // "x:y".
    const qsizetype colon = key.row.indexOf(u':');
    const QStringView name = colon < 0 ? QStringView(key.row) : QStringView(key.row).left(colon);
    for (const AgentListReadingKind& kind : agentListReadingKinds) {
        if (name != QLatin1String(kind.name) || kind.withId != (colon >= 0))
            continue;
        if (kind.kind == Kind::grid)
            return Spot{Kind::grid, key.part};
        if (!key.part.isEmpty())
            return std::nullopt;
        return Spot{kind.kind, colon < 0 ? QString() : key.row.mid(colon + 1)};
    }
    return std::nullopt;
}

// Lists the rows a reader counts. Unlike focusStops it includes hints, notes and the drop zone,
// and takes the grid as one entry. The list is rebuilt only when the count of layout passes has
// moved on, and the reference returned shows the new content after that.
const QList<Spot>& AgentList::readParts() const
{
    if (m_readPartsFor == m_layoutPasses)
        return m_readParts;
    m_readPartsFor = m_layoutPasses;
    m_readParts.clear();
    for (const SidebarItem& item : m_layout.items) {
        switch (item.kind) {
        case Kind::hairline:
            break;
        case Kind::grid:
            m_readParts.append({Kind::grid, {}});
            break;
        case Kind::row:
        case Kind::railRow:
        case Kind::header:
        case Kind::emptyHint:
            m_readParts.append({item.kind, item.id});
            break;
        default:
            m_readParts.append({item.kind, {}});
            break;
        }
    }
    return m_readParts;
}

// Keeps the order of the pins and leaves out those without a tile, so the number of parts and
// their indexes agree with what is laid out.
QList<Spot> AgentList::tiles() const
{
    QList<Spot> tiles;
    for (const Agent& pin : m_blocks.pins) {
        if (m_layout.tiles.contains(pin.id))
            tiles.append({Kind::grid, pin.id});
    }
    return tiles;
}

void AgentList::tellFocus()
{
    if (m_focusSpot)
        AccessibleList::tellFocus(this, keyOf(*m_focusSpot));
}

// A laid-out tile is preferred to the agent's row. When the agent has neither, as in a folded
// section, nothing is told.
void AgentList::tellSelection(const QString& agentId)
{
    Spot spot{m_rail ? Kind::railRow : Kind::row, agentId};
    if (m_layout.tiles.contains(agentId))
        spot = {Kind::grid, agentId};
    if (spotRect(spot))
        AccessibleList::tellSelection(this, keyOf(spot));
}

// Gives a name only when the widget has no accessible name of its own.
QString AgentList::listName() const
{
    return accessibleName().isEmpty() ? agentListReadingText("Agents") : QString();
}

// Only the grid has parts. With three tiles it answers 3, and a header or a row answers 0.
qsizetype AgentList::partCount(const QString& row) const
{
    return row == keyOf({Kind::grid, {}}).row ? tiles().size() : 0;
}

QString AgentList::partId(const QString& row, qsizetype index) const
{
    if (row != keyOf({Kind::grid, {}}).row)
        return {};
    const QList<Spot> shown = tiles();
    return index >= 0 && index < shown.size() ? shown[index].id : QString();
}

// A reader may keep a key after its part has gone, so the key must both parse and have a place in
// the present layout.
bool AgentList::holds(const Key& key) const
{
    const std::optional<Spot> spot = spotOf(key);
    return spot && spotRect(*spot).has_value();
}

// Agents are settled before the switch, so a grid spot that reaches it is the whole grid and reads
// as a group, while its tiles read as list items.
QAccessible::Role AgentList::elementRole(const Key& key) const
{
    const Spot spot = spotOf(key).value_or(Spot{});
    if (agentListReadsAgent(spot))
        return QAccessible::ListItem;
    switch (spot.kind) {
    case Kind::grid:
    case Kind::dropZone:
        return QAccessible::Grouping;
    case Kind::draftRow:
        return QAccessible::ListItem;
    case Kind::header:
    case Kind::hiddenFoot:
    case Kind::allHidden:
        return QAccessible::Button;
    default:
        return QAccessible::StaticText;
    }
}

QString AgentList::elementText(const Key& key, QAccessible::Text kind) const
{
    const Spot spot = spotOf(key).value_or(Spot{});
    const AgentRoster& roster = m_models.roster;
    if (agentListReadsAgent(spot)) {
        const Agent* agent = roster.agent(spot.id);
        if (!agent)
            return {};
        if (kind == QAccessible::Name)
            return agent->hasUnread ? agentListReadingText("%1, Unread activity").arg(agent->name) : agent->name;
        if (kind == QAccessible::Description) {
            const AgentRow::Face shown = face(spot.id);
            QStringList parts;
            // Blank pieces are dropped so that no stray commas are read: the title "Writer", an
            // empty line and the time "9:41" give "Writer, 9:41".
            for (const QString& part : {shown.title, shown.line, shown.stamp.value_or(QString())}) {
                if (!part.trimmed().isEmpty())
                    parts.append(part.trimmed());
            }
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }
    switch (spot.kind) {
    case Kind::grid:
        return kind == QAccessible::Name ? agentListReadingText("Pinned agents") : QString();
    case Kind::dropZone:
        return kind == QAccessible::Name ? agentListReadingText("Pin drop zone") : QString();
    case Kind::draftRow:
        return kind == QAccessible::Name
            ? NewChatDraftRow::accessibleName(NewChat::title(m_models.newChat.recipients()))
            : QString();
    case Kind::header:
        for (const SidebarSections::Shown& section : m_blocks.sections) {
            if (section.id != spot.id)
                continue;
            if (kind == QAccessible::Name)
                return section.isUnassigned ? SidebarSections::unassignedName() : section.name;
            // A header's fold is its value, apart from its name, so folding a section does not
            // rename it.
            if (kind == QAccessible::Value)
                return section.isCollapsed ? agentListReadingText("Folded") : agentListReadingText("Open");
        }
        return {};
    case Kind::emptyHint:
        return kind == QAccessible::Name ? SectionBlock::hint() : QString();
    case Kind::hiddenFoot:
        return kind == QAccessible::Name ? agentListReadingText("Hidden Agents, %1").arg(m_blocks.hiddenCount)
                                         : QString();
    case Kind::noAgents:
        return kind == QAccessible::Name ? agentListReadingText("No saved agents yet.") : QString();
    case Kind::allHidden:
        // The item's one action is to show the hidden agents, so that is its name, and the message
        // above it becomes the description.
        if (kind == QAccessible::Name)
            return agentListReadingText("Show Hidden Agents");
        return kind == QAccessible::Description ? agentListReadingText("All bots are hidden") : QString();
    default:
        return {};
    }
}

QRect AgentList::elementRect(const Key& key) const
{
    const std::optional<Spot> spot = spotOf(key);
    return spot ? spotRect(*spot).value_or(QRect()) : QRect();
}

// Works out the state afresh at each call. A key that no longer has a place is reported as off
// screen, just like a part scrolled out of view.
QAccessible::State AgentList::elementState(const Key& key) const
{
    QAccessible::State state;
    const Spot spot = spotOf(key).value_or(Spot{});
    const std::optional<QRect> local = spotRect(spot);
    if (!local || !local->intersects(viewport()->rect()))
        state.offscreen = true;
    // Hints, notes and the grid as a whole are not stops, so they are not focusable. A stop is
    // focused only when the list itself has the keyboard; the remembered spot alone is not enough.
    if (focusStops().contains(spot)) {
        state.focusable = true;
        state.focused = hasFocus() && m_focusSpot == spot;
    }
    if (agentListReadsAgent(spot)) {
        state.selectable = true;
        state.multiSelectable = true;
        // Both the open chat and the agents picked in the sidebar count as selected, so several
        // can be selected at once.
        state.selected = m_models.window.selected() == spot.id || m_models.sidebar.selection().ids.contains(spot.id);
    }
    if (spot.kind == Kind::header) {
        state.expandable = true;
        const bool folded = m_models.sidebar.foldedSections().contains(spot.id);
        state.expanded = !folded;
        state.collapsed = folded;
    }
    return state;
}

QStringList AgentList::elementActions(const Key& key) const
{
    const Spot spot = spotOf(key).value_or(Spot{});
    QStringList names;
    const bool stop = spot.kind != Kind::grid || !spot.id.isEmpty();
    if (stop && focusStops().contains(spot)) {
        names.append(QAccessibleActionInterface::pressAction());
        names.append(QAccessibleActionInterface::setFocusAction());
    }
    // Agents have a menu, and so do sections, except the one for unassigned agents.
    if (agentListReadsAgent(spot) || (spot.kind == Kind::header && !SidebarSections::isUnassigned(spot.id)))
        names.append(QAccessibleActionInterface::showMenuAction());
    return names;
}

void AgentList::doElementAction(const Key& key, const QString& action)
{
    const std::optional<Spot> spot = spotOf(key);
    // The layout may have changed since the reader was given the key, so the spot is looked up
    // again before anything is done with it.
    if (!spot || !spotRect(*spot))
        return;
    if (action == QAccessibleActionInterface::pressAction()) {
        activateSpot(*spot);
    } else if (action == QAccessibleActionInterface::showMenuAction()) {
        openSpotMenu(*spot);
    } else if (action == QAccessibleActionInterface::setFocusAction()) {
        // The keyboard is taken first, because focusInEvent brings back the remembered spot and
        // setFocusSpot tells the reader only while the list has focus. The spot asked for then
        // replaces the remembered one.
        setFocus(Qt::OtherFocusReason);
        setFocusSpot(*spot);
    }
}

// These names are what a reader announces, so the one for pressing must stay in step with
// keyPressEvent, which activates on Return. Setting the focus has no key of its own.
QStringList AgentList::elementKeys(const Key&, const QString& action) const
{
    if (action == QAccessibleActionInterface::pressAction())
        return {QStringLiteral("Return")};
    if (action == QAccessibleActionInterface::showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

std::optional<AccessibleRows::Key> AgentList::focusKey() const
{
    return m_focusSpot ? std::optional<Key>(keyOf(*m_focusSpot)) : std::nullopt;
}

} // namespace pelmar
