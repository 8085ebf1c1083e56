/*
 * Builds the sidebar's pictures: its list, sections, selections, rail, menus, alert and sheets. A
 * scene signs in first, then usually dresses the demo roster with pins, a draft and hidden agents,
 * and then sets the state to show. Store changes run detached, so each batch is followed by an
 * advance that lets them land before the picture. Menus and alerts are windows of their own, which
 * a grab of the main window leaves out; their shot functions paint them onto a copy of the
 * window's picture.
 */
#include "Scenes.h"

#include "app/computer/RosterNotice.h"
#include "app/shell/MainWindow.h"
#include "app/sidebar/AgentList.h"
#include "app/sidebar/private/SelectionBar.h"
#include "app/sidebar/Sidebar.h"
#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/NewChatState.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/SidebarStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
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
    AgentRoster& roster = s.context().roster();
    SidebarStore& sidebarStore = s.context().sidebarStore();
    ChatBook& chats = s.context().chats();
    QStringList ids;
    for (const Agent& agent : roster.agents())
        ids.append(agent.id);
    // The scenes index up to ids[5], so six agents are the least that will do. With fewer, nothing
    // is dressed but the ids are still returned, which is why callers that index them check the
    // size again.
    if (ids.size() >= 6) {
        runDetached(sidebarStore.setPinned(ids[0], true));
        runDetached(sidebarStore.setPinned(ids[1], true));
        // The run of spaces and the line break are there on purpose for the picture: a draft isn't
        // always one tidy line.
        chats.saveDraft(QStringLiteral("Let's move the   launch\nto Friday"), ids[3]);
        runDetached(sidebarStore.setAgentUnread(ids[4], true));
        // With exactly six agents this is ids[5], which other helpers and scenes use as well; with
        // more it is an agent they don't touch by index.
        runDetached(sidebarStore.setAgentHiddenFromSidebar(ids.constLast(), true));
    }
    // Lets the detached store calls above finish before the caller reads or changes the same
    // store.
    s.advance(300ms);
    return ids;
}

// Sections over the dressed roster: two with agents, one empty.
QStringList sidebarSections(Stage& s)
{
    // Dressing comes first, so the sections are made over agents that already have their pins,
    // draft and unread mark.
    const QStringList ids = sidebarDress(s);
    SidebarStore& sidebarStore = s.context().sidebarStore();
    // The sections come with the host settings.
    s.advance(3s);
    if (ids.size() >= 6) {
        // No id comes back when no section was made; the renaming is then skipped and the scene
        // goes on without it.
        if (const std::optional<QString> team = sidebarStore.addSidebarSection({ids[2], ids[3]}))
            s.context().sidebar().renameSection(*team, QStringLiteral("Launch team"), sidebarStore);
        if (const std::optional<QString> research = sidebarStore.addSidebarSection({ids[4], ids[5]}))
            s.context().sidebar().renameSection(*research, QStringLiteral("Research"), sidebarStore);
    }
    // Ends any renaming still open after the sections were added, so that it doesn't show in the
    // picture.
    s.context().sidebar().setRenamingSection(std::nullopt);
    s.advance(300ms);
    return ids;
}

// The window must already hold a Sidebar, since the result of the search is dereferenced at once.
// The scenes call this from their shot, after the sign-in.
Sidebar& sidebarOf(Stage& s)
{
    return *s.window().findChild<Sidebar*>();
}

// The window with a popup (a menu, an alert) drawn where it stands over it.
QWidget* sidebarWithPopup(Stage& s, QWidget* popup)
{
    s.settle();
    QPixmap picture = s.window().grab();
    if (popup) {
        QPainter painter(&picture);
        // The popup's corner goes to screen coordinates and back into the window's. With the
        // window at (100, 50) and the popup at (130, 250) on the screen, it is drawn at (30, 200).
        const QPoint at = s.window().mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, popup->grab());
    }
    // The window owns the label, so the caller must not delete it. It is sized by hand because no
    // layout holds it, and it stays hidden so that it doesn't cover the window.
    auto* shot = new QLabel(&s.window());
    shot->setPixmap(picture);
    shot->resize(picture.size());
    shot->hide();
    return shot;
}

