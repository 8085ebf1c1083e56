#include "app/state/AppPackStore.h"

#include "core/store/AppStore.h"

namespace pelmar {

std::shared_ptr<AgentBackend> AppPackStore::backend() const
{
    return m_store.backend();
}

QStringList AppPackStore::agentIds() const
{
    return m_store.agentIds();
}

QCoro::Task<> AppPackStore::refreshRoster()
{
    return m_store.refreshRoster();
}

void AppPackStore::setProblem(const QString& text)
{
    m_store.setProblem(text);
}

std::optional<QList<SidebarSection>> AppPackStore::sidebarSections() const
{
    return m_store.sidebarSections();
}

QCoro::Task<> AppPackStore::getHostSettings()
{
    return m_store.getHostSettings();
}

void AppPackStore::editSidebarSections(SectionEdit edit)
{
    m_store.editSidebarSections(std::move(edit));
}

} // namespace pelmar
