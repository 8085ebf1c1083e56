#include "app/shell/FocusRegions.h"

#include "app/chat/ChatPane.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/kit/ChatHeader.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/MainScreen.h"
#include "app/sidebar/AgentList.h"
#include "app/state/OverlayFlags.h"
#include "app/state/WindowState.h"
#include "app/ui/FocusReturn.h"
#include "app/ui/FocusRing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <utility>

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

namespace {

// A window of the application's own that stands over the main one while
// it shows (a menu, a dialog, a file dialog), as against a tooltip. One
// shown without taking the keyboard (the call banner) stands beside the
// window rather than over it: its showing and going move nothing.
bool standsOver(const QWidget* widget, const QWidget* main)
{
    if (!widget->isWindow() || widget == main)
        return false;
    if (widget->testAttribute(Qt::WA_ShowWithoutActivating) || widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Window:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// Whether a window of ours stands over `main` now.
bool anyStandsOver(const QWidget* main)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && standsOver(top, main))
            return true;
    }
    return false;
}

} // namespace

FocusRegions::FocusRegions(MainScreen& screen, WindowState& window, const OverlayFlags& flags)
    : QObject(&screen), m_screen(screen), m_window(window), m_flags(flags), m_object(&screen)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // What had the keyboard hid (a bar, a layer, a sheet closing): Qt
        // moved it on to the next control in the chain, which is no place
        // of anyone's choosing unless the closing thing chose it. The
        // sidebar and the side pane keep their own while they show; one
        // that closes with the keyboard in it closes like anything else.
        QWidget* top = m_screen.window();
        if (old && now && old != now && old->window() == top && now->window() == top && !old->isVisible()) {
            auto keepsOwn = [old](const QWidget* column) {
                return column && column->isVisible() && column->isAncestorOf(old);
            };
            const bool ownColumn = keepsOwn(m_screen.sidebarColumn()) || keepsOwn(m_screen.paneColumn());
            QWidget* pane = m_screen.paneColumn();
            // The side pane closed with the keyboard it took from a control
            // (the header's name): back to that control.
            if (!ownColumn && pane && pane->isAncestorOf(old) && m_beforePane != now && returnToPaneOpener()) {
                closed(false);
                return;
            }
            if (!ownColumn)
                closed(now != FocusReturn::returning());
        }
        // What the side pane took the keyboard from.
        if (QWidget* pane = m_screen.paneColumn(); pane && now && pane->isAncestorOf(now)) {
            if (old && old->window() == top && !pane->isAncestorOf(old) && old->isVisible()) {
                m_beforePane = old;
                m_beforePaneByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
            }
        } else if (now && now != m_beforePane) {
            m_beforePane = nullptr;
        }
        // What had the keyboard went out of use (a card's button busy
        // while it asks in a window of its own): Qt handed the keyboard on
        // to the next control, no place of anyone's choosing.
        if (old && now && old != now && old->window() == top && now->window() == top && old->isVisible()
            && !old->isEnabled()) {
            m_handedFrom = old;
            m_handedTo = now;
            m_handedByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
        } else if (now != m_handedTo) {
            m_handedFrom = nullptr;
            m_handedTo = nullptr;
        }
        if (!now) {
            // Lost inside the window, not to another window: given a home
            // once whatever took it away has done so.
            if (old && old->window() == m_screen.window() && QApplication::activeWindow() == m_screen.window()) {
                m_lost = old;
                QTimer::singleShot(0, this, &FocusRegions::keepKeyboard);
            }
            return;
        }
        // Only where the keyboard took it: the focus a window gives its
        // first control, or a click's, or the one Qt hands on from a control
        // that hid (a closing layer's, on its way elsewhere), is no place to
        // come back to.
        if (!FocusRing::instance() || !FocusRing::instance()->keyboardMode())
            return;
        if (old && old != now && !old->isVisible() && now != FocusReturn::returning())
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

