#pragma once

#include "core/agents/Agent.h"
#include "core/sidebar/SidebarSection.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pelmar {

namespace SidebarSections {

// One section as the sidebar shows it.
struct Shown {
    QString id;
    QString name;
    bool isUnassigned = false;
    bool isCollapsed = false;
    QList<Agent> agents; // roster order
    bool operator==(const Shown&) const = default;
};

// The stored sections filled with the unpinned roster agents; an empty
// Unassigned section is left out, empty user sections stay.
QList<Shown> shown(const QList<Agent>& agents, const QStringList& pinnedIds, const QList<SidebarSection>& sections,
                   const QSet<QString>& foldedIds);
// Agent ids in the order the sidebar shows them: pinned first, then the
// agents of every unfolded section (or every other agent without sections).
QStringList visibleOrder(const QList<Agent>& agents, const QStringList& pinnedIds,
                         const QList<SidebarSection>& sections, const QSet<QString>& foldedIds);

} // namespace SidebarSections

// The sidebar's multiple selection and the agent a range starts from.
struct SidebarSelection {
    QSet<QString> ids;
    std::optional<QString> anchor;

    bool contains(const QString& id) const { return ids.contains(id); }
    void toggle(const QString& id);
    // Selects the range from the anchor to the agent in the visible order.
    void extend(const QString& id, const QStringList& order);
    void reset(const QString& id);
    void clear() { ids.clear(); }
    // Drops the selected ids that are not in `existing`.
    void keep(const QSet<QString>& existing);
    // What an action on the agent applies to.
    QStringList targets(const QString& id) const;
    bool operator==(const SidebarSelection&) const = default;
};

// Wording of deleting agents and group chats.
namespace AgentDeletion {
QString title(const QList<Agent>& agents);
QString message(const QList<Agent>& agents);
QString menuLabel(qsizetype count);
QString progressText();
QString failureText();
} // namespace AgentDeletion

} // namespace pelmar
