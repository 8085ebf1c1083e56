#include "app/state/SettingsState.h"

#include "app/state/OverlayFlags.h"
#include "app/state/PluginsState.h"

#include <QCoreApplication>

namespace pelmar {

QString SettingsState::title(Page page)
{
    switch (page) {
    case Page::general:
        return QCoreApplication::translate("Settings", "General");
    case Page::usage:
        return QCoreApplication::translate("Settings", "Usage & Billing");
    case Page::wallet:
        return QCoreApplication::translate("Settings", "Wallet");
    case Page::credentials:
        return QCoreApplication::translate("Settings", "Credentials Store");
    case Page::permissions:
        return QCoreApplication::translate("Settings", "Permissions");
    case Page::computer:
        return QCoreApplication::translate("Settings", "Computer");
    case Page::updates:
        return QCoreApplication::translate("Settings", "Updates");
    case Page::help:
        return QCoreApplication::translate("Settings", "Help & support");
    case Page::legal:
        return QCoreApplication::translate("Settings", "Legal");
    case Page::account:
        return QCoreApplication::translate("Settings", "Account");
    }
    return {};
}

QString SettingsState::symbol(Page page)
{
    switch (page) {
    case Page::general:
        return QStringLiteral("gearshape");
    case Page::usage:
        return QStringLiteral("chart.bar");
    case Page::wallet:
        return QStringLiteral("wallet.bifold");
    case Page::credentials:
        return QStringLiteral("key");
    case Page::permissions:
        return QStringLiteral("hand.raised");
    case Page::computer:
        return QStringLiteral("desktopcomputer");
    case Page::updates:
        return QStringLiteral("arrow.down.circle");
    case Page::help:
        return QStringLiteral("questionmark.circle");
    case Page::legal:
        return QStringLiteral("checkmark.shield");
    case Page::account:
        return QStringLiteral("person.crop.circle");
    }
    return {};
}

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
    // Compared with the page on screen, not the one last asked for: after
    // the user moved on through the column, asking for the first page again
    // must bring it back.
    if (m_open && m_page == page)
        return;
    m_asked = page;
    setPage(page);
    if (!m_open) {
        ++m_opening;
        Q_EMIT openingChanged();
        PluginsState::endEditing();
    }
    setOpen(true);
}

void SettingsState::close()
{
    if (!m_open)
        return;
    PluginsState::endEditing();
    setOpen(false);
}

} // namespace pelmar

#include "moc_SettingsState.cpp"
