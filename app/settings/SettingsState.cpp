/*
 * Opens, closes and pages the settings overlay, signalling only on real changes; open() first
 * closes the plugins if they are open.
 */
#include "app/settings/SettingsState.h"

#include "app/connectors/PluginsState.h"
#include "app/shell/OverlayFlags.h"

namespace pelmar {

void SettingsState::setOpen(bool open)
{
    m_flags.settingsOverlayIsOpen = open;
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void SettingsState::setPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void SettingsState::open(Page page)
{
    if (m_plugins && m_plugins->isOpen())
        m_plugins->close();
    // The page goes first, so isOpenChanged listeners already read the requested one.
    setPage(page);
    setOpen(true);
}

void SettingsState::close()
{
    if (m_open)
        setOpen(false);
}

} // namespace pelmar
