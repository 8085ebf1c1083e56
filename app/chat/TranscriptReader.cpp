// What the transcript tells assistive technology: the rows on screen (a
// card's row is its card), each painted row's clickable places as buttons
// inside it, where the keyboard is, and the agents' messages as they arrive.
// Only the rows on screen: a screen reader counts a list's items by asking
// every child its role, one call each, and a long chat's would stall the window.

#include "app/chat/private/TranscriptReader.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/TranscriptLayouts.h"
#include "app/chat/private/TranscriptScroller.h"
#include "app/kit/Card.h"
#include "app/render/MessageActions.h"
#include "app/render/RowSpots.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Announcer.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/transcript/RowWording.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace pelmar {

namespace {

// More rows than this new at once are a load, not arrivals.
constexpr qsizetype transcriptReadingAtOnce = 6;

QString transcriptReadingText(const char* text)
{
    return QCoreApplication::translate("TranscriptView", text);
}

const SpottedLayout* transcriptReadingSpotted(const RowLayout* layout)
{
    return dynamic_cast<const SpottedLayout*>(layout);
}

} // namespace

TranscriptReader::TranscriptReader(QWidget& list, QWidget& surface, TranscriptLayouts& rows,
                                   const TranscriptScroller& scroll, Reads reads, Asks asks)
    : m_list(list), m_surface(surface), m_layouts(rows), m_scroll(scroll), m_reads(std::move(reads)),
      m_asks(std::move(asks))
{
}

// --- The news ---------------------------------------------------------------

