/*
 * Checks the lists behind the composer's slash menu, from the conditions to the rows shown.
 * ComposerLists::actions builds the action table, slashItems filters it together with the skills
 * and shares eight rows between them, and ComposerMenus::skills parses the service's workflows
 * into skills or routines. The helpers make numbered skills and actions that by default match the
 * query "skill", so a test decides how many of each compete. Only the schedule test touches shared
 * state, the language override, and it clears it at its end.
 */
#include "app/composer/ComposerLists.h"

#include "core/common/AppLanguage.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace ComposerSlashTests {

using namespace pelmar;
using ComposerLists::SlashItem;

namespace {

QList<ComposerMenus::Skill> skills(int count, const QString& name = "Skill")
{
    QList<ComposerMenus::Skill> list;
    for (int i = 0; i < count; ++i)
        list.append(ComposerMenus::Skill{"s" + QString::number(i), name + " " + QString::number(i), {}, {}, {}, {}});
    return list;
}

// The labels begin with "Skill" so that one query matches these and the default skills alike, and
// only the sharing of rows decides what is shown.
QList<ComposerLists::Action> matchingActions(int count)
{
    QList<ComposerLists::Action> list;
    for (int i = 0; i < count; ++i)
        list.append(ComposerLists::Action{"a" + QString::number(i), "Skill action " + QString::number(i), {}, {}});
    return list;
}

QStringList actionIds(const QList<ComposerLists::Action>& actions)
{
    QStringList ids;
    for (const auto& action : actions)
        ids.append(action.id);
    return ids;
}

// Returns the number of skills first, then of actions; an item without a skill counts as an
// action.
std::pair<int, int> split(const QList<SlashItem>& items)
{
    int s = 0;
    int a = 0;
    for (const SlashItem& item : items)
        (item.skill() ? s : a) += 1;
    return {s, a};
}

} // namespace

TEST(ComposerSlash, ActionsFollowTheirConditions)
{
    EXPECT_EQ(actionIds(ComposerLists::actions({})),
              (QStringList{"info:settings", "settings:general", "overlay:plugins", "theme:system", "theme:light",
                           "theme:dark"}));
    // Setting all six conditions doubles the table from six actions to twelve. The added ones take
    // fixed places among the others: settings:usage stands between settings:general and
    // overlay:plugins.
    ComposerLists::ActionConditions all{true, true, true, true, true, true};
    EXPECT_EQ(actionIds(ComposerLists::actions(all)),
              (QStringList{"org-chart", "open-hidden-chats", "info:members", "info:channels", "info:settings",
                           "settings:general", "settings:usage", "overlay:plugins", "theme:system", "theme:light",
                           "theme:dark", "computer-update"}));
    // The indexes below count into the full order above: 7 is overlay:plugins, 8 theme:system and
    // 10 theme:dark. An action added before them shifts them.
    const auto table = ComposerLists::actions(all);
    EXPECT_EQ(table[8].detail, "Settings · Appearance");
    EXPECT_FALSE(table[7].detail);
    // The prefix keeps an action apart from a skill with the same id, because a skill's row uses
    // its bare id.
    EXPECT_EQ(SlashItem{table[10]}.id(), "action:theme:dark");
    EXPECT_EQ(SlashItem{table[10]}.kindLabel(), "Action");
    // An action without a detail has an empty subtitle, whereas a skill without one has no
    // subtitle at all.
    EXPECT_EQ(SlashItem{table[7]}.subtitle(), "");
    const SlashItem skill{skills(1).first()};
    EXPECT_EQ(skill.id(), "s0");
    EXPECT_EQ(skill.kindLabel(), "Skill");
    EXPECT_FALSE(skill.subtitle());
}

TEST(ComposerSlash, ItemsShareEightBetweenSkillsAndActions)
{
    const auto labels = [](const QList<SlashItem>& items) {
        QStringList list;
        for (const SlashItem& item : items)
            list.append(item.skill() ? item.skill()->name : item.action()->label);
        return list;
    };
    const auto defaults = ComposerLists::actions({});
    EXPECT_EQ(labels(ComposerLists::slashItems({}, defaults, u"dark")), (QStringList{"Theme: Dark"}));
    // None of these labels contains the query, so the match looks beyond the label; the themes
    // carry the word in their detail.
    EXPECT_EQ(labels(ComposerLists::slashItems({}, defaults, u"appearance")),
              (QStringList{"Settings: General", "Theme: System", "Theme: Light", "Theme: Dark"}));
    EXPECT_EQ(split(ComposerLists::slashItems(skills(3, "zzz"), defaults, u"zzz")), (std::pair{3, 0}));
    EXPECT_EQ(split(ComposerLists::slashItems(skills(0), defaults, u"")), (std::pair{0, 6}));

    struct Case {
        int skills;
        int actions;
        std::pair<int, int> shown;
    };
    // Actions are kept three of the eight rows, and either side takes what the other leaves. With
    // 10 skills and 5 actions that gives 5 and 3; a single action frees two rows, giving 7 and 1;
    // two skills leave six rows to the actions.
    for (const Case& c : QList<Case>{{10, 5, {5, 3}}, {10, 1, {7, 1}}, {2, 10, {2, 6}}, {10, 0, {8, 0}}}) {
        EXPECT_EQ(split(ComposerLists::slashItems(skills(c.skills), matchingActions(c.actions), u"skill")), c.shown)
            << c.skills << " + " << c.actions;
    }
}

