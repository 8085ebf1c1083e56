#include "core/sidebar/SidebarShown.h"

#include "core/common/L10n.h"
#include "core/sidebar/SidebarSections.h"

#include <QHash>

#include <algorithm>

namespace pelmar {

namespace SidebarSections {

QList<Shown> shown(const QList<Agent>& agents, const QStringList& pinnedIds, const QList<SidebarSection>& sections,
                   const QSet<QString>& foldedIds)
{
    if (sections.isEmpty())
        return {};
    const QSet<QString> pinned(pinnedIds.cbegin(), pinnedIds.cend());
    // Each agent belongs to the first user section listing it, else to
    // Unassigned; one walk of the roster finds every agent's bucket. The
    // tables are sized up front and each bucket is filled once at its full
    // size: growing them agent by agent rehashed and moved whole agents
    // again and again, and that grew faster than the roster. Keys view the
    // sections' own ids, which outlive the call.
    QHash<QStringView, qsizetype> bucketOf;
    bucketOf.reserve(sections.size());
    qsizetype listedIds = 0;
    for (const SidebarSection& section : sections)
        listedIds += section.agentIds.size();
    QHash<QStringView, qsizetype> placed;
    placed.reserve(listedIds);
    qsizetype bucketCount = 0;
    for (const SidebarSection& section : sections) {
        if (isUnassigned(section.id))
            continue;
        auto bucket = bucketOf.constFind(section.id);
        if (bucket == bucketOf.cend())
            bucket = bucketOf.insert(section.id, bucketCount++);
        for (const QString& agentId : section.agentIds)
            if (!placed.contains(agentId))
                placed.insert(agentId, *bucket);
    }
    // The bucket of each roster agent (the last one is Unassigned's), or -1
    // for a pinned agent, and how many each bucket gets.
    const qsizetype unplacedBucket = bucketCount;
    QList<qsizetype> bucketOfAgent(agents.size());
    QList<qsizetype> sizes(bucketCount + 1, 0);
    for (qsizetype i = 0; i < agents.size(); ++i) {
        const QString& id = agents[i].id;
        qsizetype bucket = -1;
        if (pinned.isEmpty() || !pinned.contains(id)) {
            const auto at = placed.constFind(id);
            bucket = at != placed.cend() ? *at : unplacedBucket;
            ++sizes[bucket];
        }
        bucketOfAgent[i] = bucket;
    }
    // Every bucket's places in the roster, bucket after bucket, in one list
    // the sections share: the sections view the roster's agents rather than
    // copy them.
    QList<qsizetype> from(bucketCount + 1, 0);
    for (qsizetype b = 1; b <= bucketCount; ++b)
        from[b] = from[b - 1] + sizes[b - 1];
    QList<qsizetype> places(from[bucketCount] + sizes[bucketCount]);
    {
        QList<qsizetype> next = from;
        qsizetype* out = places.data();
        for (qsizetype i = 0; i < agents.size(); ++i)
            if (bucketOfAgent[i] >= 0)
                out[next[bucketOfAgent[i]]++] = i;
    }
    QList<Shown> result;
    result.reserve(sections.size());
    for (const SidebarSection& section : sections) {
        const bool isLast = isUnassigned(section.id);
        const qsizetype bucket = isLast ? unplacedBucket : bucketOf.value(section.id);
        if (isLast && sizes[bucket] == 0)
            continue;
        result.append(Shown{section.id, section.name, isLast, foldedIds.contains(section.id),
                            ShownAgents(agents, places, from[bucket], sizes[bucket])});
    }
    return result;
}

QStringList visibleOrder(const QList<Agent>& agents, const QStringList& pinnedIds,
                         const QList<SidebarSection>& sections, const QSet<QString>& foldedIds)
{
    QStringList order;
    QSet<QString> roster;
    for (const Agent& agent : agents)
        roster.insert(agent.id);
    for (const QString& id : pinnedIds) {
        if (roster.contains(id))
            order.append(id);
    }
    if (!sections.isEmpty()) {
        for (const Shown& section : shown(agents, pinnedIds, sections, foldedIds)) {
            if (section.isCollapsed)
                continue;
            for (const Agent& agent : section.agents)
                order.append(agent.id);
        }
        return order;
    }
    const QSet<QString> pinned(pinnedIds.cbegin(), pinnedIds.cend());
    for (const Agent& agent : agents) {
        if (!pinned.contains(agent.id))
            order.append(agent.id);
    }
    return order;
}

} // namespace SidebarSections

void SidebarSelection::toggle(const QString& id)
{
    anchor = id;
    if (!ids.remove(id))
        ids.insert(id);
}

void SidebarSelection::extend(const QString& id, const QStringList& order)
{
    const qsizetype i = order.indexOf(id);
    if (i < 0)
        return;
    const qsizetype j = anchor ? order.indexOf(*anchor) : -1;
    if (j < 0) {
        anchor = id;
        ids = {id};
        return;
    }
    ids.clear();
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k)
        ids.insert(order[k]);
}

void SidebarSelection::reset(const QString& id)
{
    anchor = id;
    ids.clear();
}

void SidebarSelection::keep(const QSet<QString>& existing)
{
    if (existing.contains(ids))
        return;
    ids.intersect(existing);
}

QStringList SidebarSelection::targets(const QString& id) const
{
    if (ids.contains(id) && ids.size() > 1)
        return QStringList(ids.cbegin(), ids.cend());
    return {id};
}

namespace AgentDeletion {

namespace {

bool allGroups(const QList<Agent>& agents)
{
    return !agents.isEmpty() && std::all_of(agents.cbegin(), agents.cend(), [](const Agent& a) { return a.isGroup; });
}

} // namespace

QString title(const QList<Agent>& agents)
{
    if (agents.size() == 1)
        return L10n::string("Delete “%1”").arg(agents.first().name);
    if (allGroups(agents))
        return L10n::string("Delete %1 groups").arg(agents.size());
    return L10n::string("Delete %1 agents").arg(agents.size());
}

QString message(const QList<Agent>& agents)
{
    if (!allGroups(agents)) {
        return agents.size() == 1
            ? L10n::string("This permanently deletes the agent and its chat history. This can't be undone.")
            : L10n::string("This permanently deletes the agents and their chat history. This can't be undone.");
    }
    return agents.size() == 1
        ? L10n::string("This permanently deletes the group and its chat history. The Agents in it are not deleted "
                       "and remain available individually. This can't be undone.")
        : L10n::string("This permanently deletes the groups and their chat history. The Agents in them are not "
                       "deleted and remain available individually. This can't be undone.");
}

QString menuLabel(qsizetype count)
{
    if (count < 2)
        return L10n::string("Delete");
    return L10n::string("Delete %1 agents").arg(count);
}

QString progressText()
{
    static const QString text = L10n::string("Deleting...");
    return text;
}

QString failureText()
{
    static const QString text = L10n::string("Deleting failed. Check your connection and try again.");
    return text;
}

} // namespace AgentDeletion

} // namespace pelmar
