#include "Scenes.h"

#include "app/computer/RosterNotice.h"
#include "app/newchat/NewChatState.h"
#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowState.h"
#include "app/sidebar/SidebarState.h"
#include "app/signin/DesktopSession.h"
#include "core/base/Detach.h"
#include "core/store/AppStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace pelmar::screens {

namespace {

using namespace std::chrono_literals;

void sidebarSignIn(Stage& stage)
{
    runDetached(stage.context().session().start());
    stage.advance(500ms);
}

// Pins, a draft, an unread agent and a hidden one over the demo roster.
QStringList sidebarDress(Stage& s)
{
    AppStore& store = s.context().store();
    QStringList ids;
    for (const Agent& agent : store.agents())
        ids.append(agent.id);
    if (ids.size() >= 6) {
        runDetached(store.setPinned(ids[0], true));
        runDetached(store.setPinned(ids[1], true));
        store.saveDraft(QStringLiteral("Let's move the   launch\nto Friday"), ids[3]);
        runDetached(store.setAgentUnread(ids[4], true));
        runDetached(store.setAgentHiddenFromSidebar(ids.constLast(), true));
    }
    s.advance(300ms);
    return ids;
}

} // namespace

QList<Scene> sidebarScenes()
{
    return {
        {"sidebar-list", [](Stage& s) {
             sidebarSignIn(s);
             sidebarDress(s);
             s.settle();
         }, {}},
        {"sidebar-sections", [](Stage& s) {
             sidebarSignIn(s);
             const QStringList ids = sidebarDress(s);
             AppStore& store = s.context().store();
             // The sections come with the host settings.
             s.advance(3s);
             if (ids.size() >= 6) {
                 if (const std::optional<QString> team = store.addSidebarSection({ids[2], ids[3]}))
                     s.context().sidebar().renameSection(*team, QStringLiteral("Launch team"), store);
                 if (const std::optional<QString> folded = store.addSidebarSection({ids[4], ids[5]})) {
                     s.context().sidebar().renameSection(*folded, QStringLiteral("Research"), store);
                     s.context().sidebar().toggleFolded(*folded);
                 }
                 if (const std::optional<QString> empty = store.addSidebarSection({}))
                     s.context().sidebar().renameSection(*empty, QStringLiteral("Later"), store);
             }
             s.advance(300ms);
         }, {}},
        {"sidebar-selection-cycle", [](Stage& s) {
             sidebarSignIn(s);
             const QStringList ids = sidebarDress(s);
             SidebarState& sidebar = s.context().sidebar();
             if (ids.size() >= 6) {
                 SidebarSelection picked;
                 picked.ids = {ids[2], ids[3]};
                 picked.anchor = ids[2];
                 sidebar.setSelection(picked);
                 sidebar.setCycle(SidebarState::Cycle{ids[4], ids});
             }
             s.settle();
         }, {}},
        {"sidebar-rail", [](Stage& s) {
             sidebarSignIn(s);
             sidebarDress(s);
             s.window().resize(700, 760);
             s.advance(400ms);
             // The rail's width animates in real time.
             QElapsedTimer clock;
             clock.start();
             while (clock.elapsed() < 400)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
         }, {}},
        {"sidebar-new-chat-draft", [](Stage& s) {
             sidebarSignIn(s);
             s.context().newChat().setOpen(true);
             s.advance(300ms);
         }, {}},
        {"sidebar-roster-card", [](Stage& s) {
             sidebarSignIn(s);
         }, [](Stage& s) -> QWidget* {
             auto* card = new RosterCard(s.context(), &s.window());
             card->setGeometry(12, 64, 296, card->sizeHint().height());
             card->show();
             s.settle();
             return card;
         }},
    };
}

} // namespace pelmar::screens
