/*
 * Drives the editors for a routine's trigger and checks what they store and how many update calls
 * reach the backend. As a rule a test calls editOf, which loads one routine, builds the editing
 * model from it and returns the handle the widget writes through. A pick is then made directly or
 * by pressing a pill whose menu is answered by a step queued beforehand in menuSteps, and the
 * result is read back from the model's first row. The grid test has no model and takes its result
 * from a callback. Picks can rebuild the widgets, so settle() comes before a pill is looked up
 * again.
 */
#include "RoutineViewsFixture.h"

#include "app/routines/private/FlowLine.h"
#include "app/routines/private/Pills.h"
#include "app/routines/private/ScheduleFields.h"
#include "app/routines/private/ServiceFields.h"
#include "core/routines/RoutineEditing.h"
#include "core/routines/RoutineWords.h"

#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace TriggerFieldsTests {

using namespace pelmar;
using namespace pelmar::test;
using RoutineSchedule::Shape;

class TriggerFields : public RoutineViews {
public:
    // RowEdit holds a raw pointer to this model and every editOf call replaces it, so an edit or
    // widget from an earlier call must be gone, or no longer used, by then.
    std::unique_ptr<RoutineEditing> model;

    // A routine on the server whose one trigger is `row`.
    RowEdit editOf(const TriggerRow& row)
    {
        // The result is dereferenced unchecked, so `row` must be one that triggerJSON can turn
        // into JSON.
        const JSON trigger = *TriggerRow::triggerJSON({row});
        loadRoutines({JSON::object({{"id", "r1"}, {"name", "Alpha"}, {"prompt", "Do it"}, {"isEnabled", true},
                                    {"trigger", trigger}})});
        // The model starts from the store's copy, so the routine has to be loaded first and "r1"
        // must match the id in the JSON above.
        model = std::make_unique<RoutineEditing>("a1", store().routine("a1", "r1"));
        return RowEdit{model.get(), 0, &store()};
    }

    static void settle()
    {
        // Widgets dropped with deleteLater stay among their parent's children until this event is
        // delivered; without it the lookups below could return a pill of the old sentence.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }

    // Reads the model rather than the widget, so a shape that is only pending does not show here.
    // std::get throws if the first row is not a schedule.
    QString scheduleText() const { return std::get<TriggerRow::Schedule>(model->rows()[0].value).expression; }

    // The pills of a widget by accessibility label.
    static PillButton* pill(QWidget* root, const QString& label)
    {
        for (PillButton* pill : root->findChildren<PillButton*>()) {
            // isVisibleTo ignores whether the root itself is shown, so only pills hidden inside it
            // are skipped. The first match wins and no match gives null.
            if (pill->label() == label && pill->isVisibleTo(root))
                return pill;
        }
        return nullptr;
    }
    static QStringList words(QWidget* root)
    {
        QStringList out;
        // The texts come in findChildren order, and callers compare the list including that order.
        for (Word* word : root->findChildren<Word*>()) {
            if (word->isVisibleTo(root))
                out.append(word->text());
        }
        return out;
    }
    static PillField* field(QWidget* root, const QString& label)
    {
        for (PillField* field : root->findChildren<PillField*>()) {
            if (field->accessibleName() == label && field->isVisibleTo(root))
                return field;
        }
        return nullptr;
    }
};

TEST_F(TriggerFields, AnUnshapedScheduleOpensAsCustomAndSurvivesALook)
{
    const RowEdit edit = editOf(TriggerRow{TriggerRow::Schedule{"@every 30s"}});
    ScheduleFields fields(theme(), edit, "@every 30s", 400, host.get());
    EXPECT_EQ(fields.mode(), "custom");
    ASSERT_TRUE(fields.findChild<CustomScheduleField*>());
    EXPECT_EQ(fields.findChild<CustomScheduleField*>()->text(), "@every 30s");

    // Leaving custom for a frequency only proposes a shape: 8:00 daily is pending while the model
    // still holds "@every 30s".
    fields.pickFrequency("daily");
    EXPECT_EQ(fields.mode(), "daily");
    EXPECT_EQ(fields.pending(), std::optional(Shape{Shape::Daily{{8, 0}}}));
    EXPECT_EQ(scheduleText(), "@every 30s");
    // Saving is what writes: 9:15 becomes "15 9 * * *", minute before hour, the pending shape is
    // cleared, and this is the one update of the whole test.
    fields.save(Shape{Shape::Daily{{9, 15}}});
    EXPECT_EQ(scheduleText(), "15 9 * * *");
    EXPECT_FALSE(fields.pending());
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 1);
}

