#pragma once

#include "core/onboarding/FirstRunState.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/onboarding/PackStore.h"
#include "core/sidebar/SidebarSections.h"
#include "support/FakeBackend.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace pelmar::test {

// The store as the first run and the starter packs see it: a roster of ids,
// the backend, sections, the problem text and the account's name, with the
// roster and host-settings reads answered by the fake backend.
class ScriptedStore final : public FirstRunStore, public PackStore {
public:
    std::shared_ptr<AgentBackend> current;
    QStringList roster;
    bool serverCopy = false;
    // What `listAgents` finds in the service's copy.
    QStringList serverRoster;
    std::optional<QString> accountName;
    bool hasAccount = true;
    std::optional<QList<SidebarSection>> sections;
    // What loading the host settings makes of the sections.
    std::optional<QList<SidebarSection>> loadedSections;
    QStringList problems;
    int sectionWrites = 0;
    int rosterRefreshes = 0;
    int hostSettingsReads = 0;
    FirstRunState state;

    std::shared_ptr<AgentBackend> backend() const override { return current; }
    QStringList agentIds() const override { return roster; }
    bool readsServerCopy() const override { return serverCopy; }
    QCoro::Task<> listAgents() override
    {
        roster = serverRoster;
        co_return;
    }
    QCoro::Task<> refreshRoster() override
    {
        ++rosterRefreshes;
        co_return;
    }
    void setAccountName(const QString& name) override
    {
        if (hasAccount)
            accountName = name;
    }
    FirstRunState& firstRun() override { return state; }

    void setProblem(const QString& text) override { problems.append(text); }
    std::optional<QList<SidebarSection>> sidebarSections() const override { return sections; }
    QCoro::Task<> getHostSettings() override
    {
        ++hostSettingsReads;
        sections = loadedSections;
        co_return;
    }
    void editSidebarSections(SectionEdit edit) override
    {
        if (!sections)
            return;
        QList<SidebarSection> edited = edit(*sections);
        if (edited == *sections)
            return;
        ++sectionWrites;
        sections = std::move(edited);
    }
};

} // namespace pelmar::test
