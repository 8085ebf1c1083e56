#pragma once

#include "core/agents/Agent.h"
#include "core/sidebar/SidebarSection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <compare>
#include <iterator>
#include <optional>
#include <span>

namespace pelmar {

namespace SidebarSections {

// Some of the roster's agents, read as the roster's own agents in the
// order of their places (a section's in roster order, the pins in pin
// order). The view holds the roster's shared data and the places of its
// agents in it (one list of places shared by every view of a derivation),
// so filling a section or the pins copies no agent, and a derivation kept
// across a change of the store's roster still reads the agents it was made
// from.
class ShownAgents {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Agent;
        using difference_type = qsizetype;
        using pointer = const Agent*;
        using reference = const Agent&;

        const_iterator() = default;
        const_iterator(const ShownAgents* agents, qsizetype i) : m_agents(agents), m_i(i) {}
        const Agent& operator*() const { return (*m_agents)[m_i]; }
        const Agent* operator->() const { return &(*m_agents)[m_i]; }
        const Agent& operator[](qsizetype n) const { return (*m_agents)[m_i + n]; }
        const_iterator& operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_i; return was; }
        const_iterator& operator--() { --m_i; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_i; return was; }
        const_iterator& operator+=(qsizetype n) { m_i += n; return *this; }
        const_iterator& operator-=(qsizetype n) { m_i -= n; return *this; }
        friend const_iterator operator+(const_iterator it, qsizetype n) { return it += n; }
        friend const_iterator operator+(qsizetype n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, qsizetype n) { return it -= n; }
        friend qsizetype operator-(const const_iterator& a, const const_iterator& b) { return a.m_i - b.m_i; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_i <=> b.m_i; }

    private:
        const ShownAgents* m_agents = nullptr;
        qsizetype m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = Agent;
    using size_type = qsizetype;

    ShownAgents() = default;
    // Every agent of the list, in its order (sections made by hand).
    ShownAgents(QList<Agent> agents) : m_roster(std::move(agents)), m_count(m_roster.size()) {}
    // The roster's agents at `places[from]` … `places[from + count - 1]`.
    ShownAgents(QList<Agent> roster, QList<qsizetype> places, qsizetype from, qsizetype count)
        : m_roster(std::move(roster)), m_places(std::move(places)), m_from(from), m_count(count), m_placed(true)
    {
    }

    qsizetype size() const { return m_count; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    bool empty() const { return m_count == 0; }
    // Read through the const lists only: a write would detach the shared
    // roster.
    const Agent& operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_roster.at(place(i));
    }
    const Agent& at(qsizetype i) const { return (*this)[i]; }
    const Agent& first() const { return (*this)[0]; }
    const Agent& constFirst() const { return (*this)[0]; }
    const Agent& last() const { return (*this)[m_count - 1]; }
    const Agent& constLast() const { return (*this)[m_count - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    QList<Agent> toList() const { return QList<Agent>(begin(), end()); }
    // The agents' ids, in order.
    QStringList ids() const;
    // Where the agent at `i` is in the roster the view reads.
    qsizetype place(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_placed ? m_places.at(m_from + i) : m_from + i;
    }
    // The same ids in the same order. Views of one roster compare their
    // places first, so an unchanged order reads no agent.
    bool sameIds(const ShownAgents& other) const;

    // The same agents in the same order, wherever they are read from.
    friend bool operator==(const ShownAgents& a, const ShownAgents& b)
    {
        return a.m_count == b.m_count && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    QList<Agent> m_roster;
    QList<qsizetype> m_places;
    qsizetype m_from = 0;
    qsizetype m_count = 0;
    bool m_placed = false;
};

// One section as the sidebar shows it.
struct Shown {
    QString id;
    QString name;
    bool isUnassigned = false;
    bool isCollapsed = false;
    ShownAgents agents; // roster order
    bool operator==(const Shown&) const = default;
};

// The stored sections filled with the unpinned roster agents; an empty
// Unassigned section is left out, empty user sections stay.
QList<Shown> shown(const QList<Agent>& agents, const QStringList& pinnedIds, const QList<SidebarSection>& sections,
                   const QSet<QString>& foldedIds);
// Which section each agent id of a stored section list goes to: the first
// user section listing it. Made once for a list and kept while the list
// stays the same (its shared data), so a change of the roster alone looks
// the agents up without reading the sections again.
class SectionIndex {
public:
    SectionIndex() = default;
    explicit SectionIndex(QList<SidebarSection> sections);

    // Made from this very list, not an equal copy of it.
    bool isOf(const QList<SidebarSection>& sections) const { return m_sections.isSharedWith(sections); }
    const QList<SidebarSection>& sections() const { return m_sections; }
    // The user sections' buckets are 0 … count − 1 by first appearance;
    // Unassigned's is `count`.
    qsizetype bucketCount() const { return m_bucketCount; }
    // The bucket of a user section (none for Unassigned or a missing id).
    std::optional<qsizetype> bucketOf(QStringView sectionId) const;
    // The bucket an agent goes to: its section's, else Unassigned's.
    qsizetype bucketOfAgent(QStringView agentId) const;

private:
    // The agents' table is asked once per listed agent on every
    // derivation: open addressing over a power of two at most half full,
    // each slot keeping its key's hash, so a look-up mostly reads one slot
    // and the text of the one key it matches rather than of every key it
    // passes.
    struct Slot {
        size_t hash = 0;
        QStringView id;
        qsizetype bucket = -1; // −1: empty
    };
    void place(QStringView agentId, qsizetype bucket);

    // Keys view the strings of the list kept here.
    QList<SidebarSection> m_sections;
    QHash<QStringView, qsizetype> m_bucketOf;
    QList<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_seed = 0;
    qsizetype m_bucketCount = 0;
};

// The same, filled with the roster agents at `places` (in roster order):
// the ones left once the pinned (and whatever else the caller leaves out)
// are gone.
QList<Shown> shownAt(const QList<Agent>& roster, std::span<const qsizetype> places,
                     const QList<SidebarSection>& sections, const QSet<QString>& foldedIds);
QList<Shown> shownAt(const QList<Agent>& roster, std::span<const qsizetype> places, const SectionIndex& index,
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
