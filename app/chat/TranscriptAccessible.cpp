#include "app/chat/private/TranscriptAccessible.h"

#include "app/chat/private/ActivitySlot.h"
#include "app/chat/BubbleRow.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/Card.h"
#include "app/render/MentionClicks.h"
#include "app/render/MessageActions.h"
#include "app/render/RowSpots.h"
#include "app/state/AppContext.h"
#include "app/ui/Announcer.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/store/AppStore.h"
#include "core/transcript/RowWording.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace pelmar {

namespace {

QAccessibleInterface* transcriptAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TranscriptView*>(object))
        return new TranscriptAccessible(view);
    return nullptr;
}

// More rows than this new at once are a load, not arrivals.
constexpr qsizetype arrivingAtOnce = 6;

QString transcriptAccessibleText(const char* text)
{
    return QCoreApplication::translate("TranscriptView", text);
}

const SpottedLayout* transcriptSpotted(const RowLayout* layout)
{
    return dynamic_cast<const SpottedLayout*>(layout);
}

} // namespace

void TranscriptAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(transcriptAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TranscriptAccessible::TranscriptAccessible(TranscriptView* view) : QAccessibleWidget(view, QAccessible::List) {}

TranscriptAccessible::~TranscriptAccessible()
{
    if (!QCoreApplication::instance())
        return;
    for (const QAccessible::Id id : std::as_const(m_spots))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

TranscriptView* TranscriptAccessible::view() const
{
    return static_cast<TranscriptView*>(widget());
}

QString TranscriptAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return transcriptAccessibleText("Messages");
    return QAccessibleWidget::text(kind);
}

QList<QAccessibleInterface*> TranscriptAccessible::listed() const
{
    TranscriptView* transcript = view();
    QList<QAccessibleInterface*> listed;
    QList<QString> shown;
    // The bar of actions over the message under the pointer is read after
    // that message.
    HoverBar* hover = nullptr;
    for (HoverBar* bar : transcript->viewport()->findChildren<HoverBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            hover = bar;
    for (const qsizetype index : transcript->rowsOnScreen()) {
        const ChatRow& row = transcript->m_rows[index];
        if (QWidget* widget = transcript->m_rowWidgets.value(row.id())) {
            if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(widget))
                listed.append(own);
        } else {
            shown.append(row.id());
            listed.append(rowElement(row.id()));
        }
        if (hover && hover->bubble().id == row.id()) {
            if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(hover))
                listed.append(bar);
            hover = nullptr;
        }
    }
    if (hover)
        if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(hover))
            listed.append(bar);
    // The keyboard's row stays listed while it has the focus.
    if (!transcript->m_focusRow.isEmpty() && !shown.contains(transcript->m_focusRow)
        && transcript->indexOf(transcript->m_focusRow) >= 0 && transcript->hasFocus()
        && !transcript->m_rowWidgets.contains(transcript->m_focusRow)) {
        shown.append(transcript->m_focusRow);
        listed.append(rowElement(transcript->m_focusRow));
    }
    dropUnlisted(shown);
    for (QWidget* widget : {static_cast<QWidget*>(transcript->m_toEnd), static_cast<QWidget*>(transcript->m_slot)}) {
        if (widget && widget->isVisible())
            if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(widget))
                listed.append(own);
    }
    return listed;
}

void TranscriptAccessible::dropUnlisted(const QList<QString>& shown) const
{
    const QSet<QString> keep(shown.cbegin(), shown.cend());
    for (auto it = m_spots.begin(); it != m_spots.end();) {
        if (keep.contains(it.key().first)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_spots.erase(it);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_rows.erase(it);
    }
}

QAccessibleInterface* TranscriptAccessible::rowElement(const QString& rowId) const
{
    auto it = m_rows.constFind(rowId);
    if (it == m_rows.cend())
        it = m_rows.insert(rowId, QAccessible::registerAccessibleInterface(new TranscriptRowAccessible(view(), rowId)));
    return QAccessible::accessibleInterface(*it);
}

QAccessibleInterface* TranscriptAccessible::spotElement(const QString& rowId, int spot) const
{
    const std::pair<QString, int> key{rowId, spot};
    auto it = m_spots.constFind(key);
    if (it == m_spots.cend())
        it = m_spots.insert(
            key, QAccessible::registerAccessibleInterface(new TranscriptSpotAccessible(view(), rowId, spot)));
    return QAccessible::accessibleInterface(*it);
}

int TranscriptAccessible::childCount() const
{
    return int(listed().size());
}

QAccessibleInterface* TranscriptAccessible::child(int index) const
{
    const QList<QAccessibleInterface*> all = listed();
    return index >= 0 && index < all.size() ? all[index] : nullptr;
}

int TranscriptAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child ? int(listed().indexOf(const_cast<QAccessibleInterface*>(child))) : -1;
}

