#include "core/routines/RoutineEditing.h"
#include "core/routines/RoutineTestRuns.h"

#include "ScriptedRoutineStore.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace RoutineEditingTests {

using namespace pelmar;
using namespace std::chrono_literals;
using pelmar::test::ScriptedRoutineStore;

namespace {

JSON json(const char* text)
{
    return JSON::parseData(QByteArray(text));
}

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

TriggerRow schedule(const char* cron)
{
    return TriggerRow{TriggerRow::Schedule{u8(cron)}};
}

class Editing : public ::testing::Test {
protected:
    void SetUp() override { store.setRoutines(agent, {}); }

    // Lets every call and delay still under way finish, so that no task is
    // left suspended when the clock goes.
    void TearDown() override
    {
        for (int round = 0; round < 2; ++round) {
            while (time.advanceToNext()) {
            }
            test::drainEvents();
        }
    }


    // A routine the service already has: "Standup", daily at 9.
    Routine saved()
    {
        Routine routine;
        routine.id = QStringLiteral("r0");
        routine.name = QStringLiteral("Standup");
        routine.prompt = QStringLiteral("Post the standup");
        routine.trigger = json(R"({"type":"cron","schedule":"0 9 * * *"})");
        store.setRoutines(agent, {routine});
        return routine;
    }

    // A complete draft: a convertible row, a name and a prompt, committed.
    void fillDraft(RoutineEditing& editor)
    {
        editor.appendRow(schedule("0 9 * * *"), store);
        editor.setName(QStringLiteral("Standup"));
        editor.commitName(store);
        editor.setPrompt(QStringLiteral("Post the standup"));
        editor.commitPrompt(store);
    }

    QList<ScriptedRoutineStore::Call> calls(const char* method) const { return store.callsOf(u8(method)); }

    const QString agent = QStringLiteral("a");
    VirtualTime time;
    ScriptedRoutineStore store{time};
    RoutineTestRuns testRuns{time};
};

} // namespace

TEST_F(Editing, ANewDraftCreatesOnceComplete)
{
    RoutineEditing editor(agent, std::nullopt);
    EXPECT_TRUE(editor.isNew());
    EXPECT_TRUE(editor.rows().isEmpty());
    EXPECT_TRUE(editor.activeDraft());
    EXPECT_TRUE(editor.isEnabled(store));
    EXPECT_FALSE(editor.isRunning(store, testRuns));

    editor.appendRow(schedule("0 9 * * *"), store);
    editor.setName(QStringLiteral("  Standup "));
    editor.commitName(store);
    EXPECT_TRUE(store.calls.isEmpty());

    editor.setPrompt(QStringLiteral("Post the standup"));
    editor.commitPrompt(store);
    ASSERT_EQ(calls("create").size(), 1);
    EXPECT_EQ(calls("create").first().spec, json(R"({"name":"Standup","prompt":"Post the standup",)"
                                                  R"("trigger":{"type":"cron","schedule":"0 9 * * *"},"isEnabled":true})"));
    EXPECT_EQ(editor.routineId(), u8("r1"));
    EXPECT_FALSE(editor.creating());
    EXPECT_EQ(store.calls.size(), 1);
}

TEST_F(Editing, TheSwitchOfADraftGoesWithTheCreateOrAfterIt)
{
    RoutineEditing off(agent, std::nullopt);
    off.setEnabled(false, store);
    EXPECT_FALSE(off.isEnabled(store));
    fillDraft(off);
    EXPECT_EQ(calls("create").first().spec.value(u"isEnabled"), JSON(false));
    EXPECT_TRUE(calls("enable").isEmpty());

    // Flipped while the create is in flight: the created routine is
    // switched once it exists.
    store.delays.insert("create", 1s);
    RoutineEditing flipped(agent, std::nullopt);
    fillDraft(flipped);
    EXPECT_TRUE(flipped.creating());
    flipped.setEnabled(false, store);
    time.advance(1s);
    ASSERT_EQ(calls("enable").size(), 1);
    EXPECT_EQ(calls("enable").first().routineId, u8("r2"));
    EXPECT_FALSE(calls("enable").first().flag);
    EXPECT_FALSE(flipped.isEnabled(store));
}

TEST_F(Editing, EditsDuringTheCreateFollowInOneUpdate)
{
    store.delays.insert("create", 1s);
    RoutineEditing editor(agent, std::nullopt);
    fillDraft(editor);
    editor.setName(QStringLiteral("Daily standup"));
    editor.commitName(store);
    editor.setRows({schedule("0 10 * * 1-5")}, store);
    EXPECT_TRUE(calls("update").isEmpty());

    time.advance(1s);
    ASSERT_EQ(calls("update").size(), 1);
    EXPECT_EQ(calls("update").first().routineId, u8("r1"));
    EXPECT_EQ(calls("update").first().spec, json(R"({"name":"Daily standup","prompt":"Post the standup",)"
                                                  R"("trigger":{"type":"cron","schedule":"0 10 * * 1-5"},"isEnabled":true})"));

    // Edits that the created routine already carries send nothing.
    RoutineEditing same(agent, std::nullopt);
    fillDraft(same);
    same.commitName(store);
    same.setRows({schedule("0 9 * * *")}, store);
    time.advance(1s);
    EXPECT_EQ(calls("create").size(), 2);
    EXPECT_EQ(calls("update").size(), 1);
}

