// The connectors list by keyboard and to assistive technology: its stops,
// the lit entry, and the elements it lists.

#include "app/connectors/private/NoticeBars.h"
#include "app/connectors/private/PluginsList.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/FocusRing.h"
#include "app/ui/list/ListKeys.h"
#include "app/ui/Theme.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace pelmar {

namespace {

// The id of the one part a row can have; holds compares against it and focusKey hands it out.
const QString pluginsListControlPart = QStringLiteral("control");

// A control needs both a kind that can be pressed and an action to run. A disabled one still
// counts, so the keyboard can reach it, but activate does not run it.
bool pluginsListHasControl(const RowContent& row)
{
    switch (row.trailing.kind) {
    case RowTrailing::Kind::plus:
    case RowTrailing::Kind::pill:
    case RowTrailing::Kind::toggle:
        return bool(row.act);
    default:
        return false;
    }
}

bool pluginsListActivates(QKeyEvent* event)
{
    // The keypad modifier is left out of the mask, so Enter on the number pad activates too, while
    // Ctrl+Return does not.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
}

} // namespace

// Joins title and state, as in "Calendar, On" for a row whose toggle is on. A row without a state
// is spoken by its title alone.
QString PluginsList::spokenRow(const RowContent& row)
{
    QString state;
    switch (row.trailing.kind) {
    case RowTrailing::Kind::none:
        break;
    case RowTrailing::Kind::spinner:
        state = QStringLiteral("Connecting");
        break;
    case RowTrailing::Kind::plus:
    case RowTrailing::Kind::pill:
        state = QStringLiteral("Not connected");
        break;
    case RowTrailing::Kind::toggle:
        state = row.trailing.on ? QStringLiteral("On") : QStringLiteral("Off");
        break;
    case RowTrailing::Kind::added:
    case RowTrailing::Kind::soon:
    case RowTrailing::Kind::status:
        state = row.trailing.text;
        break;
    }
    return state.isEmpty() ? row.title : row.title + QStringLiteral(", ") + state;
}

// Lists what the keyboard can stop at and what assistive technology sees, then repairs the lit
// entry if the new lines no longer hold it.
void PluginsList::findStops()
{
    // Read before the index is cleared: it is the old position, needed below if the lit entry has
    // gone.
    const qsizetype was = litIndex();
    m_stops.clear();
    m_stopIndex.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ListLine& line = m_lines[i];
        if (line.kind == ListLine::Kind::heading && line.open) {
            m_stopIndex.insert(line.key, m_stops.size());
            m_stops.append({i, -1, line.key});
        } else if (line.kind == ListLine::Kind::rows) {
            for (qsizetype c = 0; c < line.cells.size(); ++c) {
                // When a key turns up again, its first place in the list remains the stop.
                if (m_stopIndex.contains(line.cells[c].key))
                    continue;
                m_stopIndex.insert(line.cells[c].key, m_stops.size());
                m_stops.append({i, c, line.cells[c].key});
            }
        }
    }
    // In reading order: the banner (as itself), headings that open, rows
    // and the empty texts.
    m_entries.clear();
    for (const ListLine& line : std::as_const(m_lines)) {
        if (line.kind == ListLine::Kind::banner && m_banner)
            m_entries.append(QString());
        else if (line.kind == ListLine::Kind::empty || (line.kind == ListLine::Kind::heading && line.open))
            m_entries.append(line.key);
        else if (line.kind == ListLine::Kind::rows) {
            for (const RowContent& row : line.cells) {
                // The position within m_lines tells whether this is the line the stop was made
                // from, so a row repeated on a later line is not listed twice.
                if (m_stops.value(m_stopIndex.value(row.key)).line == qsizetype(&line - m_lines.constData()))
                    m_entries.append(row.key);
            }
        }
    }
    ++m_entriesGeneration;
    const QString before = m_lit;
    // A lit entry that has vanished passes the light to whatever now stands at its position, or to
    // the last stop. If position 4 was lit and three stops remain, position 2 is taken; with no
    // stops nothing is lit.
    if (!m_lit.isEmpty() && !m_stopIndex.contains(m_lit))
        m_lit = was >= 0 && !m_stops.isEmpty() ? m_stops[std::min(was, m_stops.size() - 1)].key : QString();
    // The row may have stayed while its control went, for instance when a plus turned into a
    // spinner.
    if (m_onControl && !hasControl(m_lit))
        m_onControl = false;
    if (m_lit != before && hasFocus())
        tellFocus();
}

