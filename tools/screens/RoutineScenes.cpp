/*
 * Stages an agent's routines: the filled list, the empty list, the editor with a trigger row open
 * and the editor's menu for adding triggers. routineScenesOpen signs in, opens the pane on the
 * routines and sends made-up ones through the ServiceLink as a backend event, so they reach the
 * store the way the app takes them in. The editor scenes then fetch a routine from the store by
 * its id, "scene-2" or "scene-3", and so depend on that event having been applied. The menu scene
 * takes its picture with a shot function of its own.
 */
#include "Scenes.h"

#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/private/RoutineMenus.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/AppStore.h"
#include "core/store/ServiceLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// The start time is in milliseconds on the app clock, as the callers work it out from nowMs().
JSON routineScenesRun(const QString& id, const QString& status, const QString& trigger, double at)
{
    return JSON::object({{"id", id}, {"status", status}, {"trigger", trigger}, {"startedAt", at}});
}

// The prompt is made from the name: "Release notes" gives "Gather what changed overnight and
// release notes." The wording is passed in by hand and not worked out from the trigger, so the two
// have to be changed together.
JSON routineScenesRoutine(const QString& id, const QString& name, bool enabled, const JSON& trigger,
                          const QString& wording, JSON::Array runs)
{
    return JSON::object({{"id", id},
                         {"name", name},
                         {"prompt", QString("Gather what changed overnight and " + name.toLower() + ".")},
                         {"isEnabled", enabled},
                         {"trigger", trigger},
                         {"triggerDescription", wording},
                         {"runs", JSON(std::move(runs))}});
}

JSON routineScenesCron(const QString& cron)
{
    return JSON::object({{"type", "cron"}, {"schedule", cron}});
}