void TranscriptReader::tellFocus()
{
    m_asks.ring();
    const QString focusRow = m_reads.focusRow();
    if (!QAccessible::isActive() || focusRow.isEmpty() || !m_reads.focused())
        return;
    const qsizetype index = m_layouts.indexOf(focusRow);
    if (index < 0)
        return;
    if (m_layouts.kind(index).hasWidget()) {
        QWidget* widget = m_reads.rowWidget(focusRow);
        auto* card = qobject_cast<Card*>(widget);
        // A widget that reads as one of the rows (a call's record).
        if (!card && !spokenWidget(focusRow).isEmpty()) {
            AccessibleList::tellFocus(&m_list, {focusRow, {}});
            return;
        }
        if (!card) {
            // Its widget is made as the row comes into view.
            if (!widget) {
                QTimer::singleShot(0, &m_list, [this, focusRow] {
                    if (m_reads.focusRow() == focusRow && m_reads.rowWidget(focusRow))
                        tellFocus();
                });
            }
            return;
        }
        m_asks.toldCard(focusRow);
        QAccessibleEvent event(card->speaker(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return;
    }
    AccessibleList::tellFocus(&m_list, {focusRow, {}});
}

void TranscriptReader::tellArrivals(bool freshChat)
{
    const QList<ChatRow>& rows = m_layouts.rows();
    // A chat's first rows, or many at once, are its history loading, not
    // news. Counting stops once the rows are too many to be news: a chat
    // opened on a long history would otherwise look up every row's id.
    qsizetype unheard = 0;
    if (!m_heard.isEmpty()) {
        for (qsizetype i = rows.size() - 1;
             i >= 0 && unheard <= transcriptReadingAtOnce && !m_heard.contains(rows[i].id(), i); --i)
            ++unheard;
    }
    if (m_heard.isEmpty() || unheard > transcriptReadingAtOnce)
        freshChat = true;
    if (freshChat) {
        m_heardWhenDone.clear();
        m_heard.takeIn(rows);
        // Even an empty chat has been taken in: its first reply is news.
        m_heard.insert(QString());
        return;
    }
    // Only the chat in view speaks.
    const bool speaking = m_list.isVisible();
    QStringList said;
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
        m_heard.insert(rows[i].id());
        tell(rows[i]);
    }
    if (!m_heardWhenDone.isEmpty()) {
        const QSet<QString> waiting = m_heardWhenDone;
        for (const QString& id : waiting) {
            const qsizetype index = m_layouts.indexOf(id);
            if (index < 0)
                m_heardWhenDone.remove(id);
            else if (const Bubble* bubble = rows[index].get<Bubble>(); bubble && !bubble->isStreaming)
                tell(rows[index]);
        }
    }
    for (const QString& words : std::as_const(said))
        Announcer::say(&m_list, words);
}

// --- What is listed ---------------------------------------------------------

const RowLayout* TranscriptReader::readLayout(qsizetype index) const
{
    // Laid out (and its height measured) on first ask, as a paint would.
    return index < 0 ? nullptr : m_layouts.layoutFor(index);
}

QString TranscriptReader::spokenWidget(const QString& rowId) const
{
    const qsizetype index = m_layouts.indexOf(rowId);
    QWidget* widget = m_reads.rowWidget(rowId);
    if (index < 0 || !widget || qobject_cast<Card*>(widget))
        return {};
    return m_layouts.kind(index).spokenWidget(widget);
}

QString TranscriptReader::spokenRow(const QString& rowId) const
{
    if (QString words = spokenWidget(rowId); !words.isEmpty())
        return words;
    const qsizetype index = m_layouts.indexOf(rowId);
    const RowLayout* row = readLayout(index);
    if (!row)
        return {};
    QString words = row->accessibleText();
    if (!words.isEmpty()) {
        // Every message is read with who wrote it: the user's own as
        // "You", an agent's in a chat of one with the chat's agent (a
        // group's rows name their authors themselves).
        if (const Bubble* bubble = m_layouts.at(index).get<Bubble>()) {
            if (bubble->fromPerson)
                return transcriptReadingText("You") + u": " + words;
            if (const QString name = m_reads.agentName(); !bubble->author && !name.isEmpty())
                return name + u": " + words;
        }
        return words;
    }
    // A row whose clickable places are all it says.
    if (const SpottedLayout* spotted = transcriptReadingSpotted(row)) {
        QStringList parts;
        for (const RowSpot& spot : spotted->spots())
            if (!spot.spoken().isEmpty())
                parts.append(spot.spoken());
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

QString TranscriptReader::listName(const QString& ownName) const
{
    return ownName.isEmpty() ? transcriptReadingText("Messages") : QString();
}

qsizetype TranscriptReader::accessibleCount() const
{
    QList<Entry> listed;
    QSet<QString> shown;
    // The bar of actions over the message under the pointer is read after
    // that message.
    HoverBar* hover = nullptr;
    for (HoverBar* bar : m_surface.findChildren<HoverBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            hover = bar;
    for (const qsizetype index : m_reads.rowsOnScreen()) {
        const ChatRow& row = m_layouts.at(index);
        if (QWidget* widget = m_reads.rowWidget(row.id()); widget && spokenWidget(row.id()).isEmpty()) {
            listed.append(Entry{{}, widget});
        } else {
            shown.insert(row.id());
            listed.append(Entry{row.id()});
        }
        if (hover && hover->bubble().id == row.id()) {
            listed.append(Entry{{}, hover});
            hover = nullptr;
        }
    }
    if (hover)
        listed.append(Entry{{}, hover});
    // The keyboard's row stays listed while it has the focus.
    const QString focusRow = m_reads.focusRow();
    if (!focusRow.isEmpty() && !shown.contains(focusRow) && m_layouts.indexOf(focusRow) >= 0 && m_reads.focused()
        && !m_reads.rowWidget(focusRow))
        listed.append(Entry{focusRow});
    for (QWidget* widget : m_reads.after()) {
        if (widget && widget->isVisible())
            listed.append(Entry{{}, widget});
    }
    m_readEntries = std::move(listed);
    return m_readEntries.size();
}

qsizetype TranscriptReader::partCount(const QString& row) const
{
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(m_layouts.indexOf(row)));
    return spotted ? spotted->spots().size() : 0;
}

bool TranscriptReader::holds(const Key& key) const
{
    const qsizetype index = m_layouts.indexOf(key.row);
    if (index < 0)
        return false;
    if (key.part.isEmpty())
        return true;
    bool number = false;
    const qsizetype spot = key.part.toLongLong(&number);
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(index));
    return number && spotted && spot >= 0 && spot < spotted->spots().size();
}

QAccessible::Role TranscriptReader::elementRole(const Key& key) const
{
    if (!key.part.isEmpty())
        return QAccessible::Button;
    const ChatRow& row = m_layouts.at(m_layouts.indexOf(key.row));
    if (row.get<ChatRow::Unread>())
        return QAccessible::Separator;
    if (row.get<ChatRow::Stamp>() || row.get<ChatRow::Notice>())
        return QAccessible::StaticText;
    if (row.get<ChatRow::Thread>())
        return QAccessible::Button;
    return QAccessible::ListItem;
}

QString TranscriptReader::elementText(const Key& key, QAccessible::Text kind) const
{
    const qsizetype index = m_layouts.indexOf(key.row);
    if (!key.part.isEmpty()) {
        if (kind != QAccessible::Name)
            return {};
        const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(index));
        return spotted->spots()[key.part.toLongLong()].spoken();
    }
    if (kind == QAccessible::Name)
        return spokenRow(key.row);
    if (kind == QAccessible::Description) {
        if (const std::optional<double> ms = m_layouts.rowTime(index)) {
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
            return Chat::timeOfDay(date, ChatCalendar::current(), clockLocale());
        }
    }
    return {};
}

QRect TranscriptReader::elementRect(const Key& key) const
{
    if (key.part.isEmpty()) {
        const std::optional<QRectF> local = m_scroll.rowRect(key.row);
        return local ? local->toAlignedRect() : QRect();
    }
    const std::optional<QRectF> frame = m_reads.rowContentRect(key.row);
    if (!frame)
        return {};
    const SpottedLayout* spotted = transcriptReadingSpotted(readLayout(m_layouts.indexOf(key.row)));
    return spotted->spots()[key.part.toLongLong()].rect.translated(frame->topLeft()).toAlignedRect();
}

QAccessible::State TranscriptReader::elementState(const Key& key) const
{
    QAccessible::State state;
    if (!key.part.isEmpty())
        return state;
    state.readOnly = true;
    state.focusable = true;
    state.focused = m_reads.focused() && m_reads.focusRow() == key.row;
    const std::optional<QRectF> local = m_scroll.rowRect(key.row);
    if (!local || !local->intersects(QRectF(m_surface.rect())))
        state.offscreen = true;
    return state;
}

QStringList TranscriptReader::elementActions(const Key& key) const
{
    if (!key.part.isEmpty())
        return {QAccessibleActionInterface::pressAction()};
    QStringList names;
    const RowLayout* row = readLayout(m_layouts.indexOf(key.row));
    if (!row)
        return names;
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

void TranscriptReader::doElementAction(const Key& key, const QString& name)
{
    const QString rowId = key.row;
    // Clicks and menus run their own turn (a menu its own loop): never
    // inside the caller's request.
    QPointer<QWidget> list = &m_list;
    auto later = [list](std::function<void()> act) {
        QTimer::singleShot(0, list, [list, act] {
            if (list)
                act();
        });
    };
    if (!key.part.isEmpty()) {
        // What a click there does.
        const qsizetype spot = key.part.toLongLong();
        later([this, rowId, spot] { m_asks.clickSpot(rowId, spot); });
        return;
    }
    if (name == QAccessibleActionInterface::setFocusAction()) {
        m_asks.focusRow(rowId);
        return;
    }
    if (name == QAccessibleActionInterface::pressAction()) {
        later([this, rowId] { m_asks.openRow(rowId); });
        return;
    }
    if (name == QAccessibleActionInterface::showMenuAction()) {
        later([this, rowId] { m_asks.showRowMenu(rowId); });
        return;
    }
    const auto* bubble = dynamic_cast<const BubbleLayout*>(readLayout(m_layouts.indexOf(rowId)));
    if (!bubble)
        return;
    for (const MessageActions::MenuItem& item : MessageActions::rightClickItems(bubble->inThread())) {
        if (item.command == MessageActions::Command::separator || item.title != name)
            continue;
        const Bubble message = bubble->bubble();
        const MessageActions::Command command = item.command;
        later([this, message, command, rowId] { m_asks.perform(message, command, rowId); });
        return;
    }
    for (const MentionAction& mention : bubble->mentionActions()) {
        if (mention.label == name) {
            m_asks.openMention(mention.agentId);
            return;
        }
    }
}

QStringList TranscriptReader::elementKeys(const Key& key, const QString& name) const
{
    if (!key.part.isEmpty())
        return {};
    if (name == QAccessibleActionInterface::pressAction())
        return {QStringLiteral("Return")};
    if (name == QAccessibleActionInterface::showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

std::optional<TranscriptReader::Key> TranscriptReader::focusKey() const
{
    const QString focusRow = m_reads.focusRow();
    return focusRow.isEmpty() ? std::nullopt : std::optional<Key>(Key{focusRow, {}});
}

} // namespace pelmar
