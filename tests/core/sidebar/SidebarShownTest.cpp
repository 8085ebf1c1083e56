#include "core/sidebar/SidebarSections.h"
#include "core/sidebar/SidebarShown.h"

#include <QHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace SidebarShownTests {

using namespace pelmar;

namespace {

QList<SidebarSection> abc()
{
    return SidebarSections::normalize({{"A", "A", {"1"}}, {"B", "B", {}}, {"C", "C", {"3"}}});
}

QStringList sectionIds(const QList<SidebarSection>& sections)
{
    QStringList ids;
    for (const SidebarSection& s : sections)
        ids.append(s.id);
    return ids;
}

Agent agent(const QString& id, bool group = false)
{
    Agent a;
    a.id = id;
    a.name = id;
    a.isGroup = group;
    return a;
}

} // namespace

TEST(SidebarSectionEditing, NormaliseAddMoveReorder)
{
    const QList<SidebarSection> merged =
        SidebarSections::normalize({{" a", "first", {"x"}}, {"a", "second", {"y"}}, {"__agents__", "U", {"z"}},
                                    {"b", "", {"x", ""}}});
    EXPECT_EQ(sectionIds(merged), (QStringList{"a", "b", "__agents__"}));
    EXPECT_EQ(merged[0].name, "first");
    EXPECT_TRUE(merged[1].agentIds.isEmpty());
    EXPECT_EQ(merged[2], (SidebarSection{"__agents__", "Unassigned", {}}));

    EXPECT_EQ(SidebarSections::newId(1'700'000'000'000, 36), "section-loyw3v28-10");
    EXPECT_EQ(sectionIds(SidebarSections::reorder(abc(), "C", "A", true)), (QStringList{"C", "A", "B", "__agents__"}));
    EXPECT_EQ(sectionIds(SidebarSections::reorder(abc(), "A", "C", false)), (QStringList{"B", "C", "A", "__agents__"}));
    EXPECT_EQ(sectionIds(SidebarSections::reorder(abc(), "A", "B", false)), (QStringList{"B", "A", "C", "__agents__"}));
    EXPECT_EQ(SidebarSections::reorder(abc(), "__agents__", "A", true), abc());
    EXPECT_EQ(SidebarSections::remove(abc(), "__agents__"), abc());

    const QList<SidebarSection> added = SidebarSections::add(abc(), "N", {"3"});
    EXPECT_EQ(added[0], (SidebarSection{"N", "New section", {"3"}}));
    EXPECT_TRUE(added[3].agentIds.isEmpty());
    EXPECT_EQ(SidebarSections::move(abc(), {"1", "1"}, "C")[2].agentIds, (QStringList{"3", "1"}));
    EXPECT_EQ(SidebarSections::sectionOf("1", SidebarSections::move(abc(), {"1"}, "missing")), "__agents__");

    EXPECT_EQ(SidebarSections::deleteTitle("Team"), "Delete “Team”");
    EXPECT_EQ(SidebarSections::moveToLabel(3), "Move 3 agents to");
    EXPECT_EQ(SidebarSections::moveToNewSectionLabel(true, 5), "New section");
}

TEST(SidebarDisplay, ShownAndVisibleOrder)
{
    const QList<Agent> roster{agent("p"), agent("1"), agent("2"), agent("3")};
    const QList<SidebarSection> sections = SidebarSections::normalize({{"S", "S", {"3", "1", "p"}}, {"E", "E", {}}});
    const auto shown = SidebarSections::shown(roster, {"p"}, sections, {"E"});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].agents, (QList<Agent>{roster[1], roster[3]})); // roster order, pinned left out
    EXPECT_TRUE(shown[1].agents.isEmpty());
    EXPECT_TRUE(shown[1].isCollapsed);
    EXPECT_TRUE(shown[2].isUnassigned);
    EXPECT_EQ(SidebarSections::visibleOrder(roster, {"p", "gone"}, sections, {"S"}), (QStringList{"p", "2"}));
    EXPECT_EQ(SidebarSections::visibleOrder(roster, {"2"}, {}, {}), (QStringList{"2", "p", "1", "3"}));
    // An Unassigned section with no agents is not shown.
    EXPECT_EQ(SidebarSections::shown({roster[1]}, {}, sections, {}).size(), 2);
}