TEST_F(Editing, HeldBackEditsAreSentEvenWhenTheEditorIsClosed)
{
    store.delays.insert("create", 1s);
    auto editor = std::make_unique<RoutineEditing>(agent, std::nullopt);
    fillDraft(*editor);
    editor->setPrompt(QStringLiteral("Post it in #team"));
    editor->commitPrompt(store);
    editor.reset();
    time.advance(1s);
    ASSERT_EQ(calls("update").size(), 1);
    EXPECT_EQ(store.routine(agent, "r1")->prompt, u8("Post it in #team"));
}

TEST_F(Editing, ADeleteDuringTheCreateDeletesTheRoutineOnceMade)
{
    store.delays.insert("create", 1s);
    RoutineEditing editor(agent, std::nullopt);
    fillDraft(editor);
    editor.setName(QStringLiteral("Renamed"));
    editor.commitName(store);
    editor.deleteRoutine(store);
    time.advance(1s);
    ASSERT_EQ(calls("delete").size(), 1);
    EXPECT_EQ(calls("delete").first().routineId, u8("r1"));
    EXPECT_TRUE(calls("update").isEmpty());
    EXPECT_FALSE(editor.routineId());
    EXPECT_TRUE(store.routines(agent)->isEmpty());

    // A draft again: the next complete commit makes a new routine.
    editor.commitName(store);
    time.advance(1s);
    EXPECT_EQ(calls("create").size(), 2);
    EXPECT_EQ(editor.routineId(), u8("r2"));
    EXPECT_EQ(calls("delete").size(), 1);
}

TEST_F(Editing, AFailedCreateDropsHeldEditsAndTriesAgainOnTheNextCommit)
{
    store.failing.insert("create");
    store.delays.insert("create", 1s);
    RoutineEditing editor(agent, std::nullopt);
    fillDraft(editor);
    editor.setName(QStringLiteral("Renamed"));
    editor.commitName(store);
    time.advance(1s);
    EXPECT_TRUE(editor.saveFailed());
    EXPECT_FALSE(editor.routineId());

    store.failing.clear();
    editor.commitName(store);
    EXPECT_FALSE(editor.saveFailed());
    time.advance(1s);
    EXPECT_EQ(calls("create").last().spec.value(u"name"), JSON("Renamed"));
    EXPECT_TRUE(calls("update").isEmpty());
}

TEST_F(Editing, OnlyOneUpdateIsInFlightAndTheLastCommitWins)
{
    RoutineEditing editor(agent, saved());
    store.delays.insert("update", 1s);
    for (const char* name : {"One", "Two", "Three"}) {
        editor.setName(u8(name));
        editor.commitName(store);
    }
    ASSERT_EQ(calls("update").size(), 1);
    EXPECT_EQ(calls("update").at(0).spec.value(u"name"), JSON("One"));
    time.advance(1s);
    ASSERT_EQ(calls("update").size(), 2);
    EXPECT_EQ(calls("update").at(1).spec.value(u"name"), JSON("Three"));
    time.advance(1s);
    EXPECT_EQ(calls("update").size(), 2);
    EXPECT_EQ(store.routine(agent, "r0")->name, u8("Three"));

    // Going back to the stored text while an update is under way is an
    // edit too: it lands after the update in flight.
    editor.setName(QStringLiteral("Four"));
    editor.commitName(store);
    editor.setName(QStringLiteral("Three"));
    editor.commitName(store);
    time.advance(2s);
    ASSERT_EQ(calls("update").size(), 4);
    EXPECT_EQ(store.routine(agent, "r0")->name, u8("Three"));
}

