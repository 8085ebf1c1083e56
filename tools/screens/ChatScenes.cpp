#include "Scenes.h"

#include "app/chat/ChatControl.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowState.h"
#include "app/signin/DesktopSession.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/store/AppStore.h"

namespace pelmar::screens {

namespace {

void chatScenesOpen(Stage& stage, int persona)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    const QString id = DemoData::personas().at(persona).id;
    stage.context().window().select(id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

TranscriptView* chatScenesTranscript(Stage& stage)
{
    return stage.window().findChild<TranscriptView*>();
}

ChatPane* chatScenesPane(Stage& stage)
{
    return stage.window().findChild<ChatPane*>();
}

// Appends agent lines to the open chat, as if they had just arrived.
void chatScenesArrive(Stage& stage, const QStringList& texts)
{
    AppStore& store = stage.context().store();
    ChatPane* pane = chatScenesPane(stage);
    if (!pane)
        return;
    const QString agentId = pane->agentId();
    QList<Entry> entries = store.transcript(agentId);
    const double now = stage.context().clock().nowMs();
    for (const QString& text : texts) {
        const QString id = QStringLiteral("scene-%1").arg(entries.size());
        entries.append(*Entry::fromJSON(DemoData::withAuthor(DemoData::textEntry(id, text, 0, now), agentId)));
    }
    store.setTranscript(agentId, entries, false);
}

} // namespace

QList<Scene> chatScenes()
{
    return {
        {"chat-transcript", [](Stage& s) { chatScenesOpen(s, 0); }, {}},
        {"chat-unseen", [](Stage& s) {
             chatScenesOpen(s, 0);
             if (TranscriptView* view = chatScenesTranscript(s))
                 view->scrollByUser(-s.context().theme().look().pt(420));
             s.advance(std::chrono::milliseconds(300));
             chatScenesArrive(s, {QStringLiteral("The launch checklist is updated."),
                                  QStringLiteral("Two items still need your sign-off.")});
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        {"chat-activity", [](Stage& s) {
             chatScenesOpen(s, 1);
             s.context().store().sendMessage(QStringLiteral("Can you reconcile last week's receipts?"),
                                             DemoData::personas().at(1).id);
             s.advance(std::chrono::milliseconds(700));
         }, {}},
        {"chat-find", [](Stage& s) {
             chatScenesOpen(s, 0);
             if (ChatPane* pane = chatScenesPane(s)) {
                 pane->control().openFind();
                 pane->control().setFindQuery(QStringLiteral("launch"));
             }
             s.advance(std::chrono::milliseconds(600));
         }, {}},
    };
}

} // namespace pelmar::screens
