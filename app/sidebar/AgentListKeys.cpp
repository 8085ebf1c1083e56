// The agent list's keyboard: its focused part, the keys that move and use
// it, and the ring it wears.

#include "app/sidebar/AgentList.h"

#include "core/base/Clock.h"
#include "core/store/AgentRoster.h"
#include "app/state/KeyHooks.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace pelmar {

using Kind = SidebarItem::Kind;

// Lists the parts the keyboard can rest on, in layout order. Hairlines, section hints, the drop
// zone and the note for an empty roster are passed over. keyPressEvent, followFocusSpot and
// elementState all work from this list, so a new kind of item stays out of the keyboard's reach
// until it has a case here.
QList<AgentList::Spot> AgentList::focusStops() const
{
    QList<Spot> stops;
    for (const SidebarItem& item : m_layout.items) {
        switch (item.kind) {
        case Kind::row:
        case Kind::railRow:
        case Kind::header:
            stops.append({item.kind, item.id});
            break;
        // The grid is one item in the layout but gives one stop for each pin: a header, a grid of
        // three pins and two rows make six stops. The grid as a whole is not a stop.
        case Kind::grid:
            for (const Agent& pin : m_blocks.pins)
                stops.append({Kind::grid, pin.id});
            break;
        case Kind::draftRow:
        case Kind::hiddenFoot:
        case Kind::allHidden:
            stops.append({item.kind, {}});
            break;
        default:
            break;
        }
    }
    return stops;
}

// Turns a spot into the hit a pointer would have made on it, so activateSpot can share activate()
// with the mouse. A hit whose item is below zero means the spot is not laid out now.
AgentList::Hit AgentList::hitOf(const Spot& spot) const
{
    for (qsizetype i = 0; i < m_layout.items.size(); ++i) {
        const SidebarItem& item = m_layout.items[i];
        if (item.kind != spot.kind)
            continue;
        // An empty id stands for the grid as a whole, which assistive technology reads as one row.
        // With an id the spot is a tile, and a pin that has no tile yields no hit.
        if (spot.kind == Kind::grid && spot.id.isEmpty())
            return Hit{i, {}, false};
        if (spot.kind == Kind::grid)
            return m_layout.tiles.contains(spot.id) ? Hit{i, spot.id, false} : Hit{};
        if (item.id != spot.id)
            continue;
        // A header's id names a section, so it must stay out of the agent field, or activate()
        // would take it for an agent's. The button flag is set for allHidden because activate()
        // does nothing on that item without it.
        const bool agent = spot.kind == Kind::row || spot.kind == Kind::railRow;
        return Hit{i, agent ? spot.id : QString(), spot.kind == Kind::allHidden};
    }
    return {};
}

// Null means the spot is not laid out, and callers use that to ask whether a part still exists. A
// part scrolled out of view still has a rectangle.
std::optional<QRect> AgentList::spotRect(const Spot& spot) const
{
    const Hit hit = hitOf(spot);
    if (hit.item < 0)
        return std::nullopt;
    if (!hit.agent.isEmpty())
        return agentRect(hit.agent);
    return itemRect(hit.item);
}

void AgentList::activateSpot(const Spot& spot)
{
    activate(hitOf(spot), Qt::NoModifier);
}

QMenu* AgentList::openSpotMenu(const Spot& spot)
{
    const std::optional<QRect> rect = spotRect(spot);
    if (!rect)
        return nullptr;
    // A key brings no pointer position, so the menu opens at the middle of the part.
    const QPoint point = rect->center();
    return openMenuAt(point, viewport()->mapToGlobal(point));
}

// Moves the keyboard's part, repaints the old and new places, scrolls the new one into view and
// tells the reader. A null spot clears the ring and stops there. The reader is told only while the
// list has the keyboard.
void AgentList::setFocusSpot(const std::optional<Spot>& spot)
{
    auto touch = [this](const std::optional<Spot>& at) {
        if (!at)
            return;
        // The margin leaves room for the ring at the edge: a part of 100 by 30 pixels repaints 104
        // by 34.
        if (const std::optional<QRect> rect = spotRect(*at))
            viewport()->update(rect->adjusted(-2, -2, 2, 2));
    };
    touch(m_focusSpot);
    m_focusSpot = spot;
    touch(m_focusSpot);
    if (!spot)
        return;
    // The focused part scrolls into view.
    if (const std::optional<QRect> rect = spotRect(*spot))
        revealInView(rect->top(), rect->bottom());
    if (hasFocus())
        tellFocus();
}

