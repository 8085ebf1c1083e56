/*
 * Works out which agents each sidebar section shows, the order in which they appear, what a
 * multiple selection covers and how a deletion is worded. shown filters out pinned agents and
 * hands the remaining roster positions to shownAt, which sorts them into buckets with a
 * SectionIndex. The resulting sections hold ranges of positions in one shared list. visibleOrder
 * flattens them into the id order that SidebarSelection::extend can take its ranges from.
 */
#include "core/sidebar/SidebarShown.h"

#include "core/common/L10n.h"
#include "core/sidebar/SidebarSections.h"

#include <QHash>

#include <algorithm>

namespace pelmar {

namespace SidebarSections {

QStringList ShownAgents::ids() const
{
    QStringList ids;
    ids.reserve(m_count);
    for (const Agent& agent : *this)
        ids.append(agent.id);
    return ids;
}

// The comparison is by order as well as content. When both views share one roster, equal places
// mean the same agent and the string comparison is skipped; different places still have their ids
// compared.
bool ShownAgents::sameIds(const ShownAgents& other) const
{
    if (m_count != other.m_count)
        return false;
    const bool oneRoster = m_roster.isSharedWith(other.m_roster);
    for (qsizetype i = 0; i < m_count; ++i) {
        if (oneRoster && place(i) == other.place(i))
            continue;
        if ((*this)[i].id != other[i].id)
            return false;
    }
    return true;
}

QList<Shown> shown(const QList<Agent>& agents, const QStringList& pinnedIds, const QList<SidebarSection>& sections,
                   const QSet<QString>& foldedIds)
{
    if (sections.isEmpty())
        return {};
    const QSet<QString> pinned(pinnedIds.cbegin(), pinnedIds.cend());
    QList<qsizetype> places;
    places.reserve(agents.size());
    // Positions are collected rather than agents, and in roster order, which the later steps
    // preserve.
    for (qsizetype i = 0; i < agents.size(); ++i)
        if (pinned.isEmpty() || !pinned.contains(agents[i].id))
            places.append(i);
    return shownAt(agents, places, sections, foldedIds);
}

// Builds an agent-to-bucket hash table and a section-to-bucket map from the kept list. User
// sections get buckets 0, 1, 2 and so on in list order; the final m_bucketCount is both their
// number and the bucket that stands for Unassigned.
SectionIndex::SectionIndex(QList<SidebarSection> sections) : m_sections(std::move(sections))
{
    // The tables are sized up front: grown id by id, they were rehashed
    // again and again, and that grew faster than the roster. Keys view the
    // kept list's own ids.
    m_bucketOf.reserve(m_sections.size());
    qsizetype listedIds = 0;
    for (const SidebarSection& section : std::as_const(m_sections))
        listedIds += section.agentIds.size();
    if (listedIds > 0) {
        // The capacity is a power of two, so that a mask can replace the modulo, and at least
        // twice the listed ids. Three ids need 6, so it grows 2, 4, 8 and the mask is 7. The table
        // is thus at most half full, and the probe loops rely on reaching an empty slot.
        size_t capacity = 2;
        while (capacity < 2 * size_t(listedIds))
            capacity *= 2;
        m_slots.resize(qsizetype(capacity));
        m_mask = capacity - 1;
        // Seeded as the application's hashes are: ids come from the
        // service, and a fixed hash would let chosen ids pile up.
        m_seed = QHashSeed::globalSeed();
    }
    for (const SidebarSection& section : std::as_const(m_sections)) {
        if (isUnassigned(section.id))
            continue;
        // A repeated section id shares the bucket of its first occurrence.
        auto bucket = m_bucketOf.constFind(section.id);
        if (bucket == m_bucketOf.cend())
            bucket = m_bucketOf.insert(section.id, m_bucketCount++);
        for (const QString& agentId : section.agentIds)
            place(agentId, *bucket);
    }
}

void SectionIndex::place(QStringView agentId, qsizetype bucket)
{
    const size_t hash = qHash(agentId, m_seed);
    Slot* slots = m_slots.data();
    // Linear probing: from the hashed slot, step forward and wrap at the end until the id or an
    // empty slot is found. With mask 7, slot 7 is followed by slot 0.
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        Slot& slot = slots[i];
        if (slot.bucket < 0) {
            slot = Slot{hash, agentId, bucket};
            return;
        }
        // The first section listing an agent keeps it.
        if (slot.hash == hash && slot.id == agentId)
            return;
    }
}

qsizetype SectionIndex::bucketOfAgent(QStringView agentId) const
{
    // Without listed ids there is no table to probe, and every agent is Unassigned.
    if (m_slots.isEmpty())
        return m_bucketCount;
    // Must use the seed that place used, or ids would be looked for in the wrong slots.
    const size_t hash = qHash(agentId, m_seed);
    const Slot* slots = m_slots.constData();
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        const Slot& slot = slots[i];
        // Slots are not emptied again after construction, so an empty one proves that the id is
        // not further along.
        if (slot.bucket < 0)
            return m_bucketCount;
        if (slot.hash == hash && slot.id == agentId)
            return slot.bucket;
    }
}

