/*
 * Builds scenes for what surrounds an agent's computer: the preview pane, the update question and
 * its progress, a lost connection with the disk filling up, and the roster card. Each signs in and
 * selects the first agent, then sets window state or feeds backend events into the service link,
 * so that the stores change as they would from a live service. The roster card scene also supplies
 * a function that returns the widget to show.
 */
#include "Scenes.h"

#include "app/computer/RosterNotice.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/PaneState.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/base/Detach.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"
#include "core/store/ServiceLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

// Signs into the demo and selects its first agent; its id.
QString computerAroundStart(Stage& s)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
    AppStore& store = s.context().store();
    AgentRoster& roster = s.context().roster();
    // Calling first() on an empty list is not allowed, so an empty roster falls back to a made-up
    // id and the scene still runs.
    const QString id = roster.agents().isEmpty() ? QStringLiteral("nobody") : roster.agents().first().id;
    s.context().window().select(id, store);
    s.advance(300ms);
    return id;
}

// The operation id is fixed, so phases sent one after another count as steps of the same
// migration.
void computerAroundMigration(Stage& s, MigrationPhase phase)
{
    s.context().link().apply(BackendEvent::Migration{MigrationEvent{QStringLiteral("op-1"), phase, {}}});
    s.advance(50ms);
}

} // namespace

QList<Scene> computerAroundScenes()
{
    return {
        {"computer-preview-pane", [](Stage& s) {
             computerAroundStart(s);
             s.context().pane().open(PaneState::Section::computer, s.context().layout());
             s.advance(2s);
             // The sidebar folds to its rail on the animation clock.
             QElapsedTimer folding;
             folding.start();
             // Runs on real time, which the stage's advance is not relied on to move. Events are
             // handled for at least 400 ms, so a longer fold animation would need a larger figure
             // here.
             while (folding.elapsed() < 400)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             s.settle();
         }, {}},
        {"computer-update-confirm", [](Stage& s) {
             computerAroundStart(s);
             s.context().window().setComputerAsk(ComputerAsk{ComputerAsk::Kind::update, false});
             s.advance(100ms);
             s.settle();
         }, {}},
        {"computer-update-progress", [](Stage& s) {
             computerAroundStart(s);
             // Phases are sent in the order a migration goes through them, and progress is shown
             // once there is some to show.
             computerAroundMigration(s, MigrationPhase::backingUp);
             computerAroundMigration(s, MigrationPhase::creating);
             s.context().computers().rebuild().showProgress();
             s.advance(100ms);
             s.settle();
         }, {}},
        {"computer-reconnect-disk", [](Stage& s) {
             const QString id = computerAroundStart(s);
             ServiceLink& service = s.context().link();
             ChatBook& chats = s.context().chats();
             service.apply(BackendEvent::Computer{JSON::object(
                 {{"agentId", id}, {"state", "running"}, {"diskPressure", JSON::object({{"level", "soft"}})}})});
             service.apply(BackendEvent::Connection{true});
             s.advance(100ms);
             // The link is reported up before it goes down, so this counts as a connection lost.
             // Three seconds then pass, and the message below is sent while the link is still
             // down.
             service.apply(BackendEvent::Connection{false});
             s.advance(3s);
             chats.sendMessage(QStringLiteral("Are you still there?"), id);
             s.advance(100ms);
             s.settle();
         }, {}},
        {"computer-roster-card", [](Stage& s) {
             computerAroundStart(s);
         }, [](Stage& s) -> QWidget* {
             // The window becomes the card's parent and owns it, so the returned pointer is
             // borrowed.
             auto* card = new RosterCard(s.context().store(), s.context().theme(), s.context().window(), &s.window());
             card->setGeometry(12, 64, 296, card->sizeHint().height());
             // The height depends on how the content wraps at 296 wide. The first call sets the
             // position and a provisional height, and this one corrects the height for that width.
             card->resize(296, card->heightForWidth(296));
             card->show();
             s.settle();
             return card;
         }},
    };
}

} // namespace pelmar::screens
