#include "app/connectors/PluginsState.h"

#include "app/settings/SettingsState.h"
#include "app/shell/OverlayFlags.h"

namespace pelmar {

void PluginsModel::setPath(const QStringList& path)
{
    if (m_path == path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
}

void PluginsModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

void PluginsModel::resetBrowsing()
{
    setPath({});
    setQuery({});
}

void PluginsModel::clearAll()
{
    resetBrowsing();
}

PluginsState::PluginsState(OverlayFlags& flags, QObject* parent) : QObject(parent), m_flags(flags)
{
}

void PluginsState::setOpen(bool open)
{
    m_flags.pluginsWindowIsOpen = open;
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

void PluginsState::openMarketplace()
{
    if (m_settings && m_settings->isOpen())
        m_settings->close();
    if (!m_open)
        m_model.resetBrowsing();
    m_model.setPath({});
    setOpen(true);
}

void PluginsState::openPlugin(const QString& pluginId)
{
    if (m_settings && m_settings->isOpen())
        m_settings->close();
    if (!m_open)
        m_model.resetBrowsing();
    m_model.setPath({pluginPage(pluginId)});
    setOpen(true);
}

void PluginsState::close()
{
    if (!m_open)
        return;
    setOpen(false);
    m_model.resetBrowsing();
}

void PluginsState::focusSearch()
{
    if (!m_open || !m_model.path().isEmpty())
        return;
    ++m_searchFocus;
    Q_EMIT searchFocusChanged();
}

} // namespace pelmar
