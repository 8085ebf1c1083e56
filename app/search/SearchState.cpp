#include "app/search/SearchState.h"

#include "app/shell/OverlayFlags.h"

namespace pelmar {

void SearchState::setOpen(bool open)
{
    m_flags.paletteShown = open;
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void SearchState::setModifierHeld(bool held)
{
    if (m_modifierHeld == held)
        return;
    m_modifierHeld = held;
    Q_EMIT modifierHeldChanged();
}

void SearchState::open(AppStore&, WindowState&)
{
    setOpen(true);
}

void SearchState::close()
{
    setOpen(false);
}

void SearchState::toggle(AppStore& store, WindowState& window)
{
    if (m_open)
        close();
    else
        open(store, window);
}

void SearchState::runCommand(const QString& id, SidebarState&)
{
    QString command = id;
    if (command == u"org-chart")
        command = QStringLiteral("view:org-chart");
    else if (command == u"computer-update")
        command = QStringLiteral("update:computer");
    if (m_runner)
        m_runner(command);
}

bool SearchState::handleKey(const QKeyEvent&, AppStore&, WindowState&, SidebarState&)
{
    return false;
}

} // namespace pelmar