TEST_F(Editing, TheSwitchFlippedDuringAnUpdateIsNotTurnedBack)
{
    RoutineEditing editor(agent, saved());
    store.delays.insert("update", 1s);
    editor.setName(QStringLiteral("One"));
    editor.commitName(store);
    editor.setName(QStringLiteral("Two"));
    editor.commitName(store);
    editor.setEnabled(false, store);
    EXPECT_FALSE(editor.toggling());
    time.advance(2s);
    ASSERT_EQ(calls("update").size(), 2);
    EXPECT_EQ(calls("update").at(1).spec.value(u"name"), JSON("Two"));
    EXPECT_EQ(calls("update").at(1).spec.value(u"isEnabled"), JSON(false));
    EXPECT_FALSE(store.routine(agent, "r0")->isEnabled);

    // With nothing waiting, the update under way is sent again with the
    // new switch after it.
    editor.setName(QStringLiteral("Three"));
    editor.commitName(store);
    EXPECT_EQ(calls("update").at(2).spec.value(u"isEnabled"), JSON(false));
    editor.setEnabled(true, store);
    time.advance(2s);
    ASSERT_EQ(calls("update").size(), 4);
    EXPECT_EQ(calls("update").at(3).spec.value(u"name"), JSON("Three"));
    EXPECT_TRUE(store.routine(agent, "r0")->isEnabled);
    // Quiet again: later updates take the stored flag.
    store.edit(agent, "r0", [](Routine& r) { r.isEnabled = false; });
    editor.setName(QStringLiteral("Four"));
    editor.commitName(store);
    EXPECT_EQ(calls("update").at(4).spec.value(u"isEnabled"), JSON(false));
}

TEST_F(Editing, CommitsOfASavedRoutine)
{
    RoutineEditing editor(agent, saved());
    editor.setName(QStringLiteral("  \n"));
    editor.commitName(store);
    EXPECT_EQ(editor.name(), u8("Standup"));
    editor.setPrompt(QStringLiteral(" Post the standup "));
    editor.commitPrompt(store);
    EXPECT_EQ(editor.prompt(), u8("Post the standup"));
    editor.setRows({schedule(" 0 9 * * * ")}, store);
    EXPECT_TRUE(store.calls.isEmpty());

    store.failing.insert("update");
    editor.setPrompt(QStringLiteral("New prompt"));
    editor.commitPrompt(store);
    EXPECT_TRUE(editor.saveFailed());
    EXPECT_EQ(editor.prompt(), u8("New prompt"));
    store.failing.clear();
    editor.commitPrompt(store);
    EXPECT_FALSE(editor.saveFailed());
    EXPECT_EQ(calls("update").last().spec, json(R"({"name":"Standup","prompt":"New prompt",)"
                                                 R"("trigger":{"type":"cron","schedule":"0 9 * * *"},"isEnabled":true})"));
}

TEST_F(Editing, TakingInTheServersCopyKeepsLocalEdits)
{
    const Routine routine = saved();
    RoutineEditing editor(agent, routine);
    Routine renamed = routine;
    renamed.name = QStringLiteral("Morning standup");
    editor.absorb(renamed);
    EXPECT_EQ(editor.name(), u8("Morning standup"));

    editor.setName(QStringLiteral("Mine"));
    renamed.name = QStringLiteral("Theirs");
    editor.absorb(renamed);
    EXPECT_EQ(editor.name(), u8("Mine"));
    renamed.name = QStringLiteral("Theirs again");
    editor.absorb(renamed);
    EXPECT_EQ(editor.name(), u8("Mine"));

    // The rows follow the server while they still describe what it had.
    Routine moved = renamed;
    moved.trigger = json(R"({"type":"cron","schedule":"0 10 * * *"})");
    editor.absorb(moved);
    EXPECT_EQ(editor.rows(), QList<TriggerRow>{schedule("0 10 * * *")});
    editor.replaceRow(0, schedule("0 11 * * *"), false, store);
    moved.trigger = json(R"({"type":"cron","schedule":"0 12 * * *"})");
    editor.absorb(moved);
    EXPECT_EQ(editor.rows(), QList<TriggerRow>{schedule("0 11 * * *")});
    editor.absorb(std::nullopt);
    EXPECT_EQ(editor.rows(), QList<TriggerRow>{schedule("0 11 * * *")});
}

TEST_F(Editing, RowOperations)
{
    RoutineEditing editor(agent, saved());
    // A blank source waits in the editor until it is filled in.
    editor.addSource(QStringLiteral("slack"), store);
    EXPECT_EQ(editor.rows().size(), 2);
    EXPECT_EQ(editor.openRow(), 1);
    EXPECT_TRUE(store.calls.isEmpty());
    editor.replaceRow(1, TriggerRow{TriggerRow::Slack{"ops", "mention", "", "", false}}, true, store);
    ASSERT_EQ(calls("update").size(), 1);
    EXPECT_EQ(calls("update").first().spec.value(u"trigger")->value(u"type"), JSON("group"));

    // An unfinished row is put back on close.
    editor.replaceRow(1, TriggerRow{TriggerRow::Slack{"", "mention", "", "", false}}, false, store);
    editor.closeRow(store);
    EXPECT_EQ(editor.openRow(), std::nullopt);
    editor.setOpenRow(1);
    editor.closeRow(store);
    EXPECT_EQ(editor.rows().at(1), (TriggerRow{TriggerRow::Slack{"ops", "mention", "", "", false}}));
    EXPECT_EQ(calls("update").size(), 1);

    editor.replaceRow(5, schedule("0 8 * * *"), true, store);
    editor.setOpenRow(0);
    editor.removeRow(7, store);
    EXPECT_EQ(editor.rows().size(), 2);
    EXPECT_EQ(editor.openRow(), std::nullopt);
    EXPECT_EQ(calls("update").size(), 1);

    // At most eight rows.
    for (int i = 0; i < 8; ++i)
        editor.addSchedule(QStringLiteral("0 %1 * * *").arg(i), false, store);
    EXPECT_EQ(editor.rows().size(), 8);
    editor.addSource(QStringLiteral("linear"), store);
    EXPECT_EQ(editor.rows().size(), 8);
    editor.addSchedule(QStringLiteral("@every 2h"), true, store);
    EXPECT_EQ(editor.rows().size(), 8);
}