QAccessibleInterface* TranscriptAccessible::childAt(int x, int y) const
{
    const QList<QAccessibleInterface*> all = listed();
    // The buttons over the rows first.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->rect().contains(x, y))
            return *it;
    }
    return nullptr;
}

void TranscriptAccessible::markRinged(QWidget* rowWidget, bool ringed)
{
    if (auto* card = qobject_cast<Card*>(rowWidget)) {
        card->setRinged(ringed);
        if (Card* speaker = card->speaker(); speaker != card)
            speaker->setRinged(ringed);
    }
}

void TranscriptAccessible::rowsArrived(TranscriptView* view, bool freshChat)
{
    const QList<ChatRow>& rows = view->m_rows;
    // A chat's first rows, or many at once, are its history loading, not
    // news.
    qsizetype unheard = 0;
    for (qsizetype i = rows.size() - 1; i >= 0 && !view->m_heard.contains(rows[i].id()); --i)
        ++unheard;
    if (view->m_heard.isEmpty() || unheard > arrivingAtOnce)
        freshChat = true;
    if (freshChat) {
        view->m_heard.clear();
        view->m_heardWhenDone.clear();
        // Even an empty chat has been taken in: its first reply is news.
        view->m_heard.insert(QString());
        for (const ChatRow& row : rows)
            view->m_heard.insert(row.id());
        return;
    }
    // Only the chat in view speaks.
    const bool speaking = view->isVisible();
    QStringList said;
    auto tell = [&](const ChatRow& row) {
        const Bubble* bubble = row.get<Bubble>();
        if (!bubble || bubble->fromPerson)
            return;
        if (bubble->isStreaming) {
            view->m_heardWhenDone.insert(row.id());
            return;
        }
        view->m_heardWhenDone.remove(row.id());
        if (speaking)
            said.prepend(TranscriptRowAccessible::spokenRow(view, row.id()));
    };
    // New rows come at the end: back from there to the first one heard.
    for (qsizetype i = rows.size() - 1; i >= 0 && !view->m_heard.contains(rows[i].id()); --i) {
        view->m_heard.insert(rows[i].id());
        tell(rows[i]);
    }
    if (!view->m_heardWhenDone.isEmpty()) {
        const QSet<QString> waiting = view->m_heardWhenDone;
        for (const QString& id : waiting) {
            const qsizetype index = view->indexOf(id);
            if (index < 0)
                view->m_heardWhenDone.remove(id);
            else if (const Bubble* bubble = rows[index].get<Bubble>(); bubble && !bubble->isStreaming)
                tell(rows[index]);
        }
    }
    for (const QString& words : std::as_const(said))
        Announcer::say(view, words);
}

