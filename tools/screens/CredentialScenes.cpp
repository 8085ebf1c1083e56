/*
 * These scenes show saved logins in settings, the credential cards in a chat and the fingerprint
 * prompt. All of them start the session first, and then open the settings page, append decoded
 * posts to the first persona's chat, or put up a dialog of their own. Where the subject is a sheet
 * or dialog, a second function finds it again in the window, since the preparing function hands
 * nothing over.
 */
#include "Scenes.h"
#include "SheetShot.h"

#include "app/chat/ChatPane.h"
#include "app/credentials/DesktopCredentialSheet.h"
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/requests/FingerprintDialog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/SettingsState.h"
#include "app/state/WindowState.h"
#include "core/agents/Entry.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/demo/DemoData.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/store/ChatBook.h"
#include "core/wire/JSON.h"

namespace pelmar::screens {

namespace {

void credentialScenesSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(std::chrono::milliseconds(500));
}

// Returns null when the page isn't found in the window after the wait, so callers that go on to
// use it must check.
SettingsCredentialsPage* credentialScenesPage(Stage& stage)
{
    credentialScenesSignIn(stage);
    stage.context().settingsState().open(SettingsState::Page::credentials);
    stage.advance(std::chrono::milliseconds(800));
    return stage.window().findChild<SettingsCredentialsPage*>();
}

// Posts of the two password-manager cards, appended to the open chat.
void credentialScenesCards(Stage& stage)
{
    credentialScenesSignIn(stage);
    // Selecting the persona opens the chat whose pane is looked up below; the wait in between lets
    // the window catch up.
    stage.context().window().select(DemoData::personas().at(0).id, stage.context().store());
    stage.advance(std::chrono::milliseconds(800));
    auto* pane = stage.window().findChild<ChatPane*>();
    if (!pane)
        return;
    ChatBook& chats = stage.context().chats();
    const QString agentId = pane->agentId();
    QList<Entry> entries = chats.transcript(agentId);
    const double now = stage.context().clock().nowMs();
    // Each pair is a message and the fields that go on the entry around it. The first two cards
    // have no such fields and show the state before an answer; the third is marked as filled, with
    // an outcome for the username and one for the password.
    const QList<std::pair<JSON, JSON>> posts{
        {JSON::object({{"type", "onepassword-connect"},
                       {"reason", "I need your airline login to check in for Friday's flight."}}),
         JSON::object({})},
        {JSON::object({{"type", "credential-request"},
                       {"credential", JSON::object({{"title", "United Airlines"},
                                                    {"site", "united.com"},
                                                    {"purpose", "To check you in and pick a window seat."}})}}),
         JSON::object({})},
        {JSON::object({{"type", "credential-request"},
                       {"credential", JSON::object({{"title", "Bank of Lisbon"}, {"site", "bancolisboa.pt"}})}}),
         JSON::object({{"credentialState", "filled"},
                       {"credentialOutcomes", JSON::object({{"username", "filled"}, {"password", "filled"}})}})},
    };
    for (const auto& [message, extra] : posts) {
        JSON raw = JSON::object({{"id", QStringLiteral("credential-scene-%1").arg(entries.size())},
                                 {"kind", "send-message"},
                                 {"timestampMs", now},
                                 {"author", JSON::object({{"id", agentId}, {"name", "Agent"}})},
                                 {"message", message}});
        // The second half of a pair must be a JSON object, even an empty one, because its pointer
        // is used without a check. The keys land beside "message", not inside it: credentialState
        // becomes a field of the entry.
        for (const QString& key : extra.objectPtr()->keys())
            raw = raw.setting(key, *extra.find(key));
        if (std::optional<Entry> entry = Entry::fromJSON(raw))
            entries.append(*entry);
    }
    // The list began as a copy of the transcript, so writing it back keeps the earlier messages
    // ahead of the cards.
    chats.setTranscript(agentId, entries, false);
    stage.advance(std::chrono::milliseconds(900));
}

} // namespace

QList<Scene> credentialScenes()
{
    return {
        {"credentials-page", [](Stage& s) { credentialScenesPage(s); }, {}},
        {"credentials-edit-login",
         [](Stage& s) {
             SettingsCredentialsPage* page = credentialScenesPage(s);
             // Without a page, a model or a saved login there is nothing to edit; the scene then
             // stays on whatever the window shows.
             if (!page || !page->model() || page->model()->logins().isEmpty())
                 return;
             page->edit(DesktopCredentialEdit::of(page->model()->logins().first()));
             s.advance(std::chrono::milliseconds(300));
         },
         [](Stage& s) -> QWidget* {
             auto* page = s.window().findChild<SettingsCredentialsPage*>();
             // Falls back to the whole window when no sheet is open, which is also the case after
             // the early return above. The cast gives both branches one pointer type.
             return page && page->sheet() ? static_cast<QWidget*>(page->sheet()) : &s.window();
         }},
        {"credentials-cards", [](Stage& s) { credentialScenesCards(s); }, {}},
        // The owner check's finger prompt after a finger that didn't match.
        {"owner-fingerprint",
         [](Stage& s) {
             credentialScenesSignIn(s);
             // The window is the dialog's parent and so deletes it; nothing here has to.
             auto* dialog = new FingerprintDialog(QStringLiteral("Approve $233.40 at delta.com"),
                                                  QStringLiteral("Use Passcode"), &s.window());
             // The picking function below finds the dialog by this name, so the two strings must
             // stay equal.
             dialog->setObjectName(QStringLiteral("sceneFingerprint"));
             // The hint is set before the dialog is shown, so it is there from the first paint.
             dialog->showHint(FingerPrompt::Hint::NoMatch);
             // show() returns at once, whereas exec() would wait here for an answer that no one
             // gives.
             dialog->show();
             s.advance(std::chrono::milliseconds(100));
         },
         [](Stage& s) { return sheetShot(s, s.window().findChild<FingerprintDialog*>(QStringLiteral("sceneFingerprint"))); }},
    };
}

} // namespace pelmar::screens