TEST_F(Editing, RemovingTheOnlyRowSendsNothing)
{
    RoutineEditing editor(agent, saved());
    int menuRequests = 0;
    QObject::connect(&editor, &RoutineEditing::addMenuRequested, [&] { ++menuRequests; });
    editor.removeRow(3, store);
    EXPECT_TRUE(editor.rows().isEmpty());
    EXPECT_EQ(editor.addMenuRequests(), 1);
    EXPECT_EQ(menuRequests, 1);
    editor.addMenuClosed(false, store);
    EXPECT_TRUE(editor.rows().isEmpty());
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_TRUE(store.routine(agent, "r0")->trigger);

    // Adding a row again saves it.
    editor.addSchedule(QStringLiteral("0 7 * * *"), true, store);
    EXPECT_EQ(editor.openRow(), 0);
    EXPECT_EQ(calls("update").size(), 1);
}

TEST_F(Editing, TestRunsAndTheRunningState)
{
    RoutineEditing draft(agent, std::nullopt);
    draft.testRun(store, testRuns);
    EXPECT_EQ(draft.historyRequests(), 0);

    RoutineEditing editor(agent, saved());
    store.delays.insert("run", 1s);
    editor.testRun(store, testRuns);
    EXPECT_EQ(editor.historyRequests(), 1);
    EXPECT_TRUE(editor.testing());
    EXPECT_TRUE(editor.isRunning(store, testRuns));
    time.advance(1s);
    EXPECT_FALSE(editor.testing());
    EXPECT_TRUE(editor.isRunning(store, testRuns));
    time.advance(3s);
    EXPECT_FALSE(editor.isRunning(store, testRuns));

    store.edit(agent, "r0", [](Routine& r) {
        RoutineRun scheduled;
        scheduled.id = QStringLiteral("s1");
        scheduled.status = QStringLiteral("running");
        r.runs = {scheduled};
    });
    EXPECT_TRUE(editor.isRunning(store, testRuns));
}

TEST_F(Editing, SwitchingAndDeletingASavedRoutine)
{
    RoutineEditing editor(agent, saved());
    store.delays.insert("enable", 1s);
    store.failing.insert("enable");
    editor.setEnabled(false, store);
    EXPECT_TRUE(editor.toggling());
    EXPECT_FALSE(editor.isEnabled(store));
    time.advance(1s);
    EXPECT_FALSE(editor.toggling());
    EXPECT_TRUE(editor.isEnabled(store));

    editor.deleteRoutine(store);
    ASSERT_EQ(calls("delete").size(), 1);
    EXPECT_FALSE(editor.routine(store));
    EXPECT_FALSE(editor.isRunning(store, testRuns));
}

TEST_F(Editing, MenuChoices)
{
    EXPECT_EQ(RoutineEditing::sourceTitle("schedule"), u8("On a schedule"));
    EXPECT_EQ(RoutineEditing::sourceTitle("github"), u8("Git event"));
    EXPECT_EQ(RoutineEditing::sourceTitle("fax"), u8("fax"));
    const auto& presets = RoutineEditing::schedulePresets();
    ASSERT_EQ(presets.size(), 7);
    QStringList crons;
    for (const auto& preset : presets)
        crons.append(preset.cron.value_or(u8("—")));
    EXPECT_EQ(crons, (QStringList{"0 * * * *", "—", "—", "0 8 * * 1", "0 8 1 * *", "@every 30m", "0 8 * * *"}));
    EXPECT_EQ(presets.at(2).dayField, u8("1-5"));
    EXPECT_EQ(presets.last().label, u8("Advanced…"));
    EXPECT_EQ(std::count_if(presets.begin(), presets.end(), [](const auto& p) { return p.cron && !p.needsDetail; }), 1);
    EXPECT_EQ(RoutineEditing::dailyCron(0, 5, "1-5"), u8("5 0 * * 1-5"));
}

} // namespace RoutineEditingTests
