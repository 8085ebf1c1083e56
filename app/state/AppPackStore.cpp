#include "app/state/AppPackStore.h"

#include "core/onboarding/FirstRunStore.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"
#include "core/store/SidebarStore.h"

namespace pelmar {

std::shared_ptr<AgentBackend> AppPackStore::backend() const
{
    return m_service.backend();
}

QStringList AppPackStore::agentIds() const
{
    return m_firstRun.agentIds();
}

QCoro::Task<> AppPackStore::refreshRoster()
{
    return m_firstRun.refreshRoster();
}

void AppPackStore::setProblem(const QString& text)
{
    m_service.setProblem(text);
}

std::optional<QList<SidebarSection>> AppPackStore::sidebarSections() const
{
    return m_sidebar.sidebarSections();
}

QCoro::Task<> AppPackStore::getHostSettings()
{
    return m_account.getHostSettings();
}

void AppPackStore::editSidebarSections(SectionEdit edit)
{
    m_sidebar.editSidebarSections(std::move(edit));
}

} // namespace pelmar