// The menu of the row (or section header) at an agent's row.
QWidget* sidebarMenuShot(Stage& s, bool section)
{
    AgentList& list = *sidebarOf(s).list();
    QPoint point;
    // Takes the first item of the wanted kind: a header for the section menu, a row for the
    // agent's. When there is none, the point stays at (0, 0) and the list decides whether a menu
    // opens there.
    for (qsizetype i = 0; i < list.listLayout().items.size(); ++i) {
        const SidebarItem& item = list.listLayout().items[i];
        if (section ? item.kind == SidebarItem::Kind::header : item.kind == SidebarItem::Kind::row) {
            point = list.itemRect(i).center();
            break;
        }
    }
    // The list wants the point twice: in its viewport's coordinates to find the item, and in the
    // screen's to place the menu.
    QMenu* menu = list.openMenuAt(point, list.viewport()->mapToGlobal(point));
    if (!menu)
        return sidebarWithPopup(s, nullptr);
    s.settle();
    if (!section) {
        // With the move submenu open beside it.
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                menu->setActiveAction(action);
                // Opens the submenu at the action's top right corner. For a menu at (200, 300)
                // with the action at (0, 40) and 180 wide, that is (379, 340), as QRect's right
                // edge is x + width - 1.
                action->menu()->popup(menu->mapToGlobal(menu->actionGeometry(action).topRight()));
                s.settle();
                // This picture has the window and the first menu only. The submenu is a third
                // window, so it is painted on top and the label gets the new picture.
                QWidget* shot = sidebarWithPopup(s, menu);
                QPixmap picture = static_cast<QLabel*>(shot)->pixmap();
                QPainter painter(&picture);
                painter.drawPixmap(s.window().mapFromGlobal(action->menu()->mapToGlobal(QPoint(0, 0))),
                                   action->menu()->grab());
                // Ended before the pixmap goes to the label, so that the label gets the finished
                // drawing and no painter is still at work on it.
                painter.end();
                static_cast<QLabel*>(shot)->setPixmap(picture);
                return shot;
            }
        }
    }
    return sidebarWithPopup(s, menu);
}

} // namespace