qsizetype PluginsList::litIndex() const
{
    return m_lit.isEmpty() ? -1 : m_stopIndex.value(m_lit, -1);
}

// The pointer leads into m_lines and holds only until the next rebuild. Headings and unknown keys
// give null.
const RowContent* PluginsList::rowOf(const QString& key) const
{
    const qsizetype at = m_stopIndex.value(key, -1);
    if (at < 0 || m_stops[at].cell < 0)
        return nullptr;
    return &m_lines[m_stops[at].line].cells[m_stops[at].cell];
}

// The counterpart of rowOf: a cell below 0 marks a heading. Only headings with a page become
// stops, so activate can read open without checking it.
const ListLine* PluginsList::headingOf(const QString& key) const
{
    const qsizetype at = m_stopIndex.value(key, -1);
    if (at < 0 || m_stops[at].cell >= 0)
        return nullptr;
    return &m_lines[m_stops[at].line];
}

bool PluginsList::hasControl(const QString& key) const
{
    const RowContent* row = rowOf(key);
    return row && pluginsListHasControl(*row);
}

// Computed from heights and scroll position with the same sums as place, so it also works for a
// stop that has no widget at the moment. The result is in viewport coordinates, with a negative
// top for lines scrolled past.
QRect PluginsList::stopRect(const Stop& stop) const
{
    if (stop.line < 0 || stop.line >= m_lines.size() || size_t(stop.line) >= m_heights.size())
        return {};
    const Look& look = m_theme.look();
    const qreal side = look.pt(m_source == Source::category ? 12 : 10);
    const qreal width = viewport()->width() - 2 * side;
    const qreal y = m_scroll.rowTop(stop.line) + look.pt(m_lines[stop.line].gap) - verticalScrollBar()->value();
    const int vy = int(std::round(y));
    const int h = int(std::round(m_heights[size_t(stop.line)]));
    if (stop.cell < 0)
        return QRect(int(side), vy, int(width), h);
    const qreal columnGap = look.pt(12);
    const qreal cell = std::max<qreal>(0, (width - columnGap) / 2);
    return QRect(int(side + stop.cell * (cell + columnGap)), vy, int(cell), h);
}

// Ignores a key that is no stop, and falls back to the row itself when a control is asked for but
// the row has none.
void PluginsList::setLit(const QString& key, bool onControl)
{
    if (!m_stopIndex.contains(key))
        return;
    onControl = onControl && hasControl(key);
    // Compared before the members are overwritten, so that assistive technology hears of real
    // moves only.
    const bool moved = key != m_lit || onControl != m_onControl;
    m_lit = key;
    m_onControl = onControl;
    // Scrolling places the widgets anew and may create the one to be lit. showLit still has to
    // follow, since nothing is placed when the scroll bar does not move.
    scrollToLit();
    showLit();
    if (moved && hasFocus())
        tellFocus();
}

void PluginsList::scrollToLit()
{
    const qsizetype at = litIndex();
    if (at < 0)
        return;
    const QRect shown = stopRect(m_stops[at]);
    QScrollBar* bar = verticalScrollBar();
    const int room = viewport()->height();
    // Scrolls just far enough. In a view 600 high, a row at 580 with height 56 has its bottom at
    // 635, so the list moves by 36 and the bottom lands on 599, the last visible pixel.
    if (shown.top() < 0)
        bar->setValue(bar->value() + shown.top());
    else if (shown.bottom() >= room)
        bar->setValue(bar->value() + shown.bottom() - room + 1);
}

// Reaches placed widgets only; place calls this again for those that come into range later.
// Without focus nothing is lit, though m_lit keeps its key.
void PluginsList::showLit()
{
    const bool shows = hasFocus();
    const bool ring = FocusRing::showsFor(this);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const bool lit = shows && it.key() == m_lit;
        it.value()->setLit(lit, lit && m_onControl, lit && ring);
    }
    for (auto it = m_headings.cbegin(); it != m_headings.cend(); ++it) {
        const bool lit = shows && it.key() == m_lit;
        it.value()->setLit(lit, lit && ring);
    }
}