// Signs in, selects the first single agent, opens the pane on its routines
// and gives it the scene's routines. Returns the agent's id.
QString routineScenesOpen(Stage& s, bool empty = false)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    AppStore& store = s.context().store();
    AgentRoster& roster = s.context().roster();
    ServiceLink& service = s.context().link();
    QString agentId;
    // Groups are skipped. If the roster has no single agent, the id stays empty.
    for (const Agent& agent : roster.agents()) {
        if (!agent.isGroup) {
            agentId = agent.id;
            break;
        }
    }
    s.context().window().select(agentId, store);
    s.advance(300ms);
    s.context().pane().open(PaneState::Section::routines, s.context().layout());
    s.advance(2s);
    QElapsedTimer folding;
    folding.start();
    // Waits in real time for the sidebar to fold; the advance above does not stand in for it.
    while (folding.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    if (empty) {
        // An empty list is sent on purpose, so that the agent ends up without routines whatever it
        // had before.
        service.apply(BackendEvent::Automations{agentId, {}});
        s.settle();
        return agentId;
    }
    // Start times are counted back from the app clock, so the ages stay the same whenever the
    // scene runs: 20'000 is 20 seconds ago, 3'600'000 an hour, 86'400'000 a day.
    const double now = s.context().clock().nowMs();
    // One routine with three triggers. The cron fields are minute, hour, day, month and weekday,
    // so the first one fires at 9:30 and 17:30, Monday to Friday, from January to June.
    const JSON three = JSON::object(
        {{"type", "group"},
         {"listeners",
          JSON::array({routineScenesCron("30 9,17 * 1-6 1-5"),
                       JSON::object({{"type", "slack"}, {"channel", "#releases"}, {"match", JSON::object({{"kind", "mention"}})}}),
                       JSON::object({{"type", "github"}, {"repo", "pelmar/desktop"},
                                     {"events", JSON::array({"pr-opened", "ci-failed"})}, {"ciBranch", "main"}})})}});
    // The four routines cover different states: a scheduled run under way, a failed manual run
    // listed ahead of an older good one, a routine that is off but still has a run going, and a
    // failed scheduled run.
    service.apply(BackendEvent::Automations{
        agentId,
        {routineScenesRoutine("scene-1", "Inbox sweep", true, routineScenesCron("0 9 * * 1-5"),
                              "Weekdays at 9:00 AM", {routineScenesRun("s1", "running", "schedule", now - 20'000)}),
         routineScenesRoutine("scene-2", "Release notes", true, three, "Weekdays at 9:30 AM and 5:30 PM",
                              {routineScenesRun("s2", "error", "manual", now - 3'600'000),
                               routineScenesRun("s3", "ok", "schedule", now - 86'400'000)}),
         routineScenesRoutine("scene-3", "Weekly metrics", false, routineScenesCron("0 8 * * 1"),
                              "Every Monday at 8:00 AM", {routineScenesRun("s4", "running", "manual", now - 5'000)}),
         routineScenesRoutine("scene-4", "Expense check", true, routineScenesCron("0 18 1 * *"),
                              "Monthly on the 1st at 6:00 PM", {routineScenesRun("s5", "error", "schedule", now - 7'200'000)})}});
    s.settle();
    return agentId;
}

} // namespace

QList<Scene> routineScenes()
{
    return {
        {"routines-list", [](Stage& s) { routineScenesOpen(s); }, {}},
        {"routines-empty", [](Stage& s) { routineScenesOpen(s, true); }, {}},
        {"routine-editor-advanced", [](Stage& s) {
             const QString agentId = routineScenesOpen(s);
             AppStore& store = s.context().store();
             auto* editor = PaneRoutineEditor::open(s.context().pane(), agentId, store.routine(agentId, "scene-2"));
             s.settle();
             // The settle before this lets the editor take its place in the pane first; opening
             // the row then gets 100 ms and a settle of its own.
             editor->model().setOpenRow(0);
             s.advance(100ms);
             s.settle();
         }, {}},
        // A weekly schedule's sentence: one day of the week.
        {"routine-editor-weekly", [](Stage& s) {
             const QString agentId = routineScenesOpen(s);
             AppStore& store = s.context().store();
             // scene-3 has a plain cron trigger and no group: "0 8 * * 1" is Monday at 8:00.
             auto* editor = PaneRoutineEditor::open(s.context().pane(), agentId, store.routine(agentId, "scene-3"));
             s.settle();
             editor->model().setOpenRow(0);
             s.advance(100ms);
             s.settle();
         }, {}},
        // The editor's "add a trigger" menu: the services' marks, the
        // black ones lit in the dark.
        {"routine-trigger-menu", [](Stage& s) {
             const QString agentId = routineScenesOpen(s);
             PaneRoutineEditor::open(s.context().pane(), agentId, s.context().store().routine(agentId, "scene-2"));
             s.settle();
         },
         [](Stage& s) -> QWidget* {
             s.settle();
             // The window is grabbed before the menu is shown. A popup menu is a top-level window
             // of its own, so grab() would not include it, and it has to be painted on afterwards.
             QPixmap picture = s.window().grab();
             const QString agentId = s.context().window().selected().value_or(QString());
             // Finds the editor the scene opened, by the selected agent. If there is none, the
             // picture stays that of the bare window.
             if (PaneRoutineEditor* editor = PaneRoutineEditor::of(s.context().pane(), agentId)) {
                 const auto picked = std::make_shared<RoutineMenus::Picked>();
                 QMenu* menu = RoutineMenus::buildAddTrigger(editor->model(), s.context().store(),
                                                             s.context().theme().look().dark, picked);
                 // popup() returns at once, where exec() would block here until the menu closed.
                 // The menu is placed 300 from the window's right edge: at a width of 1200 that is
                 // x = 900.
                 menu->popup(s.window().mapToGlobal(QPoint(s.window().width() - 300, 120)));
                 s.settle();
                 QPainter painter(&picture);
                 // Asks the menu where it really is, since Qt may move a popup to keep it on the
                 // screen, and turns that into window coordinates.
                 painter.drawPixmap(s.window().mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
                 painter.end();
                 menu->close();
                 menu->deleteLater();
             }
             // The caller expects a widget, so the picture is wrapped in a label. The window owns
             // it and deletes it, and it stays hidden so that it doesn't cover the window.
             auto* shot = new QLabel(&s.window());
             shot->setPixmap(picture);
             shot->resize(picture.size());
             shot->hide();
             return shot;
         }},
    };
}

} // namespace pelmar::screens
