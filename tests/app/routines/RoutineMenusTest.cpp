#include "RoutineViewsFixture.h"

#include "app/routines/private/RoutineMenus.h"
#include "core/routines/RoutineEditing.h"
#include "core/routines/RoutineWords.h"

#include <QCheckBox>

namespace RoutineMenusTests {

using namespace pelmar;
using namespace pelmar::test;

class RoutineMenusTest : public RoutineViews {
public:
    // A routine on the server with one schedule, and its editor.
    std::unique_ptr<RoutineEditing> editorOnServer()
    {
        loadRoutines({routineJSON("r1", "Alpha", true, "0 9 * * *")});
        return std::make_unique<RoutineEditing>("a1", store().routine("a1", "r1"));
    }

    static QStringList schedules(const RoutineEditing& model)
    {
        QStringList out;
        for (const TriggerRow& row : model.rows()) {
            if (const auto* schedule = std::get_if<TriggerRow::Schedule>(&row.value))
                out.append(schedule->expression);
        }
        return out;
    }

    // The check rows of a menu by their box's title.
    static CheckMenuRow* row(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions()) {
            if (auto* check = qobject_cast<CheckMenuRow*>(action); check && check->box()->text() == title)
                return check;
        }
        return nullptr;
    }
};

TEST_F(RoutineMenusTest, TheSourceMenuAddsSchedulesAndSources)
{
    struct Case {
        QStringList path;
        QString cron;
        bool opens;
    };
    const QString weekdays930 = RoutineWords::timeText(9, 30);
    const QList<Case> cases{
        {{"On a schedule", "Every hour"}, "0 * * * *", false},
        {{"On a schedule", "Weekdays", weekdays930}, "30 9 * * 1-5", false},
        {{"On a schedule", "Every day", RoutineWords::timeText(0, 0)}, "0 0 * * *", false},
        {{"On a schedule", "Every week"}, RoutineSchedule::Shape::switched("weekly", std::nullopt).cron(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(" > ").toStdString());
        auto model = editorOnServer();
        menuSteps.push_back(choose(c.path));
        RoutineMenus::addTrigger(*model, store(), false, QRect(10, 10, 80, 24));
        ASSERT_EQ(model->rows().size(), 2);
        EXPECT_EQ(schedules(*model).last(), c.cron);
        EXPECT_EQ(model->openRow().has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(*model->openRow(), 1);
        }
    }

    // A source opens its new row's popover on the row's defaults.
    auto model = editorOnServer();
    menuSteps.push_back(choose({"Sentry alert"}));
    RoutineMenus::addTrigger(*model, store(), false, QRect());
    ASSERT_EQ(model->rows().size(), 2);
    EXPECT_EQ(model->rows()[1], TriggerRow::blank("sentry"));
    EXPECT_EQ(model->openRow(), std::optional<int>(1));
}

TEST_F(RoutineMenusTest, ADismissedSourceMenuKeepsAnEmptyCardEmpty)
{
    auto model = editorOnServer();
    model->removeRow(0, store());
    ASSERT_TRUE(model->rows().isEmpty());
    RoutineMenus::addTrigger(*model, store(), false, QRect());
    EXPECT_EQ(menusShown, 1);
    EXPECT_TRUE(model->rows().isEmpty());
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 0);

    // With rows, a dismissal settles them: an unfinished row goes.
    model->appendRow(TriggerRow::blank("slack"), store());
    model->appendRow(TriggerRow{TriggerRow::Schedule{"0 8 * * *"}}, store());
    RoutineMenus::addTrigger(*model, store(), false, QRect());
    EXPECT_EQ(model->rows(), TriggerRow::rows(store().routine("a1", "r1")->trigger));
}

