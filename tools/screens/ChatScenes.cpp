/*
 * Builds scenes of one open chat in different states: at rest, scrolled back, with a time peek,
 * after a message is sent or refused, and with find open. Each scene signs in and selects a chat,
 * then changes it through the chat book, the demo backend or the widgets found in the window. Time
 * is advanced between steps so that one change takes hold before the next relies on it. Widget
 * lookups may come back null, and the scenes then skip the step that needs the widget.
 */
#include "Scenes.h"

#include "app/chat/ChatPane.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/private/DemoSession.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoBackend.h"
#include "core/demo/DemoData.h"
#include "core/store/ChatBook.h"

#include <QWheelEvent>

namespace pelmar::screens {

namespace {

// Takes a chat id instead of a persona index, so a scene can also open a chat such as launch-squad
// by name. Sign-in is started without waiting, and the first advance gives it time before the
// selection.
void chatScenesOpenId(Stage& stage, const QString& id)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
    stage.context().window().select(id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
}

// The persona is an index into the demo's list and must lie within it.
void chatScenesOpen(Stage& stage, int persona)
{
    chatScenesOpenId(stage, DemoData::personas().at(persona).id);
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
// Six pieces of launch news from the chief of staff, the longest second.
QStringList chatScenesNews()
{
    // The under-composer scene takes the first four of these, so their order and lengths affect
    // how far that chat reaches.
    return {QStringLiteral("Pricing page copy is in review with Researcher."),
            QStringLiteral("The changelog draft covers every ticket closed since the last release, grouped by area, "
                           "with the two breaking changes called out first."),
            QStringLiteral("Onboarding email: subject line chosen, body still needs the new screenshots."),
            QStringLiteral("Helpdesk flagged three customer questions that the FAQ should answer before launch day."),
            QStringLiteral("I moved the launch review to the bigger room."),
            QStringLiteral("Design sent the final hero image; it is in the shared folder.")};
}

// The texts of one call share the same age. Time is not advanced here, so callers do that
// themselves before they scroll or finish.
void chatScenesArrive(Stage& stage, const QStringList& texts, double minutesAgo = 0)
{
    ChatBook& chats = stage.context().chats();
    ChatPane* pane = chatScenesPane(stage);
    if (!pane)
        return;
    const QString agentId = pane->agentId();
    QList<Entry> entries = chats.transcript(agentId);
    const double now = stage.context().clock().nowMs();
    for (const QString& text : texts) {
        // Numbering follows the length of the list, so a second batch carries on where the first
        // stopped. In a chat of ten entries, six pieces of news become scene-10 to scene-15 and
        // the next line is scene-16.
        const QString id = QStringLiteral("scene-%1").arg(entries.size());
        entries.append(
            *Entry::fromJSON(DemoData::withAuthor(DemoData::textEntry(id, text, minutesAgo, now), agentId)));
    }
    chats.setTranscript(agentId, entries, false);
}

} // namespace

QList<Scene> chatScenes()
{
    return {
        {"chat-transcript", [](Stage& s) { chatScenesOpen(s, 0); }, {}},
        {"chat-unseen", [](Stage& s) {
             chatScenesOpen(s, 0);
             // Earlier news first, so the chat runs past the window.
             chatScenesArrive(s, chatScenesNews(), 1);
             // The news has to be laid out before the scroll below, or there would be too little
             // above the bottom to scroll back over.
             s.advance(std::chrono::milliseconds(800));
             if (TranscriptView* view = chatScenesTranscript(s))
                 view->scrollByUser(-s.context().theme().look().pt(420));
             s.advance(std::chrono::milliseconds(300));
             // These arrive after the view has left the bottom, which is what makes them unseen.
             // Their age is zero minutes against one for the earlier news, so the times still run
             // forward.
             chatScenesArrive(s, {QStringLiteral("The launch checklist is updated."),
                                  QStringLiteral("Two items still need your sign-off.")});
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        // Scrolled back a little: the rows pass behind the composer, fading
        // into the chat's ground towards the bottom.
        {"chat-under-composer", [](Stage& s) {
             chatScenesOpen(s, 0);
             chatScenesArrive(s, chatScenesNews().mid(0, 4), 1);
             s.advance(std::chrono::milliseconds(800));
             if (TranscriptView* view = chatScenesTranscript(s))
                 view->scrollByUser(-s.context().theme().look().pt(60));
             s.advance(std::chrono::milliseconds(600));
         }, {}},
        {"chat-unread", [](Stage& s) { chatScenesOpenId(s, QStringLiteral("launch-squad")); }, {}},
        {"chat-peek", [](Stage& s) {
             chatScenesOpen(s, 0);
             // Two turns of a sideways wheel, held where they leave it.
             TranscriptView* view = chatScenesTranscript(s);
             PeekCatcher* catcher = view ? view->findChild<PeekCatcher*>() : nullptr;
             if (!catcher)
                 return;
             const QPoint at(view->width() / 2, view->height() / 2);
             // The pixel delta is empty and the angle delta is -240 sideways. A usual wheel notch
             // is 120 in Qt, so this is two notches. No scroll phase is given, so nothing marks
             // the gesture as ended.
             QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(-240, 0), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             // The event goes straight to the catcher, without passing through Qt's event
             // delivery.
             catcher->handle(wheel, view->viewport());
             s.settle();
         }, {}},
        {"chat-activity", [](Stage& s) {
             chatScenesOpen(s, 1);
             // The message goes to the persona whose chat was opened above; the two indexes must
             // agree for the activity to show in this window.
             s.context().chats().sendMessage(QStringLiteral("Can you reconcile last week's receipts?"),
                                             DemoData::personas().at(1).id);
             s.advance(std::chrono::milliseconds(700));
         }, {}},
        {"chat-send-failed", [](Stage& s) {
             chatScenesOpen(s, 0);
             DemoSession* demo = s.context().session().demo();
             if (auto backend = demo ? std::dynamic_pointer_cast<DemoBackend>(demo->backend()) : nullptr) {
                 // Refusal is switched on before the send, since the message has to meet it. If
                 // there is no demo session or its backend is of another type, nothing is sent and
                 // the chat stays as it was.
                 backend->setRefusingSends(true);
                 s.context().chats().sendMessage(QStringLiteral("Send the deck to the board tonight."),
                                                 DemoData::personas().at(0).id);
             }
             s.advance(std::chrono::milliseconds(700));
         }, {}},
        {"chat-find", [](Stage& s) {
             chatScenesOpen(s, 0);
             if (ChatPane* pane = chatScenesPane(s)) {
                 // Find is opened first, then given its query, as a user would do it.
                 pane->control().openFind();
                 pane->control().setFindQuery(QStringLiteral("launch"));
             }
             s.advance(std::chrono::milliseconds(600));
         }, {}},
    };
}

} // namespace pelmar::screens
