#pragma once

#include <QString>
#include <QStringList>

namespace pelmar {

// A named group of agents in the sidebar.
struct SidebarSection {
    QString id;
    QString name;
    QStringList agentIds;

    bool operator==(const SidebarSection&) const = default;
};

} // namespace pelmar
