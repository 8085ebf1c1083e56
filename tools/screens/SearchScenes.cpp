#include "Scenes.h"

#include "app/search/ResultRow.h"
#include "app/search/SearchPanel.h"
#include "app/search/SearchState.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowState.h"
#include "app/signin/DesktopSession.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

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

// The palette over a chat, with a query that finds agents, a message, a
// file, a link of the chat and a command.
void searchWithResults(Stage& s)
{
    searchSignIn(s);
    AppContext& c = s.context();
    AppStore& store = c.store();
    const QList<Agent>& agents = store.agents();
    if (agents.isEmpty())
        return;
    const Agent first = agents.first();
    c.window().select(first.id, store);
    s.advance(500ms);
    // A link in the open chat.
    store.sendMessage(QStringLiteral("The setup notes are at https://docs.pelmar.example/setup"), first.id);
    s.advance(3s);
    searchOpen(s);
    searchType(s, QStringLiteral("set"));
    // The service's answers for the query, as the demo would give them.
    SearchState& search = c.search();
    SearchState::MessageAnswer messages = search.messages();
    if (messages.results.isEmpty()) {
        messages.answered = QStringLiteral("set");
        messages.status = Jump::Status::Ready;
        messages.results = Jump::MessageHits(
            {MessageHit{first.id, QStringLiteral("scene-m1"), true,
                        QStringLiteral("Can we set the launch date before Friday?"), c.clock().nowMs() - 3.6e6}});
        search.setMessages(messages);
    }
    SearchState::FileAnswer files = search.files();
    files.answered = QStringLiteral("set");
    files.status = Jump::Status::Ready;
    files.results = {FileHit{first.id, QStringLiteral("scene-f1"), QStringLiteral("settlement.pdf"),
                             QStringLiteral("pdf"), c.clock().nowMs() - 8.6e7, std::nullopt, std::nullopt},
                     FileHit{first.id, QStringLiteral("scene-f2"), QStringLiteral("setup-screen.png"),
                             QStringLiteral("image"), c.clock().nowMs() - 2.6e8, 1280, 720}};
    search.setFiles(files);
    s.advance(100ms);
}

} // namespace

QList<Scene> searchScenes()
{
    return {
        {"search-empty", [](Stage& s) {
             searchSignIn(s);
             searchOpen(s);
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
        {"search-narrow", [](Stage& s) {
             searchSignIn(s);
             s.window().resize(600, 400);
             searchOpen(s);
         }, {}},
    };
}

} // namespace pelmar::screens
