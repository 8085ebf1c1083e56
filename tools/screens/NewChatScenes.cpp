/*
 * Stages the new chat flow in five states: the menu with its shortcuts, a picked chip, a
 * half-typed name, an agent being created and the new agent sheet. Each scene signs in first, then
 * drives the app context's NewChatState directly instead of sending key presses or clicks. The
 * sheet scene also brings its own shot function, which hands the sheet to sheetShot; the others
 * leave that field empty.
 */
#include "Scenes.h"
#include "SheetShot.h"

#include "app/newchat/DesktopNewAgentSheet.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/NewChatState.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/ChatBook.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

using namespace std::chrono_literals;

namespace pelmar::screens {

namespace {

void newChatSignIn(Stage& stage)
{
    // The start is detached and not awaited, so the 500 ms advance is the time the sign-in gets
    // before a scene goes on.
    runDetached(stage.context().session().start());
    stage.advance(500ms);
}

QWidget* newChatSheetShot(Stage& s)
{
    return sheetShot(s, s.window().findChild<DesktopNewAgentSheet*>());
}

} // namespace

QList<Scene> newChatScenes()
{
    return {
        {"new-chat-menu-with-caps", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             state.setOpen(true);
             s.advance(100ms);
             state.updateQuery(QString(), s.context().store());
             // The highlight and the shortcuts come after the query update, so whatever the update
             // does to them, these values stand.
             state.setHighlight(1);
             state.setShortcutsShown(true);
             s.settle();
         }, {}},
        {"new-chat-one-chip", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             AppStore& store = s.context().store();
             ChatBook& chats = s.context().chats();
             state.setOpen(true);
             s.advance(100ms);
             chats.saveDraft(QStringLiteral("Can you pull the numbers for Thursday?"), NewChatState::draftKey);
             state.updateQuery(QStringLiteral("book"), store);
             // Tab acts on the query as it stands, so "book" has to be set before the command is
             // sent.
             state.handleCommand(NewChatState::Command::of(NewChatState::Command::Kind::tab), store,
                                 s.context().window(), s.context().sidebar());
             s.advance(300ms);
         }, {}},
        {"new-chat-typed-name", [](Stage& s) {
             newChatSignIn(s);
             NewChatState& state = s.context().newChat();
             state.setOpen(true);
             s.advance(100ms);
             state.updateQuery(QStringLiteral("Re"), s.context().store());
             s.settle();
         }, {}},
        {"new-chat-creating", [](Stage& s) {
             newChatSignIn(s);
             s.context().newChat().setCreating(QStringLiteral("Launch planner"));
             s.advance(100ms);
         }, {}},
        {"new-agent-sheet", [](Stage& s) {
             newChatSignIn(s);
             s.context().newChat().openNewAgent();
             s.advance(100ms);
             if (auto* sheet = s.window().findChild<DesktopNewAgentSheet*>())
                 sheet->nameField()->setText(QStringLiteral("Maya"));
             s.settle();
         }, newChatSheetShot},
    };
}

} // namespace pelmar::screens
