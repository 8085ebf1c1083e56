#pragma once

#include "core/onboarding/PackStore.h"

namespace pelmar {

class AppStore;

// The app state store as the starter packs' store: their load, "added
// before" and add run over the store the windows show. Main thread only;
// the store outlives it.
class AppPackStore final : public PackStore {
public:
    explicit AppPackStore(AppStore& store) : m_store(store) {}

    std::shared_ptr<AgentBackend> backend() const override;
    QStringList agentIds() const override;
    QCoro::Task<> refreshRoster() override;
    void setProblem(const QString& text) override;
    std::optional<QList<SidebarSection>> sidebarSections() const override;
    QCoro::Task<> getHostSettings() override;
    void editSidebarSections(SectionEdit edit) override;

private:
    AppStore& m_store;
};

} // namespace pelmar