TEST_F(RoutineMenusTest, MonthsSaveEveryToggleAndAnyMonthReturns)
{
    QList<std::optional<QList<int>>> saves;
    std::unique_ptr<QMenu> menu(
        RoutineMenus::buildMonths(std::nullopt, [&](std::optional<QList<int>> months) { saves.append(months); }));
    CheckMenuRow* any = row(menu.get(), "Any month");
    CheckMenuRow* march = row(menu.get(), "March");
    ASSERT_TRUE(any && march);
    EXPECT_TRUE(any->box()->isChecked());
    EXPECT_FALSE(any->box()->isEnabled());

    march->box()->click();
    EXPECT_FALSE(any->box()->isChecked());
    EXPECT_TRUE(any->box()->isEnabled());
    row(menu.get(), "May")->box()->click();
    march->box()->click();
    ASSERT_EQ(saves.size(), 3);
    EXPECT_EQ(saves[0], std::optional(QList<int>{3}));
    EXPECT_EQ(saves[1], std::optional(QList<int>{3, 5}));
    EXPECT_EQ(saves[2], std::optional(QList<int>{5}));
    row(menu.get(), "May")->box()->click();
    EXPECT_EQ(saves.last(), std::nullopt);
    EXPECT_TRUE(any->box()->isChecked());
}

TEST_F(RoutineMenusTest, EachWindowShowsItsMenusThroughItsOwnRunner)
{
    // A second window, with children of its own, whose runner was set after
    // this one's.
    QWidget other;
    auto* child = new QWidget(&other);
    child->resize(10, 10);
    other.resize(300, 300);
    other.show();
    int otherShown = 0;
    Menus::setRunner(&other, [&](QMenu*, QAction*, QPoint) {
        ++otherShown;
        return false;
    });
    const auto showMonths = [] { RoutineMenus::months(std::nullopt, [](std::optional<QList<int>>) {}, QRect(10, 10, 40, 20)); };

    QApplication::setActiveWindow(host.get());
    showMonths();
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(otherShown, 0);
    QApplication::setActiveWindow(&other);
    showMonths();
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(otherShown, 1);
    QApplication::setActiveWindow(host.get());
}

TEST_F(RoutineMenusTest, TheLastChosenNumberCannotBeRemoved)
{
    QList<QList<int>> saves;
    const RoutineMenus::NumberOptions options{{1, "Monday"}, {3, "Wednesday"}};
    std::unique_ptr<QMenu> menu(
        RoutineMenus::buildPickNumbers(options, {1}, [&](QList<int> days) { saves.append(days); }));
    CheckMenuRow* monday = row(menu.get(), "Monday");
    EXPECT_TRUE(monday->box()->isChecked());
    EXPECT_FALSE(monday->box()->isEnabled());
    row(menu.get(), "Wednesday")->box()->click();
    EXPECT_TRUE(monday->box()->isEnabled());
    EXPECT_EQ(saves, (QList<QList<int>>{{1, 3}}));
}

TEST_F(RoutineMenusTest, GitEventBoxesFollowTheRowAfterEachToggle)
{
    QStringList events{"pr-opened"};
    std::unique_ptr<QMenu> menu(RoutineMenus::buildGitEvents(
        [&](const QString& id) { events = TriggerRow::toggleGitEvent(events, id); }, [&] { return events; }));
    int sections = 0;
    for (QAction* action : menu->actions())
        sections += action->isSeparator() && !action->text().isEmpty();
    EXPECT_EQ(sections, 5);
    EXPECT_TRUE(row(menu.get(), "Opened")->box()->isChecked());
    row(menu.get(), "CI failed")->box()->click();
    row(menu.get(), "Merged")->box()->click();
    row(menu.get(), "Opened")->box()->click();
    EXPECT_EQ(events, (QStringList{"pr-merged", "ci-failed"}));
    EXPECT_FALSE(row(menu.get(), "Opened")->box()->isChecked());
    EXPECT_TRUE(row(menu.get(), "CI failed")->box()->isChecked());
}

} // namespace RoutineMenusTests
