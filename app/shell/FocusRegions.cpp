#include "app/shell/FocusRegions.h"

#include "app/chat/ChatPane.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/kit/ChatHeader.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/MainScreen.h"
#include "app/sidebar/AgentList.h"
#include "app/ui/FocusRing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace pelmar {

namespace {

bool tabStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(widget->window()) && widget->isEnabled()
        && !widget->focusProxy();
}

ChatPane* shownChatPane(QWidget* centre)
{
    for (ChatPane* pane : centre->findChildren<ChatPane*>()) {
        if (pane->isVisible())
            return pane;
    }
    return nullptr;
}

} // namespace

FocusRegions::FocusRegions(MainScreen& screen) : QObject(&screen), m_screen(screen), m_object(&screen)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!now) {
            // Lost inside the window, not to another window: given a home
            // once whatever took it away has done so.
            if (old && old->window() == m_screen.window() && QApplication::activeWindow() == m_screen.window())
                QTimer::singleShot(0, this, &FocusRegions::keepKeyboard);
            return;
        }
        // Only where the keyboard took it: the focus a window gives its
        // first control, or a click's, is no place to come back to.
        if (!FocusRing::instance() || !FocusRing::instance()->keyboardMode())
            return;
        const QList<QWidget*> all{m_screen.sidebarColumn(), m_screen.centreColumn(), m_screen.paneColumn()};
        for (int i = 0; i < int(all.size()); ++i) {
            if (all[i] && all[i]->isAncestorOf(now))
                m_last[size_t(i)] = now;
        }
    });
}

FocusRegions::~FocusRegions() = default;

QList<QWidget*> FocusRegions::readingOrder() const
{
    // The blocks in reading order; each takes its controls not taken yet.
    QList<QWidget*> blocks{m_screen.sidebarColumn()};
    ChatPane* chat = shownChatPane(m_screen.centreColumn());
    if (chat) {
        blocks << chat->chatHeader() << chat->threadHeader() << chat->transcript() << chat->composer();
    }
    blocks << m_screen.centreColumn() << m_screen.paneColumn();

    // The chain as it is, from the window round.
    QWidget* window = m_screen.window();
    QList<QWidget*> chain;
    for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
        if (chain.size() > 100000)
            break;
        if (m_screen.isAncestorOf(at) && tabStop(at))
            chain.append(at);
    }
    // The transcript's cards are made as they scroll in, in any order:
    // their controls go by their rows, top to bottom, each card's own in
    // the order it made them.
    if (TranscriptView* view = chat ? chat->transcript() : nullptr) {
        QHash<const QWidget*, int> rowOf;
        const auto& rows = view->rows();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (const QWidget* card = view->rowWidget(rows[i].id()))
                rowOf.insert(card, i);
        }
        auto rowIndex = [&](const QWidget* widget) {
            for (const QWidget* at = widget; at && at != view; at = at->parentWidget()) {
                if (const auto found = rowOf.constFind(at); found != rowOf.constEnd())
                    return *found;
            }
            return -1;
        };
        QList<qsizetype> places;
        QList<QWidget*> inCards;
        for (qsizetype i = 0; i < chain.size(); ++i) {
            if (view->isAncestorOf(chain[i]) && rowIndex(chain[i]) >= 0) {
                places.append(i);
                inCards.append(chain[i]);
            }
        }
        std::stable_sort(inCards.begin(), inCards.end(),
                         [&](const QWidget* a, const QWidget* b) { return rowIndex(a) < rowIndex(b); });
        for (qsizetype i = 0; i < places.size(); ++i)
            chain[places[i]] = inCards[i];
    }
    QList<QWidget*> order;
    QSet<QWidget*> taken;
    for (QWidget* block : std::as_const(blocks)) {
        if (!block)
            continue;
        for (QWidget* widget : std::as_const(chain)) {
            if (!taken.contains(widget) && (widget == block || block->isAncestorOf(widget))) {
                order.append(widget);
                taken.insert(widget);
            }
        }
    }
    // The layers over the screen keep their own order, after it.
    for (QWidget* widget : std::as_const(chain)) {
        if (!taken.contains(widget))
            order.append(widget);
    }
    return order;
}