bool FocusRegions::backIntoTranscript(QWidget* focus)
{
    // Shift+Tab into the chat from below lands on the transcript, on its
    // row, as into a list: not on the last control of the last card, deep
    // in a card the person has not reached yet. Tab from a card's row goes
    // into its controls.
    ChatPane* chat = shownChatPane(m_screen.centreColumn());
    TranscriptView* view = chat ? chat->transcript() : nullptr;
    if (!view || !view->isVisible() || focus == view || view->isAncestorOf(focus))
        return false;
    const QList<QWidget*> order = readingOrder();
    qsizetype at = order.indexOf(focus);
    if (at < 0)
        return false;
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget* before = order[((at - i) % order.size() + order.size()) % order.size()];
        if (!before->isVisible() || !before->isEnabled())
            continue;
        if (before != view && !view->isAncestorOf(before))
            return false;
        view->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool FocusRegions::returnToPaneOpener()
{
    QWidget* opener = m_beforePane;
    if (!opener || !opener->isVisible() || !opener->isEnabled() || !FocusReturn::mayReturn(opener, m_beforePaneByKeys))
        return false;
    m_beforePane = nullptr;
    FocusReturn::noteReturning(opener);
    opener->setFocus(Qt::OtherFocusReason);
    return true;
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
    // The keyboard went nowhere (what had it was taken away): it comes to
    // the chat's composer, else to the first region, so that keys and F6
    // keep working. Taken from a card's control (an approval's buttons
    // out of use while it is answered), it stays on that card's row in
    // the transcript, where the person was reading.
    QWidget* window = m_screen.window();
    const QPointer<QWidget> lost = std::exchange(m_lost, nullptr);
    if (!window || QApplication::activeWindow() != window || QApplication::focusWidget())
        return;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    // Nothing behind a layer takes it: the composer behind the computer
    // view would take Escape and close the side pane.
    if (covered())
        return;
    // Let go of in the side pane (a field's Escape): back to the control
    // the pane took the keyboard from.
    if (QWidget* pane = m_screen.paneColumn(); lost && pane && pane->isAncestorOf(lost) && returnToPaneOpener())
        return;
    if (ChatPane* chat = shownChatPane(m_screen.centreColumn()); chat && lost) {
        TranscriptView* rows = chat->transcript();
        const bool byKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
        if (rows && rows->isVisible() && rows->isAncestorOf(lost) && FocusReturn::mayReturn(rows, byKeys)) {
            rows->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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

void FocusRegions::closed(bool displaced)
{
    m_displaced = m_displaced || displaced;
    if (m_settling)
        return;
    m_settling = true;
    // Once whatever closed has given the keyboard back.
    QTimer::singleShot(0, this, &FocusRegions::settle);
}

bool FocusRegions::covered() const
{
    for (int i = 0; i < MainScreen::layerCount; ++i) {
        if (MainScreen::Layer(i) == MainScreen::Layer::computerPills)
            continue;
        if (QWidget* layer = m_screen.layer(MainScreen::Layer(i)); layer && layer->isVisible())
            return true;
    }
    if (m_flags.coveringOverlayOpen() || m_flags.paletteShown || m_flags.chatOverlayShown || m_flags.hiddenAgentsShown
        || m_flags.productSheetShown || m_flags.travellersSheetShown)
        return true;
    return !FocusReturn::shownHolders(m_screen.window()).isEmpty();
}

void FocusRegions::settle()
{
    m_settling = false;
    const bool displaced = std::exchange(m_displaced, false);
    if (!qobject_cast<MainScreen*>(m_object))
        return;
    QWidget* window = m_screen.window();
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    // Something still stands over the window: its close settles again.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    const bool afterWindow = std::exchange(m_afterWindow, false);
    const bool stillOver = anyStandsOver(window);
    if (afterWindow && QApplication::activeWindow() != window) {
        // A window of ours closed over this one and left none active: this
        // one is, again, unless another of ours still shows.
        if (!stillOver && !QApplication::activeWindow()) {
            m_afterWindow = true;
            window->activateWindow();
        }
    }
    // The last window of ours over this one closed: what had the keyboard
    // when the first opened.
    QPointer<QWidget> beforeWindow;
    bool beforeWindowByKeys = false;
    if (m_windowOver && !stillOver) {
        m_windowOver = false;
        beforeWindow = std::exchange(m_beforeWindow, nullptr);
        beforeWindowByKeys = m_beforeWindowByKeys;
    }
    const QPointer<QWidget> beforePopup = std::exchange(m_beforePopup, nullptr);
    QWidget* focus = window->focusWidget();
    if (beforeWindow && focus == beforeWindow)
        m_openedWindow = focus;
    if (covered()) {
        // The layer over the window keeps the keyboard, but not on a
        // control that ends something (unless that control asked the
        // question that closed): its first ordinary one takes it.
        if (!focus || !FocusReturn::neverReturn(focus) || focus == m_openedWindow)
            return;
        QWidget* holder = nullptr;
        for (QWidget* shown : FocusReturn::shownHolders(window)) {
            if (shown->isAncestorOf(focus) && (!holder || holder->isAncestorOf(shown)))
                holder = shown;
        }
        if (!holder)
            return;
        for (QWidget* at = holder->nextInFocusChain(); at && at != holder; at = at->nextInFocusChain()) {
            if (holder->isAncestorOf(at) && tabStop(at) && at->isVisible() && !FocusReturn::neverReturn(at)) {
                at->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        return;
    }
    bool handedOn = false;
    QPointer<QWidget> pending;
    if (beforeWindow && focus != beforeWindow && focus != FocusReturn::returning()
        && !qobject_cast<MessageField*>(focus)) {
        // Qt handed the keyboard on behind the window while what had it
        // was out of use: it goes back there when it may, else the place
        // Qt chose is no one's.
        if (beforeWindow->isVisible() && beforeWindow->isEnabled()
            && FocusReturn::mayReturn(beforeWindow, beforeWindowByKeys)) {
            FocusReturn::noteReturning(beforeWindow);
            beforeWindow->setFocus(Qt::OtherFocusReason);
            return;
        }
        handedOn = true;
        // Still busy with what the window asked: it takes the keyboard back
        // once it is in use again, unless the person has moved on by then.
        if (beforeWindow->isVisible() && FocusReturn::mayReturn(beforeWindow, beforeWindowByKeys))
            pending = beforeWindow;
    }
    // Back from a window or a popup of ours to where it had been: the keys
    // took it there only if they had before the first of them opened.
    bool byKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
    if (beforeWindow && focus == beforeWindow)
        byKeys = beforeWindowByKeys;
    else if (beforePopup && focus == beforePopup)
        byKeys = m_beforePopupByKeys;
    byKeys = byKeys || focus == FocusReturn::returning();
    const bool sound = focus && focus->isVisible() && focus->isEnabled() && FocusReturn::mayReturn(focus, byKeys)
                       && !((displaced || handedOn) && focus != FocusReturn::returning());
    if (sound)
        return;
    // Nothing covers the window any more: the shown chat's composer takes
    // the keyboard.
    Q_EMIT m_window.composerFocus();
    m_pending = pending;
    if (shownChatPane(m_screen.centreColumn()))
        return;
    focus = window->focusWidget();
    if (!focus || !focus->isVisible() || FocusReturn::neverReturn(focus)) {
        const QList<Region> shown = regions();
        if (!shown.isEmpty())
            shown.first().entry->setFocus(Qt::OtherFocusReason);
    }
}

bool FocusRegions::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing while the screen is being taken apart.
    if (!qobject_cast<MainScreen*>(m_object))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        m_pending = nullptr;
        m_openedWindow = nullptr;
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
            if ((key->key() == Qt::Key_Backtab || (held & Qt::ShiftModifier)) && backIntoTranscript(widget))
                return true;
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
    case QEvent::EnabledChange:
        if (watched == m_pending && m_pending->isEnabled()) {
            // After the composer's own taking of the keyboard, which waits
            // a turn of the loop too. The window may not be active again
            // yet: it gives the keyboard to its remembered control when it
            // is.
            QTimer::singleShot(0, this, [this] {
                QWidget* back = m_pending;
                if (!back || !back->isEnabled() || !back->isVisible() || covered() || anyStandsOver(m_screen.window()))
                    return;
                m_pending = nullptr;
                FocusReturn::noteReturning(back);
                back->setFocus(Qt::OtherFocusReason);
            });
        }
        break;
    case QEvent::MouseButtonPress:
        m_pending = nullptr;
        m_openedWindow = nullptr;
        break;
    case QEvent::WindowActivate:
        // Back from a window of ours that closed: the window gives its
        // remembered control the keyboard now, and that is settled.
        if (watched == m_screen.window() && m_afterWindow)
            closed(false);
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            QWidget* top = m_screen.window();
            // A popup is not yet among the open ones as it shows: none is
            // open before the first.
            if (widget && top && top->isVisible() && widget->windowType() == Qt::Popup && standsOver(widget, top)
                && !QApplication::activePopupWidget()) {
                m_beforePopup = top->focusWidget();
                m_beforePopupByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
            }
            // Not a menu: an item chosen in it may put the keyboard in a
            // field on purpose (a section's name), and there it stays.
            if (widget && top && top->isVisible() && standsOver(widget, top) && widget->windowType() != Qt::Popup
                && !m_windowOver) {
                m_windowOver = true;
                m_beforeWindow = top->focusWidget();
                m_beforeWindowByKeys = FocusRing::instance() && FocusRing::instance()->keyboardMode();
                if (m_handedFrom && m_beforeWindow == m_handedTo) {
                    m_beforeWindow = m_handedFrom;
                    m_beforeWindowByKeys = m_handedByKeys;
                }
            }
        }
        if (event->type() == QEvent::Hide) {
            auto* widget = qobject_cast<QWidget*>(watched);
            QWidget* top = m_screen.window();
            if (widget && top && top->isVisible() && standsOver(widget, top)) {
                m_afterWindow = true;
                closed(false);
            } else if (widget && top && widget != top && widget->isWindow() && widget == QApplication::activeWindow()) {
                // A window beside this one that the keys had gone into (the
                // call banner by F6) went with the keyboard in it: this one
                // is active again.
                m_afterWindow = true;
                closed(false);
            } else if (widget && widget->window() == top && FocusReturn::isHolder(widget)) {
                closed(false);
            }
        }
        for (int i = 0; i < MainScreen::layerCount; ++i) {
            QWidget* layer = m_screen.layer(MainScreen::Layer(i));
            if (watched != layer)
                continue;
            QWidget* focus = QApplication::focusWidget();
            if (event->type() == QEvent::Show) {
                m_before[size_t(i)] = focus && !layer->isAncestorOf(focus) ? focus : nullptr;
                m_beforeByKeys[size_t(i)] = FocusRing::instance() && FocusRing::instance()->keyboardMode();
            } else {
                if (QWidget* before = m_before[size_t(i)]; before && before->isVisible()
                    && FocusReturn::mayReturn(before, m_beforeByKeys[size_t(i)])
                    && (!focus || layer->isAncestorOf(focus) || !focus->isVisible())) {
                    FocusReturn::noteReturning(before);
                    before->setFocus(Qt::OtherFocusReason);
                }
                closed(false);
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