namespace {

// The sections filled by walking the roster once per section, as they
// were: the reference the one-walk bucketing must agree with.
QList<SidebarSections::Shown> shownSectionBySection(const QList<Agent>& agents, const QStringList& pinnedIds,
                                                    const QList<SidebarSection>& sections,
                                                    const QSet<QString>& foldedIds)
{
    using SidebarSections::isUnassigned;
    if (sections.isEmpty())
        return {};
    const QSet<QString> pinned(pinnedIds.cbegin(), pinnedIds.cend());
    QHash<QString, QString> placed;
    for (const SidebarSection& section : sections) {
        if (isUnassigned(section.id))
            continue;
        for (const QString& agentId : section.agentIds)
            if (!placed.contains(agentId))
                placed.insert(agentId, section.id);
    }
    QList<SidebarSections::Shown> result;
    for (const SidebarSection& section : sections) {
        SidebarSections::Shown entry{section.id, section.name, isUnassigned(section.id),
                                     foldedIds.contains(section.id), {}};
        QList<Agent> filled;
        for (const Agent& agent : agents) {
            if (pinned.contains(agent.id))
                continue;
            const auto at = placed.constFind(agent.id);
            if (entry.isUnassigned ? at == placed.cend() : at != placed.cend() && *at == section.id)
                filled.append(agent);
        }
        entry.agents = filled;
        if (entry.isUnassigned && entry.agents.isEmpty())
            continue;
        result.append(std::move(entry));
    }
    return result;
}

} // namespace

TEST(SidebarDisplay, OneWalkFillsTheSectionsAsAWalkPerSectionDoes)
{
    QRandomGenerator random(50);
    for (int round = 0; round < 200; ++round) {
        QList<Agent> roster;
        for (int i = 0, n = random.bounded(14); i < n; ++i)
            roster.append(agent(QString::number(random.bounded(16))));
        QList<SidebarSection> sections;
        for (int s = 0, n = random.bounded(5); s < n; ++s) {
            QStringList ids;
            for (int k = 0, m = random.bounded(6); k < m; ++k)
                ids.append(QString::number(random.bounded(18)));
            // Stored lists are normal; the raw ones may repeat section ids
            // or hold the reserved one anywhere.
            const QString id = random.bounded(8) == 0 ? QStringLiteral("__agents__")
                                                      : QStringLiteral("s%1").arg(random.bounded(4));
            sections.append({id, id, ids});
        }
        if (round % 2 == 0)
            sections = SidebarSections::normalize(sections);
        QStringList pins;
        for (int k = 0, m = random.bounded(3); k < m; ++k)
            pins.append(QString::number(random.bounded(16)));
        const QSet<QString> folded{QStringLiteral("s%1").arg(random.bounded(4))};
        EXPECT_EQ(SidebarSections::shown(roster, pins, sections, folded),
                  shownSectionBySection(roster, pins, sections, folded))
            << "round " << round;
    }
}

TEST(SidebarDisplay, ShownSectionsViewTheRosterAndOutliveItsChanges)
{
    QList<Agent> roster{agent("1"), agent("2"), agent("3"), agent("4")};
    const QList<Agent> before = roster;
    const QList<SidebarSection> sections = SidebarSections::normalize({{"S", "S", {"4", "1"}}, {"E", "E", {}}});
    QList<SidebarSections::Shown> shown = SidebarSections::shown(roster, {"2"}, sections, {});
    ASSERT_EQ(shown.size(), 3);
    // The sections read the roster's own agents: none is copied.
    EXPECT_EQ(&shown[0].agents[0], &before.at(0));
    EXPECT_EQ(&shown[0].agents[1], &before.at(3));
    EXPECT_EQ(&shown[2].agents.first(), &before.at(2));

    // The store's roster changed, shrunk and emptied while the derivation
    // is kept: it still reads the agents it was made from.
    roster[0].name = QStringLiteral("Renamed");
    roster.removeAt(3);
    roster.append(agent("5"));
    const QList<SidebarSections::Shown> kept = shown;
    roster.clear();
    roster.squeeze();
    shown.clear();
    EXPECT_EQ(kept[0].agents, (QList<Agent>{before[0], before[3]}));
    EXPECT_EQ(kept[0].agents.first().name, before[0].name);
    EXPECT_TRUE(kept[1].agents.isEmpty());
    EXPECT_EQ(kept[2].agents.toList(), (QList<Agent>{before[2]}));
    QStringList ids;
    for (const Agent& agent : kept[0].agents)
        ids.append(agent.id);
    EXPECT_EQ(ids, (QStringList{"1", "4"}));
}

TEST(SidebarDisplay, SelectionAndDeletionWording)
{
    const QStringList order{"1", "2", "3", "4", "5", "6"};
    SidebarSelection selection;
    selection.reset("4");
    selection.extend("1", order);
    EXPECT_EQ(selection.ids, (QSet<QString>{"1", "2", "3", "4"}));
    selection.extend("6", order);
    EXPECT_EQ(selection.ids, (QSet<QString>{"4", "5", "6"}));
    selection.extend("hidden", order);
    EXPECT_EQ(selection.ids, (QSet<QString>{"4", "5", "6"}));
    EXPECT_EQ(selection.targets("1"), QStringList{"1"});

    Agent team = agent("Team", true);
    EXPECT_EQ(AgentDeletion::title({team}), "Delete “Team”");
    EXPECT_TRUE(AgentDeletion::message({team}).startsWith("This permanently deletes the group and"));
    EXPECT_EQ(AgentDeletion::title({team, agent("a")}), "Delete 2 agents");
    EXPECT_TRUE(AgentDeletion::message({team, agent("a")}).startsWith("This permanently deletes the agents"));
}

} // namespace SidebarShownTests
