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
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only where the keyboard took it: the focus a window gives its
        // first control, or a click's, is no place to come back to.
        if (!now || !FocusRing::instance() || !FocusRing::instance()->keyboardMode())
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
    if (ChatPane* chat = shownChatPane(m_screen.centreColumn())) {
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

QList<QWidget*> FocusRegions::regions() const
{
    QList<QWidget*> shown;
    for (QWidget* region : {m_screen.sidebarColumn(), m_screen.centreColumn(), m_screen.paneColumn()}) {
        if (region && region->isVisible() && region->width() > 0 && entryOf(region))
            shown.append(region);
    }
    return shown;
}

QWidget* FocusRegions::entryOf(QWidget* region) const
{
    const QList<QWidget*> all{m_screen.sidebarColumn(), m_screen.centreColumn(), m_screen.paneColumn()};
    const qsizetype index = all.indexOf(region);
    if (index >= 0) {
        QWidget* last = m_last[size_t(index)];
        if (last && last->isVisible() && region->isAncestorOf(last) && tabStop(last))
            return last;
    }
    // The sidebar's list, the chat's message field, else the first control.
    if (region == m_screen.sidebarColumn()) {
        if (auto* list = region->findChild<AgentList*>(); list && list->isVisible())
            return list;
    }
    if (region == m_screen.centreColumn()) {
        if (ChatPane* chat = shownChatPane(region)) {
            if (auto* composer = qobject_cast<Composer*>(chat->composer());
                composer && composer->field() && composer->field()->isVisible())
                return composer->field();
        }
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
    const QList<QWidget*> shown = regions();
    if (shown.isEmpty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (focus && shown[i]->isAncestorOf(focus))
            at = i;
    }
    const qsizetype n = shown.size();
    const qsizetype next = at < 0 ? (forward ? 0 : n - 1) : ((at + (forward ? 1 : -1)) % n + n) % n;
    QWidget* entry = entryOf(shown[next]);
    if (!entry)
        return false;
    entry->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
        // Only keys on their way to the focused control, once.
        if (widget != QApplication::focusWidget())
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
