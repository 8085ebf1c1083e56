#pragma once

#include "core/onboarding/PackStore.h"

namespace pelmar {

class AccountStore;
class FirstRunStore;
class ServiceLink;
class SidebarStore;

// The app state store as the starter packs' store: their load, "added
// before" and add run over the store the windows show. Main thread only;
// the store outlives it.
class AppPackStore final : public PackStore {
public:
    AppPackStore(FirstRunStore& firstRun, ServiceLink& service, SidebarStore& sidebar, AccountStore& account)
        : m_firstRun(firstRun), m_service(service), m_sidebar(sidebar), m_account(account)
    {
    }

    std::shared_ptr<AgentBackend> backend() const override;
    QStringList agentIds() const override;
    QCoro::Task<> refreshRoster() override;
    void setProblem(const QString& text) override;
    std::optional<QList<SidebarSection>> sidebarSections() const override;
    QCoro::Task<> getHostSettings() override;
    void editSidebarSections(SectionEdit edit) override;

private:
    FirstRunStore& m_firstRun;
    ServiceLink& m_service;
    SidebarStore& m_sidebar;
    AccountStore& m_account;
};

} // namespace pelmar