void TranscriptAccessible::focusMoved(TranscriptView* view)
{
    const bool on = view->hasFocus();
    for (auto it = view->m_rowWidgets.cbegin(); it != view->m_rowWidgets.cend(); ++it)
        markRinged(it.value(), on && it.key() == view->focusRow());
    if (!QAccessible::isActive() || view->focusRow().isEmpty() || !on)
        return;
    const qsizetype index = view->indexOf(view->focusRow());
    if (index < 0)
        return;
    if (view->m_kinds.kind(std::as_const(view->m_rows)[index]).hasWidget()) {
        QWidget* widget = view->m_rowWidgets.value(view->focusRow());
        auto* card = qobject_cast<Card*>(widget);
        if (!card) {
            // Its widget is made as the row comes into view.
            if (!widget) {
                QPointer<TranscriptView> later(view);
                const QString rowId = view->focusRow();
                QTimer::singleShot(0, view, [later, rowId] {
                    if (later && later->focusRow() == rowId && later->m_rowWidgets.contains(rowId))
                        focusMoved(later);
                });
            }
            return;
        }
        QAccessibleEvent event(card->speaker(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        return;
    }
    auto* own = static_cast<TranscriptAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!own)
        return;
    QAccessibleEvent event(own->rowElement(view->focusRow()), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// --- One row ----------------------------------------------------------------

TranscriptRowAccessible::TranscriptRowAccessible(TranscriptView* view, QString rowId)
    : m_view(view), m_rowId(std::move(rowId))
{
}

const RowLayout* TranscriptRowAccessible::layout() const
{
    if (!m_view)
        return nullptr;
    const qsizetype index = m_view->indexOf(m_rowId);
    return index < 0 ? nullptr : m_view->layoutFor(index);
}

bool TranscriptRowAccessible::isValid() const
{
    return m_view && m_view->indexOf(m_rowId) >= 0;
}

QWindow* TranscriptRowAccessible::window() const
{
    if (!m_view)
        return nullptr;
    QWidget* top = m_view->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* TranscriptRowAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

int TranscriptRowAccessible::childCount() const
{
    const SpottedLayout* spotted = transcriptSpotted(layout());
    return spotted ? int(spotted->spots().size()) : 0;
}

QAccessibleInterface* TranscriptRowAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto* own = static_cast<TranscriptAccessible*>(QAccessible::queryAccessibleInterface(m_view.data()));
    return own ? own->spotElement(m_rowId, index) : nullptr;
}

int TranscriptRowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* TranscriptRowAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* spot = child(i);
        if (spot && spot->rect().contains(x, y))
            return spot;
    }
    return nullptr;
}

QString TranscriptRowAccessible::words() const
{
    return m_view ? spokenRow(m_view, m_rowId) : QString();
}

QString TranscriptRowAccessible::spokenRow(TranscriptView* view, const QString& rowId)
{
    const qsizetype index = view->indexOf(rowId);
    const RowLayout* row = index < 0 ? nullptr : view->layoutFor(index);
    if (!row)
        return {};
    QString words = row->accessibleText();
    if (!words.isEmpty()) {
        // Every message is read with who wrote it: the user's own as
        // "You", an agent's in a chat of one with the chat's agent (a
        // group's rows name their authors themselves).
        if (const Bubble* bubble = std::as_const(view->m_rows)[index].get<Bubble>()) {
            if (bubble->fromPerson)
                return transcriptAccessibleText("You") + u": " + words;
            if (!bubble->author && view->m_agent && !view->m_agent->name.isEmpty())
                return view->m_agent->name + u": " + words;
        }
        return words;
    }
    // A row whose clickable places are all it says.
    if (const SpottedLayout* spotted = transcriptSpotted(row)) {
        QStringList parts;
        for (const RowSpot& spot : spotted->spots())
            if (!spot.spoken().isEmpty())
                parts.append(spot.spoken());
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

QString TranscriptRowAccessible::text(QAccessible::Text kind) const
{
    if (!m_view)
        return {};
    if (kind == QAccessible::Name)
        return words();
    if (kind == QAccessible::Description) {
        const qsizetype index = m_view->indexOf(m_rowId);
        if (const std::optional<double> ms = m_view->rowTime(index)) {
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
            return Chat::timeOfDay(date, ChatCalendar::current(), clockLocale());
        }
    }
    return {};
}

QRect TranscriptRowAccessible::rect() const
{
    if (!m_view)
        return {};
    const std::optional<QRectF> local = m_view->rowRect(m_rowId);
    if (!local)
        return {};
    const QRect aligned = local->toAlignedRect();
    return QRect(m_view->viewport()->mapToGlobal(aligned.topLeft()), aligned.size());
}

QAccessible::Role TranscriptRowAccessible::role() const
{
    const qsizetype index = m_view ? m_view->indexOf(m_rowId) : -1;
    if (index < 0)
        return QAccessible::NoRole;
    const ChatRow& row = m_view->m_rows[index];
    if (row.get<ChatRow::Unread>())
        return QAccessible::Separator;
    if (row.get<ChatRow::Stamp>() || row.get<ChatRow::Notice>())
        return QAccessible::StaticText;
    if (row.get<ChatRow::Thread>())
        return QAccessible::Button;
    return QAccessible::ListItem;
}

QAccessible::State TranscriptRowAccessible::state() const
{
    QAccessible::State state;
    if (!m_view) {
        state.invalid = true;
        return state;
    }
    state.readOnly = true;
    state.focusable = true;
    state.focused = m_view->hasFocus() && m_view->focusRow() == m_rowId;
    const std::optional<QRectF> local = m_view->rowRect(m_rowId);
    if (!local || !local->intersects(QRectF(m_view->viewport()->rect())))
        state.offscreen = true;
    if (!m_view->isVisible())
        state.invisible = true;
    return state;
}

void* TranscriptRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
}

QStringList TranscriptRowAccessible::actionNames() const
{
    QStringList names;
    const RowLayout* row = layout();
    if (!row)
        return names;
    if (const auto* bubble = dynamic_cast<const BubbleLayout*>(row)) {
        for (const MessageActions::MenuItem& item : MessageActions::rightClickItems(bubble->inThread()))
            if (item.command != MessageActions::Command::separator)
                names.append(item.title);
        names.append(showMenuAction());
        for (const MentionAction& mention : bubble->mentionActions())
            names.append(mention.label);
    } else if (const SpottedLayout* spotted = transcriptSpotted(row); spotted && !spotted->spots().isEmpty()) {
        names.append(pressAction());
    }
    names.append(setFocusAction());
    return names;
}

void TranscriptRowAccessible::doAction(const QString& name)
{
    if (!m_view)
        return;
    QPointer<TranscriptView> view = m_view;
    const QString rowId = m_rowId;
    if (name == setFocusAction()) {
        view->setFocus(Qt::OtherFocusReason);
        view->setFocusRow(rowId);
        return;
    }
    // Menus run their own loop: never inside the caller's request.
    auto later = [view](std::function<void(TranscriptView&)> act) {
        QTimer::singleShot(0, view, [view, act] {
            if (view)
                act(*view);
        });
    };
    if (name == pressAction()) {
        later([rowId](TranscriptView& at) { at.openRow(rowId); });
        return;
    }
    if (name == showMenuAction()) {
        later([rowId](TranscriptView& at) { at.showRowMenu(rowId); });
        return;
    }
    const auto* bubble = dynamic_cast<const BubbleLayout*>(layout());
    if (!bubble)
        return;
    for (const MessageActions::MenuItem& item : MessageActions::rightClickItems(bubble->inThread())) {
        if (item.command == MessageActions::Command::separator || item.title != name)
            continue;
        const Bubble message = bubble->bubble();
        const MessageActions::Command command = item.command;
        later([message, command](TranscriptView& at) {
            MessageMenu::perform(MessageMenu::Target{TapbackParts::of(at.m_context), at.m_control, message,
                                                     at.agentId(), {}, at.window()},
                                 command);
        });
        return;
    }
    for (const MentionAction& mention : bubble->mentionActions()) {
        if (mention.label == name) {
            openMention(mention.agentId, view->m_context.window(), view->m_context.store());
            return;
        }
    }
}

QStringList TranscriptRowAccessible::keyBindingsForAction(const QString& name) const
{
    if (name == pressAction())
        return {QStringLiteral("Return")};
    if (name == showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

QString TranscriptRowAccessible::text(int start, int end) const
{
    const QString all = words();
    if (end < 0 || end > all.size())
        end = int(all.size());
    start = std::clamp(start, 0, end);
    return all.mid(start, end - start);
}

int TranscriptRowAccessible::characterCount() const
{
    return int(words().size());
}

QString TranscriptRowAccessible::attributes(int offset, int* start, int* end) const
{
    Q_UNUSED(offset);
    *start = 0;
    *end = characterCount();
    return {};
}

// --- One clickable place ------------------------------------------------------

TranscriptSpotAccessible::TranscriptSpotAccessible(TranscriptView* view, QString rowId, int spot)
    : m_view(view), m_rowId(std::move(rowId)), m_spot(spot)
{
}

bool TranscriptSpotAccessible::isValid() const
{
    if (!m_view)
        return false;
    const qsizetype index = m_view->indexOf(m_rowId);
    const SpottedLayout* spotted = index < 0 ? nullptr : transcriptSpotted(m_view->layoutFor(index));
    return spotted && m_spot < spotted->spots().size();
}

QWindow* TranscriptSpotAccessible::window() const
{
    if (!m_view)
        return nullptr;
    QWidget* top = m_view->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* TranscriptSpotAccessible::parent() const
{
    auto* own = m_view ? static_cast<TranscriptAccessible*>(QAccessible::queryAccessibleInterface(m_view.data()))
                       : nullptr;
    return own ? own->rowElement(m_rowId) : nullptr;
}

QString TranscriptSpotAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || kind != QAccessible::Name)
        return {};
    const SpottedLayout* spotted = transcriptSpotted(m_view->layoutFor(m_view->indexOf(m_rowId)));
    return spotted->spots()[m_spot].spoken();
}

QRect TranscriptSpotAccessible::rect() const
{
    if (!isValid())
        return {};
    const std::optional<QRectF> frame = m_view->rowContentRect(m_rowId);
    if (!frame)
        return {};
    const SpottedLayout* spotted = transcriptSpotted(m_view->layoutFor(m_view->indexOf(m_rowId)));
    const QRect local = spotted->spots()[m_spot].rect.translated(frame->topLeft()).toAlignedRect();
    return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State TranscriptSpotAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (!m_view->isVisible())
        state.invisible = true;
    return state;
}

void* TranscriptSpotAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

void TranscriptSpotAccessible::doAction(const QString& name)
{
    if (name != pressAction() || !isValid())
        return;
    QPointer<TranscriptView> view = m_view;
    const QString rowId = m_rowId;
    const int spot = m_spot;
    // What a click there does, on the next turn (it may open a menu).
    QTimer::singleShot(0, view, [view, rowId, spot] {
        if (!view)
            return;
        const qsizetype index = view->indexOf(rowId);
        auto* spotted = index < 0 ? nullptr : const_cast<SpottedLayout*>(transcriptSpotted(view->layoutFor(index)));
        const std::optional<QRectF> frame = view->rowContentRect(rowId);
        if (!spotted || !frame || spot >= spotted->spots().size())
            return;
        spotted->click(spotted->spots()[spot].rect.center(), RowPointer{*view->m_host, view->viewport(), *frame});
        view->viewport()->update();
    });
}

} // namespace pelmar
