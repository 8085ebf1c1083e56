#include "Scenes.h"

#include "app/search/private/ResultRow.h"
#include "app/search/SearchPanel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/SearchState.h"
#include "app/state/WindowState.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include <QLineEdit>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

void searchSignIn(Stage& s)
{
    runDetached(s.context().session().start());
    s.advance(500ms);
}

void searchOpen(Stage& s)
{
    AppContext& c = s.context();
    c.search().open(c.store(), c.window());
    s.advance(300ms);
}

void searchType(Stage& s, const QString& text)
{
    SearchPanel* panel = s.window().findChild<SearchPanel*>();
    if (panel)
        panel->field()->setText(text);
    s.advance(400ms);
}

// The palette over Pelmar's chat with one query that finds a row of every
// kind the All tab lists: the agent, a file, a link written in the open chat,
// the message that carries it and a command ("Update Pelmar's Computer").
void searchWithResults(Stage& s)
{
    searchSignIn(s);
    AppContext& c = s.context();
    const QList<Agent>& agents = s.context().roster().agents();
    if (agents.isEmpty())
        return;
    const Agent first = agents.first();
    c.window().select(first.id, c.store());
    s.advance(500ms);
    // Only a link written as a Markdown link (or alone) counts as the chat's.
    s.context().chats().sendMessage(
        QStringLiteral("The setup notes are [in the handbook](https://docs.pelmar.example/handbook/setup)."), first.id);
    s.advance(3s);
    searchOpen(s);
    const QString query = first.name.toLower();
    searchType(s, query);
    SearchState& search = c.search();
    // The demo's answer also holds the card gallery's samples, which name
    // Pelmar too; the picture keeps the open chat's hits so that every kind
    // fits in the list's height.
    SearchState::MessageAnswer messages = search.messages();
    QList<MessageHit> kept;
    for (const MessageHit& hit : messages.results) {
        if (hit.agentId == first.id)
            kept.append(hit);
    }
    messages.results = Jump::MessageHits(std::move(kept));
    search.setMessages(messages);
    // A file the service finds for the query, as it would answer.
    SearchState::FileAnswer files = search.files();
    files.answered = query;
    files.status = Jump::Status::Ready;
    files.results = {FileHit{first.id, QStringLiteral("scene-f1"), QStringLiteral("pelmar-handbook.pdf"),
                             QStringLiteral("pdf"), c.clock().nowMs() - 8.6e7, std::nullopt, std::nullopt}};
    search.setFiles(files);
    s.advance(100ms);
}

} // namespace

QList<Scene> searchScenes()
{
    return {
        {"search-open", [](Stage& s) {
             searchSignIn(s);
             searchOpen(s);
         }, {}},
        // The empty state with its symbol and detail: the messages tab
        // before anything is typed.
        {"search-empty-messages", [](Stage& s) {
             searchSignIn(s);
             searchOpen(s);
             s.context().search().chooseTab(SearchTab::Messages);
             s.advance(100ms);
         }, {}},
        {"search-results", [](Stage& s) { searchWithResults(s); }, {}},
        {"search-results-shortcuts", [](Stage& s) {
             searchWithResults(s);
             s.context().search().setModifierHeld(true);
             s.advance(50ms);
         }, {}},
        {"search-actions", [](Stage& s) {
             searchSignIn(s);
             searchOpen(s);
             s.context().search().chooseTab(SearchTab::Actions);
             s.advance(100ms);
         }, {}},
        {"search-no-results", [](Stage& s) {
             searchSignIn(s);
             searchOpen(s);
             searchType(s, QStringLiteral("zqxj"));
             s.advance(500ms);
         }, {}},
        {"search-results-520", [](Stage& s) {
             s.window().resize(520, 760);
             searchWithResults(s);
         }, {}},
        {"search-narrow", [](Stage& s) {
             searchSignIn(s);
             s.window().resize(600, 400);
             searchOpen(s);
         }, {}},
    };
}

} // namespace pelmar::screens
