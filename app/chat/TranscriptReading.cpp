// What the transcript tells assistive technology: the rows on screen (a
// card's row is its card), each painted row's clickable places as buttons
// inside it, where the keyboard is, and the agents' messages as they arrive.
// Only the rows on screen: a screen reader counts a list's items by asking
// every child its role, one call each, and a long chat's would stall the window.

#include "app/chat/TranscriptView.h"

#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/chat/private/ToldCards.h"
#include "app/kit/Card.h"
#include "app/render/MentionClicks.h"
#include "app/render/MessageActions.h"
#include "app/render/RowSpots.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Announcer.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/transcript/RowWording.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

namespace pelmar {

namespace {

// More rows than this new at once are a load, not arrivals.
constexpr qsizetype transcriptReadingAtOnce = 6;

// A free function has no tr() of its own, so the context is named by hand; the words are looked up
// under "TranscriptView".
QString transcriptReadingText(const char* text)
{
    return QCoreApplication::translate("TranscriptView", text);
}

// Null both for a null layout and for one that has no clickable places, so callers can hand over
// the result of readLayout() unchecked and test once.
const SpottedLayout* transcriptReadingSpotted(const RowLayout* layout)
{
    return dynamic_cast<const SpottedLayout*>(layout);
}

} // namespace

// --- The news ---------------------------------------------------------------

void TranscriptView::markRinged(QWidget* rowWidget, bool ringed)
{
    // A card may speak through another card inside or beside it, and then both carry the ring;
    // when speaker() is the card itself, the second call is skipped.
    if (auto* card = qobject_cast<Card*>(rowWidget)) {
        card->setRinged(ringed);
        if (Card* speaker = card->speaker(); speaker != card)
            speaker->setRinged(ringed);
    }
}

// Moves the ring first and tells assistive technology second, so the ring is right even when no
// screen reader runs. The focus event then goes to whichever object stands for the row: the card's
// speaker, or the list's own element for the row.
void TranscriptView::tellFocus()
{
    const bool on = hasFocus();
    // Going over every row widget clears the ring from the row that had it before, without
    // remembering which one that was. When the view has lost focus, `on` is false and they are all
    // cleared.
    for (auto it = m_rowWidgets.cbegin(); it != m_rowWidgets.cend(); ++it)
        markRinged(it.value(), on && it.key() == m_focusRow);
    if (!QAccessible::isActive() || m_focusRow.isEmpty() || !on)
        return;
    const qsizetype index = indexOf(m_focusRow);
    if (index < 0)
        return;
    if (m_kinds.kind(m_layouts->at(index)).hasWidget()) {
        QWidget* widget = m_rowWidgets.value(m_focusRow);
        auto* card = qobject_cast<Card*>(widget);
        // A widget that reads as one of the rows (a call's record).
        if (!card && !spokenWidget(m_focusRow).isEmpty()) {
            // Such a widget is listed by its row key in accessibleCount(), so the focus has to be
            // told on that key and not on the widget.
            AccessibleList::tellFocus(this, {m_focusRow, {}});
            return;
        }
        if (!card) {
            // Its widget is made as the row comes into view.
            if (!widget) {
                // The id is copied because the focus may have moved by the time the timer fires.
                // The retry runs only if this row still has the focus and its widget now exists;
                // without the second test a row whose widget is never made would post timers for
                // ever.
                const QString rowId = m_focusRow;
                QTimer::singleShot(0, this, [this, rowId] {
                    if (m_focusRow == rowId && m_rowWidgets.contains(rowId))
                        tellFocus();
                });
            }
            return;
        }
        m_toldCards->told(m_focusRow);
        QAccessibleEvent event(card->speaker(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return;
    }
    AccessibleList::tellFocus(this, {m_focusRow, {}});
}

// Announces the agents' messages that are new since the last call. m_heard holds the ids already
// dealt with, and m_heardWhenDone those of replies seen while still streaming, which are spoken
// once they finish. A fresh chat only fills m_heard and says nothing.
void TranscriptView::tellArrivals(bool freshChat)
{
    const QList<ChatRow>& rows = m_layouts->rows();
    // A chat's first rows, or many at once, are its history loading, not
    // news. Counting stops once the rows are too many to be news: a chat
    // opened on a long history would otherwise look up every row's id.
    qsizetype unheard = 0;
    // Counts the run of unheard rows at the end of the list. With the limit at 6, six new rows
    // leave the count at 6 and are news; a seventh brings it to 7, which ends the loop and makes
    // the whole lot a load.
    if (!m_heard.isEmpty()) {
        for (qsizetype i = rows.size() - 1;
             i >= 0 && unheard <= transcriptReadingAtOnce && !m_heard.contains(rows[i].id(), i); --i)
            ++unheard;
    }
    if (m_heard.isEmpty() || unheard > transcriptReadingAtOnce)
        freshChat = true;
    if (freshChat) {
        // Replies waited for in the chat before are dropped. One already streaming in the rows
        // taken in here is not put on the waiting list, so its end is not announced.
        m_heardWhenDone.clear();
        m_heard.takeIn(rows);
        // Even an empty chat has been taken in: its first reply is news.
        m_heard.insert(QString());
        return;
    }
    // Only the chat in view speaks.
    const bool speaking = isVisible();
    // Rows are visited from newest to oldest and their words put in front, so new messages are
    // spoken oldest first. Replies that finished streaming are gathered afterwards and so come
    // ahead of them.
    QStringList said;
    // Rows that are not bubbles, and the person's own messages, count as heard but are not spoken.
    // The bookkeeping is done for a hidden view too, so showing it later does not read out a
    // backlog.
    auto tell = [&](const ChatRow& row) {
        const Bubble* bubble = row.get<Bubble>();
        if (!bubble || bubble->fromPerson)
            return;
        if (bubble->isStreaming) {
            m_heardWhenDone.insert(row.id());
            return;
        }
        m_heardWhenDone.remove(row.id());
        if (speaking)
            said.prepend(spokenRow(row.id()));
    };
    // New rows come at the end: back from there to the first one heard.
    for (qsizetype i = rows.size() - 1; i >= 0 && !m_heard.contains(rows[i].id(), i); --i) {
        // Marked as heard even while streaming: from here on only m_heardWhenDone keeps the row in
        // mind.
        m_heard.insert(rows[i].id());
        tell(rows[i]);
    }
    if (!m_heardWhenDone.isEmpty()) {
        // A copy is walked because tell() and the removal below both take ids out of
        // m_heardWhenDone, which would upset a loop over the set itself.
        const QSet<QString> waiting = m_heardWhenDone;
        for (const QString& id : waiting) {
            const qsizetype index = indexOf(id);
            // The row was taken away before its reply finished, so there is nothing left to wait
            // for.
            if (index < 0)
                m_heardWhenDone.remove(id);
            else if (const Bubble* bubble = rows[index].get<Bubble>(); bubble && !bubble->isStreaming)
                tell(rows[index]);
        }
    }
    for (const QString& words : std::as_const(said))
        Announcer::say(this, words);
}

// --- What is listed ---------------------------------------------------------

const RowLayout* TranscriptView::readLayout(qsizetype index) const
{
    // Laid out (and its height measured) on first ask, as a paint would.
    return index < 0 ? nullptr : const_cast<TranscriptView*>(this)->layoutFor(index);
}

// The words of a row's widget when it is to be read as a plain row. Empty for an unknown row, a
// row with no widget yet and a card; other methods here use that emptiness as the test for whether
// the widget speaks for itself.
QString TranscriptView::spokenWidget(const QString& rowId) const
{
    const qsizetype index = indexOf(rowId);
    QWidget* widget = m_rowWidgets.value(rowId);
    if (index < 0 || !widget || qobject_cast<Card*>(widget))
        return {};
    return m_kinds.kind(m_layouts->at(index)).spokenWidget(widget);
}

// Tries three sources in turn: the widget's words, the layout's text with its writer in front,
// then the clickable places joined by commas. The first that has words wins, and a row with none
// gives an empty string. tellArrivals() and elementText() share it, so an arrival sounds the same
// as the row read later.
QString TranscriptView::spokenRow(const QString& rowId) const
{
    if (QString words = spokenWidget(rowId); !words.isEmpty())
        return words;
    const qsizetype index = indexOf(rowId);
    const RowLayout* row = readLayout(index);
    if (!row)
        return {};
    QString words = row->accessibleText();
    if (!words.isEmpty()) {
        // Every message is read with who wrote it: the user's own as
        // "You", an agent's in a chat of one with the chat's agent (a
        // group's rows name their authors themselves).
        if (const Bubble* bubble = m_layouts->at(index).get<Bubble>()) {
            if (bubble->fromPerson)
                return transcriptReadingText("You") + u": " + words;
            if (!bubble->author && m_agent && !m_agent->name.isEmpty())
                return m_agent->name + u": " + words;
        }
        return words;
    }
    // A row whose clickable places are all it says.
    if (const SpottedLayout* spotted = transcriptReadingSpotted(row)) {
        // Places without words are left out here so no stray commas are read, yet partCount()
        // still counts them: a part's number is its place in spots(), not in this text.
        QStringList parts;
        for (const RowSpot& spot : spotted->spots())
            if (!spot.spoken().isEmpty())
                parts.append(spot.spoken());
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

// Gives a name only when the widget has no accessible name set; otherwise the result is empty.
QString TranscriptView::listName() const
{
    return accessibleName().isEmpty() ? transcriptReadingText("Messages") : QString();
}

// Counting rebuilds the list: m_readEntries is replaced on each call, and the number returned is
// that of the new entries. The order they are appended in is the reading order: rows, each with
// its hover bar if it has one, then the focused row if it was not among them, then the jump button
// and the activity slot.
qsizetype TranscriptView::accessibleCount() const
{
    QList<Entry> listed;
    QSet<QString> shown;
    // The bar of actions over the message under the pointer is read after
    // that message.
    HoverBar* hover = nullptr;
    for (HoverBar* bar : viewport()->findChildren<HoverBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            hover = bar;
    for (const qsizetype index : rowsOnScreen()) {
        const ChatRow& row = m_layouts->at(index);
        // A widget with no words for its row is listed as itself and brings its own accessible
        // object. Every other row, including one whose widget has words, is listed by its id and
        // answered for by the element methods below.
        if (QWidget* widget = m_rowWidgets.value(row.id()); widget && spokenWidget(row.id()).isEmpty()) {
            listed.append(Entry{{}, widget});
        } else {
            // Only rows listed by id are noted. Those listed as widgets are kept from being added
            // twice by the m_rowWidgets test further down.
            shown.insert(row.id());
            listed.append(Entry{row.id()});
        }
        // Cleared once placed, so the bar is listed once; if its message is not among the rows on
        // screen, it follows them all instead.
        if (hover && hover->bubble().id == row.id()) {
            listed.append(Entry{{}, hover});
            hover = nullptr;
        }
    }
    if (hover)
        listed.append(Entry{{}, hover});
    // The keyboard's row stays listed while it has the focus.
    if (!m_focusRow.isEmpty() && !shown.contains(m_focusRow) && indexOf(m_focusRow) >= 0 && hasFocus()
        && !m_rowWidgets.contains(m_focusRow))
        listed.append(Entry{m_focusRow});
    for (QWidget* widget : {static_cast<QWidget*>(m_toEnd), static_cast<QWidget*>(m_slot)}) {
        if (widget && widget->isVisible())
            listed.append(Entry{{}, widget});
    }
    // Swapped in only when complete, so nothing called while the list is being built sees half of
    // it.
    m_readEntries = std::move(listed);
    return m_readEntries.size();
}

qsizetype TranscriptView::partCount(const QString& row) const
{
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(indexOf(row)));
    return spotted ? spotted->spots().size() : 0;
}

// A part is known by its position in the row's spots, written as a decimal number, and the other
// methods turn it back with toLongLong(). The id therefore means something only for the row's
// present layout and must be checked again after a change.
QString TranscriptView::partId(const QString&, qsizetype index) const
{
    return QString::number(index);
}

// Whether a key still names something. elementRole(), elementText() and elementRect() look up rows
// or spots without checking them, so they count on a key that passes here.
bool TranscriptView::holds(const Key& key) const
{
    const qsizetype index = indexOf(key.row);
    if (index < 0)
        return false;
    if (key.part.isEmpty())
        return true;
    // In a row with three spots, "0" to "2" hold; "3" is past the end, "-1" parses but is below
    // zero, and "x" is no number at all.
    bool number = false;
    const qsizetype spot = key.part.toLongLong(&number);
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(index));
    return number && spotted && spot >= 0 && spot < spotted->spots().size();
}

// The row must exist, as its index is used unchecked. Message bubbles and other rows not named
// below are list items.
QAccessible::Role TranscriptView::elementRole(const Key& key) const
{
    if (!key.part.isEmpty())
        return QAccessible::Button;
    const ChatRow& row = m_layouts->at(indexOf(key.row));
    if (row.get<ChatRow::Unread>())
        return QAccessible::Separator;
    if (row.get<ChatRow::Stamp>() || row.get<ChatRow::Notice>())
        return QAccessible::StaticText;
    if (row.get<ChatRow::Thread>())
        return QAccessible::Button;
    return QAccessible::ListItem;
}

QString TranscriptView::elementText(const Key& key, QAccessible::Text kind) const
{
    const qsizetype index = indexOf(key.row);
    if (!key.part.isEmpty()) {
        // A clickable place has a name only, no description or value.
        if (kind != QAccessible::Name)
            return {};
        const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(index));
        return spotted->spots()[key.part.toLongLong()].spoken();
    }
    if (kind == QAccessible::Name)
        return spokenRow(key.row);
    if (kind == QAccessible::Description) {
        // A row's description is its time of day, taken from milliseconds since the epoch, with
        // any fraction cut off. A row that has no time gets an empty description.
        if (const std::optional<double> ms = rowTime(index)) {
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
            return Chat::timeOfDay(date, ChatCalendar::current(), clockLocale());
        }
    }
    return {};
}

QRect TranscriptView::elementRect(const Key& key) const
{
    // toAlignedRect() rounds outwards so no edge is cut: a row from 10.4 to 50.2 is reported as 10
    // to 51.
    if (key.part.isEmpty()) {
        const std::optional<QRectF> local = rowRect(key.row);
        return local ? local->toAlignedRect() : QRect();
    }
    // Spots are measured from the corner of the row's content, so they are shifted by where that
    // stands: a spot at (8, 4) in content at (20, 100) is reported at (28, 104).
    const std::optional<QRectF> frame = const_cast<TranscriptView*>(this)->rowContentRect(key.row);
    if (!frame)
        return {};
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(indexOf(key.row)));
    return spotted->spots()[key.part.toLongLong()].rect.translated(frame->topLeft()).toAlignedRect();
}

QAccessible::State TranscriptView::elementState(const Key& key) const
{
    QAccessible::State state;
    // Parts get the plain state: the keyboard's place is kept by row, in m_focusRow, so a place
    // inside a row is never reported as focusable.
    if (!key.part.isEmpty())
        return state;
    state.readOnly = true;
    state.focusable = true;
    state.focused = hasFocus() && m_focusRow == key.row;
    // The focused row stays listed after it is scrolled away, so a listed row can well be outside
    // the viewport, or have no rectangle.
    const std::optional<QRectF> local = rowRect(key.row);
    if (!local || !local->intersects(QRectF(viewport()->rect())))
        state.offscreen = true;
    return state;
}

// The names offered here are what doElementAction() gets back and compares, so the two must draw
// on the same menu items and mention labels.
QStringList TranscriptView::elementActions(const Key& key) const
{
    if (!key.part.isEmpty())
        return {QAccessibleActionInterface::pressAction()};
    QStringList names;
    const RowLayout* row = readLayout(indexOf(key.row));
    if (!row)
        return names;
    // Tested before the clickable places, so a bubble offers its menu and mentions and not a
    // press, even if it has spots; those are pressed as parts.
    if (const auto* bubble = dynamic_cast<const BubbleLayout*>(row)) {
        for (const MessageActions::MenuItem& item : MessageActions::rightClickItems(bubble->inThread()))
            if (item.command != MessageActions::Command::separator)
                names.append(item.title);
        names.append(QAccessibleActionInterface::showMenuAction());
        for (const MentionAction& mention : bubble->mentionActions())
            names.append(mention.label);
    } else if (const SpottedLayout* spotted = transcriptReadingSpotted(row); spotted && !spotted->spots().isEmpty()) {
        names.append(QAccessibleActionInterface::pressAction());
    } else if (!spokenWidget(key.row).isEmpty()) {
        names.append(QAccessibleActionInterface::pressAction());
    }
    names.append(QAccessibleActionInterface::setFocusAction());
    return names;
}

// Handles a part first, then the standard actions, and takes any other name to be a menu title or
// mention label of a bubble. A name that matches nothing does nothing.
void TranscriptView::doElementAction(const Key& key, const QString& name)
{
    // Copied because the deferred actions run after this call has returned, when the caller's key
    // may be gone.
    const QString rowId = key.row;
    // Clicks and menus run their own turn (a menu its own loop): never
    // inside the caller's request.
    QPointer<TranscriptView> view = this;
    auto later = [view](std::function<void(TranscriptView&)> act) {
        QTimer::singleShot(0, view, [view, act] {
            if (view)
                act(*view);
        });
    };
    if (!key.part.isEmpty()) {
        const qsizetype spot = key.part.toLongLong();
        // What a click there does.
        later([rowId, spot](TranscriptView& at) {
            // Everything is looked up again when the click runs: by then the row may have gone or
            // been laid out with fewer spots, and the click is then dropped.
            const qsizetype index = at.indexOf(rowId);
            auto* spotted =
                index < 0 ? nullptr : const_cast<SpottedLayout*>(transcriptReadingSpotted(at.layoutFor(index)));
            const std::optional<QRectF> frame = at.rowContentRect(rowId);
            if (!spotted || !frame || spot >= spotted->spots().size())
                return;
            // The middle of the spot, in the content's own coordinates, stands in for the pointer;
            // the frame passed along says where that content is in the viewport.
            spotted->click(spotted->spots()[spot].rect.center(), RowPointer{*at.m_host, at.viewport(), *frame});
            at.viewport()->update();
        });
        return;
    }
    // Unlike a press or a menu, the focus is moved within the request itself.
    if (name == QAccessibleActionInterface::setFocusAction()) {
        setFocus(Qt::OtherFocusReason);
        setFocusRow(rowId);
        return;
    }
    if (name == QAccessibleActionInterface::pressAction()) {
        later([rowId](TranscriptView& at) { at.openRow(rowId); });
        return;
    }
    if (name == QAccessibleActionInterface::showMenuAction()) {
        later([rowId](TranscriptView& at) { at.showRowMenu(rowId); });
        return;
    }
    const auto* bubble = dynamic_cast<const BubbleLayout*>(readLayout(indexOf(rowId)));
    if (!bubble)
        return;
    for (const MessageActions::MenuItem& item : MessageActions::rightClickItems(bubble->inThread())) {
        // Titles are matched as shown, and separators are passed over as they were never offered.
        // The first match wins, and a menu title goes before a mention with the same label.
        if (item.command == MessageActions::Command::separator || item.title != name)
            continue;
        // The message is taken by value, since the layout it comes from may be let go before the
        // command runs.
        const Bubble message = bubble->bubble();
        const MessageActions::Command command = item.command;
        later([message, command, rowId](TranscriptView& at) {
            MessageMenu::perform(MessageMenu::Target{at.m_parts.menus, at.m_control, message, at.agentId(),
                                                     at.viewport(), at.window(), at.bubbleSpot(rowId)},
                                 command);
        });
        return;
    }
    for (const MentionAction& mention : bubble->mentionActions()) {
        if (mention.label == name) {
            openMention(mention.agentId, m_parts.rows.window, m_parts.rows.roster, m_store);
            return;
        }
    }
}

// Only a row's press and menu actions name a key; parts and the other actions have none.
QStringList TranscriptView::elementKeys(const Key& key, const QString& name) const
{
    if (!key.part.isEmpty())
        return {};
    if (name == QAccessibleActionInterface::pressAction())
        return {QStringLiteral("Return")};
    if (name == QAccessibleActionInterface::showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

// Names the keyboard's row whether or not the view has the focus now; elementState() is where
// hasFocus() is also asked. The part is empty because the focus rests on whole rows.
std::optional<AccessibleRows::Key> TranscriptView::focusKey() const
{
    return m_focusRow.isEmpty() ? std::nullopt : std::optional<Key>(Key{m_focusRow, {}});
}

} // namespace pelmar