TEST_F(TriggerFields, AdvancedShowsTheGridAndSavesOnlyOnItsFirstChange)
{
    const RowEdit edit = editOf(TriggerRow{TriggerRow::Schedule{"15 9 * * *"}});
    ScheduleFields fields(theme(), edit, "15 9 * * *", 400, host.get());
    fields.show();
    // Daily is already the shape of "15 9 * * *", so picking it again must send nothing.
    fields.pickFrequency("daily");
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 0);
    fields.pickFrequency("advanced");
    settle();
    EXPECT_EQ(fields.mode(), "advanced");
    ASSERT_TRUE(pill(&fields, "Months"));
    EXPECT_EQ(pill(&fields, "Months")->pillText(), "Any month");
    EXPECT_EQ(pill(&fields, "Days")->pillText(), "Every day");
    EXPECT_EQ(pill(&fields, "Time")->pillText(), RoutineWords::timeText(9, 15));
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 0);

    // The step is queued before the press that opens the menu. Switching to days of the week
    // starts with Monday, so only the last field changes, from * to 1.
    menuSteps.push_back(choose({"Days of the week"}));
    pill(&fields, "Days")->press();
    EXPECT_EQ(scheduleText(), "15 9 * * 1");
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), 1);
}

// The weekly sentence's day is one choice of seven: picking another day
// moves the schedule to it and it stays weekly.
TEST_F(TriggerFields, TheWeeklySentenceOffersOneDay)
{
    const RowEdit edit = editOf(TriggerRow{TriggerRow::Schedule{"0 9 * * 1"}});
    ScheduleFields fields(theme(), edit, "0 9 * * 1", 400, host.get());
    fields.show();
    settle();
    ASSERT_EQ(fields.mode(), "weekly");
    ASSERT_TRUE(pill(&fields, "Day of week"));
    EXPECT_EQ(pill(&fields, "Day of week")->pillText(), "Monday");

    QStringList offered;
    QStringList marked;
    // Becomes true as soon as one action belongs to an exclusive group.
    bool exclusive = false;
    // Records the menu as it stood before the pick, then hands over to the ordinary choose step.
    // The locals are captured by reference, so the step has to run while they live, which the
    // press below ensures.
    menuSteps.push_back([&](QMenu* menu, QAction* positioned) {
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
            if (action->isChecked())
                marked.append(action->text());
            exclusive = exclusive || (action->actionGroup() && action->actionGroup()->isExclusive());
        }
        return choose({"Tuesday"})(menu, positioned);
    });
    pill(&fields, "Day of week")->press();
    EXPECT_EQ(offered, (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}));
    EXPECT_EQ(marked, QStringList{"Monday"});
    EXPECT_TRUE(exclusive);
    EXPECT_EQ(scheduleText(), "0 9 * * 2");
    settle();
    EXPECT_EQ(fields.mode(), "weekly");
    EXPECT_EQ(pill(&fields, "Day of week")->pillText(), "Tuesday");
}

// A pick made by keys rebuilds the sentence the keyboard is in: the
// keyboard stays on the pill picked from (the weekly day, the frequency,
// an advanced schedule's days), not on whatever followed the old sentence.
TEST_F(TriggerFields, APickKeepsTheKeyboardOnThePillPickedFrom)
{
    // A second focusable widget on the same host gives the keyboard somewhere else to land if the
    // pill loses it.
    QPushButton after(QStringLiteral("After"), host.get());
    const struct {
        const char* schedule;
        bool advanced;
        const char* label;
        QStringList choice;
        const char* then;
    } cases[] = {
        {"0 9 * * 1", false, "Day of week", {"Tuesday"}, "0 9 * * 2"},
        {"0 9 * * 1", false, "Frequency", {"Every day"}, "0 9 * * *"},
        {"15 9 * * *", true, "Days", {"Days of the week"}, "15 9 * * 1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        const RowEdit edit = editOf(TriggerRow{TriggerRow::Schedule{each.schedule}});
        // Owned per round, so the widget is destroyed before the next editOf replaces the model
        // its edit points to.
        auto fields = std::make_unique<ScheduleFields>(theme(), edit, each.schedule, 400, host.get());
        fields->show();
        if (each.advanced)
            fields->pickFrequency("advanced");
        after.show();
        settle();
        PillButton* from = pill(fields.get(), each.label);
        ASSERT_TRUE(from);
        from->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from);
        menuSteps.push_back(choose(each.choice));
        from->press();
        settle();
        EXPECT_EQ(scheduleText(), each.then);
        // Looked up afresh, because the rebuild may have deleted the widget `from` points to.
        PillButton* now = pill(fields.get(), each.label);
        ASSERT_TRUE(now);
        EXPECT_EQ(QApplication::focusWidget(), now)
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
    }
}