void FocusRegions::arrange()
{
    const QList<QWidget*> order = readingOrder();
    for (qsizetype i = 1; i < order.size(); ++i) {
        if (order[i - 1]->nextInFocusChain() != order[i])
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

QList<FocusRegions::Region> FocusRegions::regions() const
{
    // The sidebar, the chat's transcript and its composer (or the centre as
    // a whole when it shows no chat), and the side pane.
    QList<Region> all{{m_screen.sidebarColumn(), nullptr, 0}};
    if (ChatPane* chat = shownChatPane(m_screen.centreColumn())) {
        auto* composer = qobject_cast<Composer*>(chat->composer());
        QWidget* field = composer && composer->field() && composer->field()->isVisible() ? composer->field() : nullptr;
        if (chat->transcript() && chat->transcript()->isVisible())
            all.append({chat, chat->transcript(), 1});
        if (field)
            all.append({chat->composer(), field, 1});
    } else {
        all.append({m_screen.centreColumn(), nullptr, 1});
    }
    all.append({m_screen.paneColumn(), nullptr, 2});
    QList<Region> shown;
    for (Region& region : all) {
        if (!region.area || !region.area->isVisible() || region.area->width() <= 0)
            continue;
        if (!region.entry)
            region.entry = entryOf(region.area, region.column);
        if (region.entry)
            shown.append(region);
    }
    return shown;
}

QWidget* FocusRegions::entryOf(QWidget* region, int column) const
{
    if (QWidget* last = m_last[size_t(column)]; last && last->isVisible() && region->isAncestorOf(last) && tabStop(last))
        return last;
    // The sidebar's list, else the first control.
    if (region == m_screen.sidebarColumn()) {
        if (auto* list = region->findChild<AgentList*>(); list && list->isVisible())
            return list;
    }
    for (QWidget* at = region->nextInFocusChain(); at && at != region; at = at->nextInFocusChain()) {
        if (!region->isAncestorOf(at))
            continue;
        if (tabStop(at) && at->isVisible())
            return at;
    }
    return nullptr;
}

bool FocusRegions::cycle(bool forward)
{
    const QList<Region> shown = regions();
    if (shown.isEmpty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The innermost region holding the keyboard (the composer lies in the
    // chat's).
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (focus && (shown[i].area == focus || shown[i].area->isAncestorOf(focus))
            && (at < 0 || shown[at].area->isAncestorOf(shown[i].area)))
            at = i;
    }
    const qsizetype n = shown.size();
    // The floating stop comes after the last region.
    const bool floating = m_floating.shown && m_floating.take && m_floating.shown();
    const qsizetype stops = n + (floating ? 1 : 0);
    const qsizetype next = at < 0 ? (forward ? 0 : stops - 1) : ((at + (forward ? 1 : -1)) % stops + stops) % stops;
    if (next == n) {
        m_floating.take();
        return true;
    }
    shown[next].entry->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FocusRegions::keepKeyboard()
{
    // The keyboard went nowhere (what had it was taken away, an answered
    // card's buttons among them): it comes to the chat's composer, else to
    // the first region, so that keys and F6 keep working.
    QWidget* window = m_screen.window();
    if (!window || QApplication::activeWindow() != window || QApplication::focusWidget())
        return;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    const QList<Region> shown = regions();
    for (const Region& region : shown) {
        if (qobject_cast<MessageField*>(region.entry)) {
            region.entry->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!shown.isEmpty())
        shown.first().entry->setFocus(Qt::OtherFocusReason);
}

bool FocusRegions::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing while the screen is being taken apart.
    if (!qobject_cast<MainScreen*>(m_object))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_screen.window())
            break;
        // Only keys on their way to the focused control, once (or to the
        // window, when nothing in it has the keyboard).
        if (QWidget* focus = QApplication::focusWidget(); focus ? widget != focus : widget != m_screen.window())
            break;
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(held & Qt::ControlModifier)
            && m_screen.isAncestorOf(widget)) {
            arrange();
            break;
        }
        if (key->key() == Qt::Key_F6 && (held == Qt::NoModifier || held == Qt::ShiftModifier)
            && (m_screen.isAncestorOf(widget) || widget == m_screen.window())) {
            // Not while a layer covers the screen: it keeps the keyboard.
            for (int i = 0; i < MainScreen::layerCount; ++i) {
                QWidget* layer = m_screen.layer(MainScreen::Layer(i));
                if (layer && layer->isVisible() && layer->isAncestorOf(widget))
                    return false;
            }
            if (cycle(held == Qt::NoModifier))
                return true;
        }
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        for (int i = 0; i < MainScreen::layerCount; ++i) {
            QWidget* layer = m_screen.layer(MainScreen::Layer(i));
            if (watched != layer)
                continue;
            QWidget* focus = QApplication::focusWidget();
            if (event->type() == QEvent::Show) {
                m_before[size_t(i)] = focus && !layer->isAncestorOf(focus) ? focus : nullptr;
            } else if (QWidget* before = m_before[size_t(i)]; before && before->isVisible()
                       && (!focus || layer->isAncestorOf(focus) || !focus->isVisible())) {
                before->setFocus(Qt::OtherFocusReason);
            }
            break;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelmar

#include "moc_FocusRegions.cpp"
