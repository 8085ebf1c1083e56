#include "app/newchat/NewChatState.h"

namespace pelmar {

void NewChatState::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void NewChatState::setCreating(const std::optional<QString>& creating)
{
    if (m_creating == creating)
        return;
    m_creating = creating;
    Q_EMIT creatingChanged();
}

void NewChatState::setNewAgent(bool shown)
{
    if (m_newAgent == shown)
        return;
    m_newAgent = shown;
    Q_EMIT newAgentChanged();
}

void NewChatState::setShortcutsShown(bool shown)
{
    if (m_shortcutsShown == shown)
        return;
    m_shortcutsShown = shown;
    Q_EMIT shortcutsShownChanged();
}

void NewChatState::setMenuOpen(bool open)
{
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    Q_EMIT menuOpenChanged();
}

void NewChatState::openNewAgent()
{
    if (m_open)
        close();
    setNewAgent(true);
}

void NewChatState::close()
{
    setOpen(false);
    setShortcutsShown(false);
}

std::optional<QString> NewChatState::draftAgentId(const WindowState&) const
{
    return std::nullopt;
}

bool NewChatState::pickShortcut(int, AppStore&, WindowState&, SidebarState&)
{
    return false;
}

} // namespace pelmar