TEST_F(TriggerFields, IntervalUnitsKeepOrResetTheirAmount)
{
    // `from` only labels the trace; amountFor sees just the new unit and the old amount.
    struct Case {
        qint64 amount;
        QString from;
        QString to;
        qint64 result;
    };
    // 45 is reset to 1 for hours and 12 to 30 for minutes, while 2 is kept for days.
    const QList<Case> cases{{45, "minutes", "hours", 1}, {12, "hours", "minutes", 30}, {2, "hours", "days", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QString::number(c.amount) + ' ' + c.from + " to " + c.to).toStdString());
        EXPECT_EQ(ScheduleFields::amountFor(c.to, c.amount), c.result);
    }
    // Through the unit pill of the sentence.
    const RowEdit edit = editOf(TriggerRow{TriggerRow::Schedule{"@every 45m"}});
    ScheduleFields fields(theme(), edit, "@every 45m", 400, host.get());
    fields.show();
    settle();
    menuSteps.push_back(choose({RoutineWords::unitLabel("hours")}));
    pill(&fields, "Interval unit")->press();
    EXPECT_EQ(scheduleText(), "@every 1h");
}

TEST_F(TriggerFields, FromHourLaterThanToHourMovesItUp)
{
    // Every 30 minutes from hour 0 to 9. Choosing 18 as the start would pass the end, so the end
    // is raised to 18 as well.
    Shape::Advanced shape{std::nullopt, {}, {RoutineSchedule::TimeOfDay::Interval{"minutes", 30, 0, 9}}};
    std::optional<Shape> saved;
    AdvancedGrid grid(theme(), shape, [&](Shape next) { saved = next; }, host.get());
    grid.show();
    settle();
    menuSteps.push_back(choose({RoutineWords::timeText(18, 0)}));
    pill(&grid, "From hour")->press();
    ASSERT_TRUE(saved);
    const auto& interval =
        std::get<RoutineSchedule::TimeOfDay::Interval>(std::get<Shape::Advanced>(saved->value).time.value);
    EXPECT_EQ(interval.fromHour, 18);
    EXPECT_EQ(interval.toHour, 18);
}

TEST_F(TriggerFields, GitClausesFollowTheEvents)
{
    struct Case {
        QStringList events;
        QString pill;
        QStringList words;
    };
    // The branch is "main" in all three cases, so the missing "on branch" in the last one follows
    // from the empty event list, not from an empty value. "from" appears only in the case with a
    // pull request event.
    const QList<Case> cases{
        {{"pr-opened", "ci-passed"}, "Opened +1", {"in", "from", "on branch"}},
        {{"ci-failed"}, "CI failed", {"in", "on branch"}},
        {{}, "Pick events", {"in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events.join(',').toStdString());
        const TriggerRow::GitHub git{"o/r", c.events, "", "main"};
        const RowEdit edit = editOf(TriggerRow{git});
        GitFields fields(theme(), edit, git, 400, host.get());
        fields.show();
        settle();
        EXPECT_EQ(pill(&fields, "Git events")->pillText(), c.pill);
        EXPECT_EQ(words(&fields), c.words);
    }
}

TEST_F(TriggerFields, SlackMatchFollowsTheKeyword)
{
    const TriggerRow::Slack slack{"#ops", "reaction", "deploy", "", false};
    const RowEdit edit = editOf(TriggerRow{slack});
    SlackFields fields(theme(), edit, slack, 400, host.get());
    fields.show();
    settle();
    // The service keeps no keyword for reactions: the typed one is staged.
    edit.stage(TriggerRow{slack});
    // "message" with a word stores "keyword".
    fields.pickEvent("message");
    EXPECT_EQ(std::get<TriggerRow::Slack>(model->rows()[0].value).match, "keyword");
    // Emptying the keyword while typing turns it back into "message",
    // staged only.
    const int updates = backend->count("rpc:updateAgentAutomation");
    // Hands the widget the model's current row, so that it shows the keyword field looked up next.
    fields.follow(model->rows()[0]);
    settle();
    PillField* keyword = field(&fields, "Message contains");
    ASSERT_TRUE(keyword);
    keyword->setFocus();
    // Selecting everything makes the typed spaces replace "deploy"; a keyword of blanks alone
    // counts as empty.
    keyword->selectAll();
    QTest::keyClicks(keyword, "  ");
    EXPECT_EQ(std::get<TriggerRow::Slack>(model->rows()[0].value).match, "message");
    EXPECT_EQ(backend->count("rpc:updateAgentAutomation"), updates);
    EXPECT_EQ(TriggerRow::slackMatch("message", " \n"), "message");
    EXPECT_EQ(TriggerRow::slackMatch("mention", "word"), "mention");
}

} // namespace TriggerFieldsTests