// Keeps the focused part valid once the layout has changed. An agent that moved is found again
// under its id: {row, a} becomes {grid, a} when it is pinned. Failing that, the header of the
// section holding it takes over, as when the section is folded. Other parts that vanish leave no
// focus.
void AgentList::followFocusSpot()
{
    if (!m_focusSpot)
        return;
    const QList<Spot> stops = focusStops();
    if (stops.contains(*m_focusSpot))
        return;
    const Spot was = *m_focusSpot;
    const auto agentStop = [](const Spot& spot) {
        return !spot.id.isEmpty() && (spot.kind == Kind::row || spot.kind == Kind::railRow || spot.kind == Kind::grid);
    };
    std::optional<Spot> now;
    if (agentStop(was)) {
        for (const Spot& stop : stops) {
            if (stop.id == was.id && agentStop(stop)) {
                now = stop;
                break;
            }
        }
        // A folded section still lists its agents here, which is how its header is found. The
        // inner break leaves one loop; the test of now ends the outer one.
        for (qsizetype i = 0; !now && i < m_blocks.sections.size(); ++i) {
            const SidebarSections::Shown& section = m_blocks.sections[i];
            const Spot header{Kind::header, section.id};
            if (!stops.contains(header))
                continue;
            for (const Agent& agent : section.agents) {
                if (agent.id == was.id) {
                    now = header;
                    break;
                }
            }
        }
    }
    m_focusSpot = now;
    if (now) {
        if (const std::optional<QRect> rect = spotRect(*now))
            viewport()->update(rect->adjusted(-2, -2, 2, 2));
    }
    // Without the keyboard the spot is still corrected, but the list neither scrolls nor speaks.
    if (!hasFocus())
        return;
    if (now) {
        if (const std::optional<QRect> rect = spotRect(*now))
            revealInView(rect->top(), rect->bottom());
        tellFocus();
    } else if (QAccessible::isActive()) {
        // Nothing stands for it: the reader rests on the list.
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void AgentList::paintFocusSpot(QPainter& painter)
{
    if (!m_focusSpot || !FocusRing::showsFor(this))
        return;
    const std::optional<QRect> rect = spotRect(*m_focusSpot);
    if (!rect)
        return;
    const Look& look = m_models.theme.look();
    look.paintFocusRing(painter, QRectF(*rect), look.pt(m_focusSpot->kind == Kind::grid ? 12 : 10));
}

// An open new chat wins through its draft row. If that row is not laid out, the selected agent's
// first stop is used. Headers are skipped because their ids name sections, not agents.
std::optional<AgentList::Spot> AgentList::openChatSpot() const
{
    const QList<Spot> stops = focusStops();
    if (m_models.newChat.isOpen()) {
        for (const Spot& stop : stops) {
            if (stop.kind == Kind::draftRow)
                return stop;
        }
    }
    if (const std::optional<QString>& selected = m_models.window.selected()) {
        for (const Spot& stop : stops) {
            if (stop.id == *selected && stop.kind != Kind::header)
                return stop;
        }
    }
    return std::nullopt;
}

void AgentList::followOpenChat()
{
    const std::optional<Spot> open = openChatSpot();
    if (open == m_focusSpot)
        return;
    // Not laid out yet: the list finds it when it takes the keyboard.
    if (!open || !hasFocus()) {
        // The spot changes without scrolling or telling the reader, and the whole viewport is
        // repainted because neither place is worked out.
        m_focusSpot = open;
        viewport()->update();
        return;
    }
    setFocusSpot(open);
}

void AgentList::focusInEvent(QFocusEvent* event)
{
    PaintedList::focusInEvent(event);
    const QList<Spot> stops = focusStops();
    if (!m_focusSpot || !stops.contains(*m_focusSpot)) {
        // The open chat's part first, else the first part.
        std::optional<Spot> start = openChatSpot();
        if (!start && !stops.isEmpty())
            start = stops.first();
        m_focusSpot = start;
    }
    // Setting the same spot again is deliberate: it scrolls the part into view and tells the
    // reader, which the assignment above does not.
    setFocusSpot(m_focusSpot);
    viewport()->update();
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

void AgentList::focusOutEvent(QFocusEvent* event)
{
    PaintedList::focusOutEvent(event);
    viewport()->update();
}

void AgentList::keyPressEvent(QKeyEvent* event)
{
    const QList<Spot> stops = focusStops();
    if (stops.isEmpty()) {
        PaintedList::keyPressEvent(event);
        return;
    }
    // Only these four modifiers count. Keypad keys carry a modifier of their own, which the mask
    // drops, so the keypad's Enter works like Return.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    qsizetype at = m_focusSpot ? stops.indexOf(*m_focusSpot) : -1;
    const bool onTile = m_focusSpot && m_focusSpot->kind == Kind::grid;
    const bool onHeader = m_focusSpot && m_focusSpot->kind == Kind::header;
    auto moveTo = [&](qsizetype index) {
        // Clamping keeps a move inside the list: with five stops, Right on the last asks for 5 and
        // gets 4. The empty list has returned above, so the upper bound is never -1.
        setFocusSpot(stops.at(std::clamp<qsizetype>(index, 0, stops.size() - 1)));
        event->accept();
    };
    if (const ListKeys::Move move = ListKeys::of(*event); move != ListKeys::Move::none) {
        moveTo(ListKeys::target(move, at, stops.size()));
        return;
    }
    if (held == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool right = event->key() == Qt::Key_Right;
            if (onTile) {
                moveTo(at + (right ? 1 : -1));
                return;
            }
            if (onHeader) {
                // Right opens a folded section, Left folds an open one.
                const bool folded = m_models.sidebar.foldedSections().contains(m_focusSpot->id);
                // Right on a folded header and Left on an open one toggle it. The other two
                // pairings change nothing, but the key is still taken.
                if (folded == right)
                    activateSpot(*m_focusSpot);
                event->accept();
                return;
            }
            break;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Return on the open chat's row goes on to its message field.
            if (m_focusSpot && event->key() != Qt::Key_Space && !m_focusSpot->id.isEmpty()
                && (m_focusSpot->kind == Kind::row || m_focusSpot->kind == Kind::railRow || m_focusSpot->kind == Kind::grid)
                && m_models.window.selected() == m_focusSpot->id && m_models.keys.soleComposerField) {
                // With no field to go to, the key falls through to a plain activation. Space is
                // left out of this step, so it activates the row even when its chat is open.
                if (QWidget* field = m_models.keys.soleComposerField(window())) {
                    field->setFocus(Qt::OtherFocusReason);
                    event->accept();
                    return;
                }
            }
            if (m_focusSpot) {
                activateSpot(*m_focusSpot);
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    if (held == Qt::ShiftModifier && event->key() == Qt::Key_F10 && m_focusSpot) {
        openSpotMenu(*m_focusSpot);
        event->accept();
        return;
    }
    // Typing a name's first letters goes to that agent.
    if ((held == Qt::NoModifier || held == Qt::ShiftModifier) && event->text().size() == 1 && event->text()[0].isPrint()
        && !event->text()[0].isSpace() && typeAhead(stops, event->text())) {
        event->accept();
        return;
    }
    PaintedList::keyPressEvent(event);
}

// Finds an agent by the letters typed so far, starting at the focused stop and wrapping round.
// With Ada, Alan and Bob and the focus on Ada, "a" stays on Ada, a second "a" steps to Alan, and a
// following "l" makes "al", which stays on Alan.
bool AgentList::typeAhead(const QList<Spot>& stops, const QString& typed)
{
    const qint64 now = m_models.clock.uptimeNs();
    if (now - m_typedAtNs > typeAheadPauseNs)
        m_typed.clear();
    m_typedAtNs = now;
    // The same letter again steps to the next name starting with it.
    const bool again = m_typed.size() == 1 && typed.compare(m_typed, Qt::CaseInsensitive) == 0;
    if (!again)
        m_typed += typed;
    const qsizetype at = m_focusSpot ? stops.indexOf(*m_focusSpot) : -1;
    const qsizetype from = again || at < 0 ? at + 1 : at;
    for (qsizetype n = 0; n < stops.size(); ++n) {
        // The start can be one past the last stop, and the remainder wraps it: from 5 in a list of
        // five begins at 0.
        const Spot& stop = stops[(std::max<qsizetype>(0, from) + n) % stops.size()];
        if (stop.id.isEmpty() || stop.kind == Kind::header)
            continue;
        const Agent* agent = m_models.roster.agent(stop.id);
        if (agent && agent->name.startsWith(m_typed, Qt::CaseInsensitive)) {
            setFocusSpot(stop);
            return true;
        }
    }
    // A longer prefix that matches nothing is still taken, so the rest of a mistyped name does not
    // reach the base class. A single letter without a match is passed on.
    return !m_typed.isEmpty() && m_typed.size() > 1;
}

} // namespace pelmar