std::optional<qsizetype> SectionIndex::bucketOf(QStringView sectionId) const
{
    const auto found = m_bucketOf.constFind(sectionId);
    if (found == m_bucketOf.cend())
        return std::nullopt;
    return *found;
}

QList<Shown> shownAt(const QList<Agent>& roster, std::span<const qsizetype> places,
                     const QList<SidebarSection>& sections, const QSet<QString>& foldedIds)
{
    if (sections.isEmpty())
        return {};
    return shownAt(roster, places, SectionIndex(sections), foldedIds);
}

// Sorts the places by bucket with a counting sort: count each bucket, add the counts up to
// starting offsets, then drop each place at its bucket's next free position. The places must be
// valid positions in `roster`, as they are used unchecked.
QList<Shown> shownAt(const QList<Agent>& roster, std::span<const qsizetype> places, const SectionIndex& index,
                     const QSet<QString>& foldedIds)
{
    const QList<SidebarSection>& sections = index.sections();
    if (sections.isEmpty())
        return {};
    // Each agent belongs to the first user section listing it, else to
    // Unassigned; one walk of the agents finds every agent's bucket, and
    // each bucket is filled once at its full size.
    const qsizetype bucketCount = index.bucketCount();
    // One bucket past the user sections, the same number that bucketOfAgent returns for an
    // unlisted agent; hence the bucketCount + 1 entries in the lists below.
    const qsizetype unplacedBucket = bucketCount;
    const qsizetype count = qsizetype(places.size());
    QList<qsizetype> bucketOfAgent(count);
    QList<qsizetype> sizes(bucketCount + 1, 0);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype bucket = index.bucketOfAgent(roster[places[k]].id);
        ++sizes[bucket];
        bucketOfAgent[k] = bucket;
    }
    // Every bucket's places in the roster, bucket after bucket, in one list
    // the sections share: the sections view the roster's agents rather than
    // copy them.
    QList<qsizetype> from(bucketCount + 1, 0);
    // Sizes of 2, 1 and 3 give starts of 0, 2 and 3, so the Unassigned agents fill positions 3 to
    // 5.
    for (qsizetype b = 1; b <= bucketCount; ++b)
        from[b] = from[b - 1] + sizes[b - 1];
    QList<qsizetype> bucketed(count);
    {
        // A copy moves forward as places are written, because `from` is needed unchanged below as
        // each section's start. Walking k upwards keeps roster order inside a bucket.
        QList<qsizetype> next = from;
        qsizetype* out = bucketed.data();
        for (qsizetype k = 0; k < count; ++k)
            out[next[bucketOfAgent[k]]++] = places[k];
    }
    QList<Shown> result;
    result.reserve(sections.size());
    for (const SidebarSection& section : sections) {
        const bool isLast = isUnassigned(section.id);
        const qsizetype bucket = isLast ? unplacedBucket : index.bucketOf(section.id).value_or(0);
        // An empty Unassigned section is left out, while an empty user section is still shown.
        if (isLast && sizes[bucket] == 0)
            continue;
        result.append(Shown{section.id, section.name, isLast, foldedIds.contains(section.id),
                            ShownAgents(roster, bucketed, from[bucket], sizes[bucket])});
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
    // Pinned agents come first, in pinned order; ids with no agent in the roster are skipped.
    for (const QString& id : pinnedIds) {
        if (roster.contains(id))
            order.append(id);
    }
    if (!sections.isEmpty()) {
        for (const Shown& section : shown(agents, pinnedIds, sections, foldedIds)) {
            // Agents of a folded section are not on screen, so a range selection over this order
            // cannot pick them up.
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
    // The anchor moves even when the id is being deselected, so the next extend starts from the
    // last toggled row.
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
    // Without an anchor, or with one no longer in the order, the selection starts again from this
    // id.
    if (j < 0) {
        anchor = id;
        ids = {id};
        return;
    }
    ids.clear();
    // Both ends are included and either may come first: anchor at 4 and id at 1 select positions 1
    // to 4. The anchor stays, so a further extend pivots on the same row.
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k)
        ids.insert(order[k]);
}

void SidebarSelection::reset(const QString& id)
{
    // The id becomes the anchor without being selected, ready for a following extend.
    anchor = id;
    ids.clear();
}

void SidebarSelection::keep(const QSet<QString>& existing)
{
    // When every selected id still exists there is nothing to drop, and the set is left untouched.
    // The anchor is not checked here; extend copes with a vanished one.
    if (existing.contains(ids))
        return;
    ids.intersect(existing);
}

QStringList SidebarSelection::targets(const QString& id) const
{
    // An action on a row inside a multiple selection covers the whole selection, in no particular
    // order as it comes from a set. On a row outside it, just that row is affected.
    if (ids.contains(id) && ids.size() > 1)
        return QStringList(ids.cbegin(), ids.cend());
    return {id};
}

namespace AgentDeletion {

namespace {

bool allGroups(const QList<Agent>& agents)
{
    // The empty check matters: all_of is true for an empty list, which would otherwise be worded
    // as groups.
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
    // A mix of groups and agents takes the agents' wording; the promise that members remain is
    // made only when everything deleted is a group.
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
