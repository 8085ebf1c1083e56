#include "app/chat/private/RightClickMenu.h"

#include "app/chat/private/MessageMenu.h"
#include "app/render/MessageActions.h"
#include "app/state/ChatControl.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "core/store/ChatBook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace pelmar {

RightClickMenu::RightClickMenu(RightClickParts parts, ChatControl& control, QString agentId, QWidget* pane)
    : QObject(pane), m_parts(parts), m_control(&control), m_agentId(std::move(agentId)), m_pane(pane)
{
    qApp->installEventFilter(this);
}

RightClickMenu::~RightClickMenu()
{
    qApp->removeEventFilter(this);
}

bool RightClickMenu::openMenu(QPoint global)
{
    if (!m_control || !m_pane)
        return false;
    ChatControl& control = *m_control;
    const OverlayFlags& flags = m_parts.flags;
    MessageActions::RightClickFacts facts;
    facts.viewerShown = m_parts.viewers.shown().has_value();
    facts.coveringOverlay = flags.paletteShown || flags.coveringOverlayOpen();
    facts.pictureHovered = control.pictureHovered();
    facts.chatOverlayOpen = control.overlayOpen();
    facts.lineHovered = control.exchangeHovered().has_value();
    facts.messageHovered = control.hovered().has_value();
    switch (MessageActions::decide(facts)) {
    case MessageActions::RightClick::passOn:
        return false;
    case MessageActions::RightClick::copyLine: {
        const ChatControl::Hovered line = *control.exchangeHovered();
        MessageMenu::showCopyMenu(m_parts.menus.theme, line.text, line.id, control, m_pane, global, std::nullopt);
        return true;
    }
    case MessageActions::RightClick::messageMenu: {
        // The bubble's place is taken now: the menu's own hover leaves
        // the message before an item runs.
        MessageMenu::Target target{
            m_parts.menus, control, *control.hovered(), m_agentId, control.hoveredSpot(), m_pane->window(),
            control.hoveredRect()};
        MessageMenu::showRightClick(target, m_parts.menus.chats.openThread(m_agentId).has_value(), global);
        return true;
    }
    }
    return false;
}

bool RightClickMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !m_pane)
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_pane->window() || !m_pane->isVisible())
        return false;
    const QPoint global = press->globalPosition().toPoint();
    if (!m_pane->rect().contains(m_pane->mapFromGlobal(global)))
        return false;
    return openMenu(global);
}

} // namespace pelmar

#include "private/moc_RightClickMenu.cpp"