// The selection is told for the whole row, the focus for the row or its control, whichever is lit.
void PluginsList::tellFocus()
{
    if (const std::optional<Key> key = focusKey()) {
        AccessibleList::tellSelection(this, Key{key->row, {}});
        AccessibleList::tellFocus(this, *key);
    }
}

// A control that is disabled or missing does nothing, and the press does not fall through to
// opening the row's page.
void PluginsList::activate(const QString& key, bool onControl)
{
    if (const RowContent* row = rowOf(key)) {
        if (onControl) {
            if (pluginsListHasControl(*row) && !row->trailing.disabled)
                row->act();
            return;
        }
        openPage(row->open);
        return;
    }
    if (const ListLine* heading = headingOf(key))
        openPage(*heading->open);
}

bool PluginsList::activateFirst()
{
    // A queued rebuild is run now, or the first row could still be the one from before the latest
    // change, such as a new query.
    if (m_rebuildPending)
        rebuild();
    // Headings that open a page are stops too, but are passed over here: only a row counts as
    // first.
    for (const Stop& stop : std::as_const(m_stops)) {
        if (stop.cell >= 0) {
            activate(stop.key);
            return true;
        }
    }
    return false;
}

void PluginsList::keyPressEvent(QKeyEvent* event)
{
    if (m_stops.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Moving up or down always lands on the row itself, even if the control of the previous row
    // was lit. The key is accepted even when there is nowhere to go.
    if (const ListKeys::Move move = ListKeys::of(*event); move != ListKeys::Move::none) {
        const qsizetype to = ListKeys::target(move, litIndex(), m_stops.size());
        if (to >= 0)
            setLit(m_stops[to].key, false);
        event->accept();
        return;
    }
    // Right steps from a row onto its own control, Left back.
    const bool plain = !(event->modifiers()
                         & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Right on a row without a control leaves the row lit, because setLit checks for one.
    if (plain && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) && !m_lit.isEmpty()) {
        setLit(m_lit, event->key() == Qt::Key_Right);
        event->accept();
        return;
    }
    if (pluginsListActivates(event) && !m_lit.isEmpty()) {
        event->accept();
        activate(m_lit, m_onControl);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PluginsList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (!m_stops.isEmpty()) {
        // Only the first visit starts at the top; later ones return to the entry that was lit
        // before.
        if (m_lit.isEmpty())
            m_lit = m_stops.first().key;
        scrollToLit();
    }
    showLit();
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

// m_lit is kept and only the highlight goes, as showLit asks hasFocus.
void PluginsList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    showLit();
}

// --- What the list tells assistive technology ----------------------------------------------------

QString PluginsList::listName() const
{
    return QStringLiteral("Connectors");
}

// Counts entries over the whole list, not just those that have widgets.
qsizetype PluginsList::accessibleCount() const
{
    return m_entries.size();
}

AccessibleRows::Entry PluginsList::accessibleEntry(qsizetype index) const
{
    const QString& key = m_entries.value(index);
    // findStops stores an empty key for the banner, which is handed over as a widget and not as a
    // row of this list.
    if (key.isEmpty())
        return {QString(), m_banner};
    return {key};
}

qsizetype PluginsList::partCount(const QString& row) const
{
    return hasControl(row) ? 1 : 0;
}

// The arguments are not needed, since partCount never gives a row more than one part.
QString PluginsList::partId(const QString&, qsizetype) const
{
    return pluginsListControlPart;
}

// Tells whether a key still names something after a rebuild. A control's key stops being held once
// its row loses the control, even if the row stays.
bool PluginsList::holds(const Key& key) const
{
    if (!key.part.isEmpty())
        return key.part == pluginsListControlPart && hasControl(key.row);
    if (m_stopIndex.contains(key.row))
        return true;
    for (const ListLine& line : m_lines) {
        if (line.kind == ListLine::Kind::empty && line.key == key.row)
            return true;
    }
    return false;
}

QAccessible::Role PluginsList::elementRole(const Key& key) const
{
    if (!key.part.isEmpty()) {
        const RowContent* row = rowOf(key.row);
        return row && row->trailing.kind == RowTrailing::Kind::toggle ? QAccessible::CheckBox : QAccessible::Button;
    }
    // A category's heading leads its rows and is no item of the list, even
    // where it takes the keyboard (it opens the category's page).
    if (headingOf(key.row))
        return QAccessible::Heading;
    // What is neither a row nor a heading is one of the empty texts.
    return m_stopIndex.contains(key.row) ? QAccessible::ListItem : QAccessible::StaticText;
}

QString PluginsList::elementText(const Key& key, QAccessible::Text kind) const
{
    if (const RowContent* row = rowOf(key.row)) {
        if (!key.part.isEmpty())
            return kind == QAccessible::Name ? row->trailing.label : QString();
        if (kind == QAccessible::Name)
            return spokenRow(*row);
        if (kind == QAccessible::Description)
            return row->line;
        return {};
    }
    if (const ListLine* heading = headingOf(key.row)) {
        if (kind == QAccessible::Name)
            return heading->text;
        if (kind == QAccessible::Description)
            return QStringLiteral("Shows every app in ") + heading->text;
        return {};
    }
    // Empty texts are no stops and are missing from m_stopIndex, so they are looked up among the
    // lines.
    for (const ListLine& line : m_lines) {
        if (line.kind == ListLine::Kind::empty && line.key == key.row)
            return kind == QAccessible::Name ? line.text : QString();
    }
    return {};
}

QRect PluginsList::elementRect(const Key& key) const
{
    qsizetype at = m_stopIndex.value(key.row, -1);
    QRect shown;
    if (at >= 0) {
        shown = stopRect(m_stops[at]);
    } else {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].key == key.row)
                shown = stopRect({i, -1, key.row});
        }
    }
    // A control's place is known only from its widget, so a row outside the placed range gives an
    // empty rectangle here, while the row itself still has one.
    if (!key.part.isEmpty()) {
        const PluginRow* row = m_rows.value(key.row);
        const QWidget* control = row ? row->trailingWidget() : nullptr;
        if (!control)
            return {};
        return QRect(control->mapTo(viewport(), QPoint(0, 0)), control->size());
    }
    return shown;
}

