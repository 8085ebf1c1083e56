#include "Scenes.h"

#include "app/call/private/BannerButton.h"
#include "app/call/private/CallBannerCard.h"
#include "app/call/CallBannerWindow.h"
#include "app/chat/ChatPane.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AgentRoster.h"
#include "core/store/CallStore.h"
#include "core/store/ChatBook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelmar::screens {

namespace {

void callScenesSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

void callScenesCall(Stage& stage, std::chrono::milliseconds into)
{
    callScenesSignIn(stage);
    const Agent* agent = stage.context().roster().agent(DemoData::personas().at(0).id);
    if (agent)
        stage.context().callBanner().callAgent(*agent);
    stage.advance(into);
}

// Lets the animations that run on real time end: the panel's height
// following the card (0.18 s), the window's scheme cross-fade.
void callScenesLetAnimationsEnd(Stage& stage)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    stage.settle();
}

QWidget* callScenesPanel(Stage& stage)
{
    callScenesLetAnimationsEnd(stage);
    CallBannerPanel* panel = stage.context().callBanner().panel();
    return panel ? static_cast<QWidget*>(panel) : &stage.window();
}

QWidget* callScenesWindow(Stage& stage)
{
    callScenesLetAnimationsEnd(stage);
    return &stage.window();
}

// The open chat with a finished call of a minute in it.
const QList<CallLine>& callScenesLines()
{
    static const QList<CallLine> lines{
        {false, QStringLiteral("Hey Sam, good to hear from you. What can I do for you?")},
        {true, QStringLiteral("Can you move the launch review to Friday?")},
        {false, QStringLiteral("Done. The launch review is now on Friday at 2 pm.")},
        {false, QStringLiteral("Priya and Marco have the new time.")},
        {true, QStringLiteral("Perfect, thanks.")},
    };
    return lines;
}

void callScenesChatWithCall(Stage& stage)
{
    callScenesSignIn(stage);
    AppStore& store = stage.context().store();
    ChatBook& chats = stage.context().chats();
    const QString id = DemoData::personas().at(0).id;
    stage.context().window().select(id, store);
    stage.advance(std::chrono::milliseconds(600));
    JSON::Array said;
    for (const CallLine& line : callScenesLines())
        said.append(JSON::object({{"speaker", line.fromPerson ? "user" : "agent"}, {"text", line.text}}));
    QList<Entry> entries = chats.transcript(id);
    const double now = stage.context().clock().nowMs();
    entries.append(*Entry::fromJSON(JSON::object(
        {{"kind", "event"},
         {"id", "scene-call"},
         {"timestampMs", now - 60'000},
         {"event", JSON::object({{"type", "voice-call"}, {"seconds", 59}, {"lines", JSON(said)}})}})));
    chats.setTranscript(id, entries, false);
    stage.advance(std::chrono::milliseconds(600));
}

} // namespace

QList<Scene> callScenes()
{
    return {
        {"call-banner-ringing", [](Stage& s) { callScenesCall(s, std::chrono::milliseconds(400)); }, callScenesPanel},
        {"call-banner-live", [](Stage& s) {
             callScenesCall(s, std::chrono::milliseconds(9000));
             if (CallBannerCard* card = s.context().callBanner().card()) {
                 if (BannerButton* lines = card->button(QStringLiteral("Transcript")))
                     lines->click();
             }
             s.advance(std::chrono::milliseconds(400));
         }, callScenesPanel},
        {"call-banner-failed", [](Stage& s) {
             callScenesSignIn(s);
             CallState failed;
             failed.phase = CallState::Phase::ended;
             failed.failed = true;
             failed.status = QStringLiteral("The voice service is busy right now.");
             failed.agentId = DemoData::personas().at(0).id;
             failed.agentName = DemoData::personas().at(0).name;
             failed.endedAt = s.context().clock().now();
             s.context().calls().applyCallState(failed);
             s.advance(std::chrono::milliseconds(400));
         }, callScenesPanel},
        {"call-capsule", [](Stage& s) { callScenesChatWithCall(s); }, callScenesWindow},
        {"call-view", [](Stage& s) {
             callScenesChatWithCall(s);
             if (auto* pane = s.window().findChild<ChatPane*>())
                 pane->control().openCall(CallOpen{QStringLiteral("scene-call"), callScenesLines(),
                                                   s.context().clock().now().addSecs(-60)});
             s.advance(std::chrono::milliseconds(400));
         }, callScenesWindow},
    };
}

} // namespace pelmar::screens
