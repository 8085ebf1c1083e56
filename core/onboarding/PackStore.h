#pragma once

#include "core/sidebar/SidebarSection.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;

// What starter packs need of the app state store. The store outlives every
// pack operation it is handed to. Main thread only.
class PackStore {
public:
    using SectionEdit = std::function<QList<SidebarSection>(const QList<SidebarSection>&)>;

    // The current backend; none before sign-in and after sign-out.
    virtual std::shared_ptr<AgentBackend> backend() const = 0;
    // The ids of the roster's agents.
    virtual QStringList agentIds() const = 0;
    // Reads the roster again; a failure is the store's own business.
    virtual QCoro::Task<> refreshRoster() = 0;
    // The problem banner's text.
    virtual void setProblem(const QString& text) = 0;
    // The user's sidebar sections; none until the host settings are loaded.
    virtual std::optional<QList<SidebarSection>> sidebarSections() const = 0;
    // Reads the host settings, which loads the sections; never throws.
    virtual QCoro::Task<> getHostSettings() = 0;
    // When the sections are loaded and `edit` changes them: counts a section
    // write, keeps the new list, saves the layout soon and writes the host
    // setting "sidebarSections" in a task of its own.
    virtual void editSidebarSections(SectionEdit edit) = 0;

protected:
    ~PackStore() = default;
};

} // namespace pelmar