TEST(ComposerSlash, EmptyTextAndPullRequestFilter)
{
    EXPECT_EQ(ComposerLists::slashEmptyText(u"xyz", true), "No matches for \"xyz\"");
    // A query of spaces counts as none, so it is not quoted back.
    EXPECT_EQ(ComposerLists::slashEmptyText(u" ", true), "Nothing to reference yet");
    EXPECT_EQ(ComposerLists::slashEmptyText(u"xyz", false), "Nothing to reference yet");

    QList<ComposerMenus::PullRequest> pulls;
    for (const qint64 n : {12, 112, 1203, 5, 7, 8, 9, 10, 11, 13})
        pulls.append(ComposerMenus::PullRequest{n, "", n == 5 ? std::optional<QString>("Fix #12 crash") : std::nullopt});
    QList<qint64> kept;
    for (const auto& p : ComposerLists::filterPullRequests(pulls, u" 12 "))
        kept.append(p.number);
    // The trimmed query matches digits anywhere in a number, as in 112, and also the title of
    // number 5. The order of the input is kept.
    EXPECT_EQ(kept, (QList<qint64>{12, 112, 1203, 5}));
    // An empty query matches all ten, and the list stops at eight.
    EXPECT_EQ(ComposerLists::filterPullRequests(pulls, u"").size(), 8);
    EXPECT_EQ(ComposerLists::filterPullRequests(pulls, u"CRASH").size(), 1);
}

// The line under a skill or routine: the service's wording of its schedule
// (in English), else the trigger's own schedule; a skill has no trigger but
// may still carry a wording.
TEST(ComposerMenus, SkillsAndRoutinesGetTheirScheduleLine)
{
    AppLanguage::setOverride(QStringLiteral("en"));
    const auto workflow = [](const char* id, JSON::Object extra) {
        JSON::Object object{{"id", id}, {"name", QStringLiteral("Name %1").arg(id)}, {"isEnabledForAgent", true}};
        for (const QString& key : extra.keys())
            object.insert(key, *extra.find(key));
        return JSON(object);
    };
    const JSON answer = JSON::object({{"workflows",
        JSON::array({workflow("weekly", {{"scheduleDescription", "Weekly"}}),
                     workflow("plain", {}),
                     workflow("blank", {{"scheduleDescription", ""}}),
                     workflow("nulltrigger", {{"trigger", JSON()}, {"scheduleDescription", "Daily"}}),
                     workflow("routine", {{"trigger", JSON::object({{"schedule", "0 9 * * 1"}})},
                                          {"scheduleDescription", "Mondays at 9"}}),
                     workflow("bare", {{"trigger", JSON::object({{"schedule", "0 9 * * 1"}})}})})}});

    QHash<QString, std::optional<QString>> lines;
    for (const ComposerMenus::Skill& skill : ComposerMenus::skills(answer, ComposerMenus::WorkflowKind::Skills))
        lines.insert(skill.id, skill.subtitle);
    // A null trigger counts as no trigger, which leaves four skills. The count matters because
    // value() also returns nullopt for an id that isn't there, so the two nullopt checks below
    // would pass without the rows.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.value("weekly"), "Weekly");
    EXPECT_EQ(lines.value("nulltrigger"), "Daily");
    EXPECT_EQ(lines.value("plain"), std::nullopt);
    EXPECT_EQ(lines.value("blank"), std::nullopt);

    const QList<ComposerMenus::Skill> routines = ComposerMenus::skills(answer, ComposerMenus::WorkflowKind::Routines);
    ASSERT_EQ(routines.size(), 2);
    // The wording wins when a routine has both; the second has only its trigger, so the raw
    // schedule is shown.
    EXPECT_EQ(routines[0].subtitle, "Mondays at 9");
    EXPECT_EQ(routines[1].subtitle, "0 9 * * 1");
    // The override outlives the test, so it is dropped for those that run later in the same
    // process.
    AppLanguage::setOverride(std::nullopt);
}

} // namespace ComposerSlashTests