QAccessible::State PluginsList::elementState(const Key& key) const
{
    QAccessible::State state;
    const bool stop = m_stopIndex.contains(key.row);
    const bool lit = stop && key.row == m_lit;
    if (key.part.isEmpty()) {
        if (stop) {
            state.focusable = true;
            state.selectable = true;
            state.selected = lit;
            // The row stays selected while its control is lit, but gives up focused to it, so the
            // two do not both report focus.
            state.focused = lit && !m_onControl && hasFocus();
        }
    } else {
        const RowContent* row = rowOf(key.row);
        state.focusable = true;
        state.focused = lit && m_onControl && hasFocus();
        state.disabled = row && row->trailing.disabled;
        if (row && row->trailing.kind == RowTrailing::Kind::toggle) {
            state.checkable = true;
            state.checked = row->trailing.on;
        }
    }
    // Judged by the row's rectangle even for a control, because the control may have no widget to
    // measure.
    if (!elementRect(Key{key.row, {}}).intersects(viewport()->rect()))
        state.offscreen = true;
    return state;
}

// Empty texts are no stops and offer no action.
QStringList PluginsList::elementActions(const Key& key) const
{
    if (!m_stopIndex.contains(key.row))
        return {};
    return {QAccessibleActionInterface::pressAction()};
}

void PluginsList::doElementAction(const Key& key, const QString&)
{
    // Opening a page hides the list: on the next turn, not inside the
    // caller's request.
    QPointer<PluginsList> list = this;
    // Copied because key is a reference that need not outlive this call. The row is looked up
    // again when the timer fires, and if it has gone by then activate does nothing.
    const QString row = key.row;
    const bool control = !key.part.isEmpty();
    QTimer::singleShot(0, this, [list, row, control] {
        if (list)
            list->activate(row, control);
    });
}

// These match keyPressEvent: Return opens the row, while its control needs Right first to step
// onto it.
QStringList PluginsList::elementKeys(const Key& key, const QString&) const
{
    return {key.part.isEmpty() ? QStringLiteral("Return") : QStringLiteral("Right, Return")};
}

// Names the lit entry whether or not the list has focus; callers that depend on the focus check it
// themselves.
std::optional<AccessibleRows::Key> PluginsList::focusKey() const
{
    if (m_lit.isEmpty() || !m_stopIndex.contains(m_lit))
        return std::nullopt;
    return Key{m_lit, m_onControl ? pluginsListControlPart : QString()};
}

} // namespace pelmar