// Entries with a third function choose their own widget to grab; those with {} there show the
// whole window. The names tell the pictures apart, so each must be unique.
QList<Scene> sidebarScenes()
{
    return {
        {"sidebar-row-menu", [](Stage& s) {
             sidebarSignIn(s);
             sidebarSections(s);
         }, [](Stage& s) { return sidebarMenuShot(s, false); }},
        {"sidebar-section-menu", [](Stage& s) {
             sidebarSignIn(s);
             sidebarSections(s);
         }, [](Stage& s) { return sidebarMenuShot(s, true); }},
        {"sidebar-selection-bar", [](Stage& s) {
             sidebarSignIn(s);
             const QStringList ids = sidebarSections(s);
             if (ids.size() >= 6) {
                 SidebarSelection picked;
                 // The second of the three is pinned by nobody: ids[1] is pinned, ids[2] and
                 // ids[3] stand in the first section, so the selection spans both.
                 picked.ids = {ids[1], ids[2], ids[3]};
                 s.context().sidebar().setSelection(picked);
             }
             s.settle();
         }, {}},
        {"sidebar-selection-rail", [](Stage& s) {
             sidebarSignIn(s);
             const QStringList ids = sidebarDress(s);
             if (ids.size() >= 6) {
                 SidebarSelection picked;
                 picked.ids = {ids[2], ids[3]};
                 s.context().sidebar().setSelection(picked);
             }
             s.window().resize(700, 760);
             s.advance(400ms);
             // The stage's virtual time doesn't drive the rail's width, so the event loop also
             // runs for 400 ms of real time.
             QElapsedTimer clock;
             clock.start();
             while (clock.elapsed() < 400)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
         }, {}},
        {"sidebar-delete-confirmation", [](Stage& s) {
             sidebarSignIn(s);
             sidebarDress(s);
         }, [](Stage& s) -> QWidget* {
             const QStringList order =
                 s.context().sidebar().shownSections(s.context().roster(), s.context().sidebarStore());
             // The slice asks about the first agent shown. It is an empty list, not an error, when
             // nothing is shown, and a null box then leaves the picture with the window alone.
             QMessageBox* box = s.context().sidebar().confirmDelete(order.mid(0, 1), s.context().store(), &s.window());
             if (box) {
                 // The box takes its final size first, because centring needs its width: a 400
                 // wide box in a 1040 wide window goes to x = 320. The move is in screen
                 // coordinates, as the box is a window.
                 box->adjustSize();
                 box->move(s.window().mapToGlobal(QPoint((s.window().width() - box->width()) / 2, 40)));
             }
             return sidebarWithPopup(s, box);
         }},
        {"sidebar-hidden-sheet", [](Stage& s) {
             sidebarSignIn(s);
             const QStringList ids = sidebarDress(s);
             if (ids.size() >= 6) {
                 // Adds to the agent that the dressing hid already. With exactly six agents that
                 // one is ids[5], so two are hidden in all; with more there are three.
                 runDetached(s.context().sidebarStore().setAgentHiddenFromSidebar(ids[4], true));
                 runDetached(s.context().sidebarStore().setAgentHiddenFromSidebar(ids[5], true));
             }
             s.advance(300ms);
             s.context().sidebar().setShowsHidden(true);
             s.settle();
         }, {}},
        {"sidebar-hidden-sheet-512", [](Stage& s) {
             // Made small before the sign-in, so everything that follows is laid out at this size.
             s.window().resize(512, 520);
             sidebarSignIn(s);
             const QStringList ids = sidebarDress(s);
             if (ids.size() >= 6) {
                 runDetached(s.context().sidebarStore().setAgentHiddenFromSidebar(ids[4], true));
                 runDetached(s.context().sidebarStore().setAgentHiddenFromSidebar(ids[5], true));
             }
             s.advance(300ms);
             s.context().sidebar().setShowsHidden(true);
             s.settle();
         }, {}},
        {"sidebar-hidden-sheet-empty", [](Stage& s) {
             sidebarSignIn(s);
             // The roster isn't dressed here, so the scene hides no agent before it opens the
             // sheet.
             s.context().sidebar().setShowsHidden(true);
             s.settle();
         }, {}},
        {"sidebar-list", [](Stage& s) {
             sidebarSignIn(s);
             sidebarDress(s);
             s.settle();
         }, {}},
        {"sidebar-sections", [](Stage& s) {
             sidebarSignIn(s);
             // Starts from the dressed roster and not from sidebarSections, because these sections
             // differ: one is folded and one has no agents.
             const QStringList ids = sidebarDress(s);
             SidebarStore& sidebarStore = s.context().sidebarStore();
             // The sections come with the host settings.
             s.advance(3s);
             if (ids.size() >= 6) {
                 if (const std::optional<QString> team = sidebarStore.addSidebarSection({ids[2], ids[3]}))
                     s.context().sidebar().renameSection(*team, QStringLiteral("Launch team"), sidebarStore);
                 if (const std::optional<QString> folded = sidebarStore.addSidebarSection({ids[4], ids[5]})) {
                     s.context().sidebar().renameSection(*folded, QStringLiteral("Research"), sidebarStore);
                     s.context().sidebar().toggleFolded(*folded);
                 }
                 if (const std::optional<QString> empty = sidebarStore.addSidebarSection({}))
                     s.context().sidebar().renameSection(*empty, QStringLiteral("Later"), sidebarStore);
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
                 // The cycle is given ids[4], which is not one of the two picked, so the picture
                 // has both a selection and a cycle on different rows.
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
             auto* card = new RosterCard(s.context().store(), s.context().theme(), s.context().window(), &s.window());
             // The card is in no layout, so it is placed by hand with a fixed width and the height
             // it asks for. It is returned itself, so the picture has the card without the window
             // round it.
             card->setGeometry(12, 64, 296, card->sizeHint().height());
             card->show();
             s.settle();
             return card;
         }},
    };
}

} // namespace pelmar::screens
