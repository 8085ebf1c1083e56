/*
 * Checks how column widths follow from the window width, and how the window's state object moves
 * selection, reveals, the computer view and helper cycling. The width cases are pure input and
 * output from a table. The others run on an application harness: they act on the window state,
 * then read back the settings, chats and flags it shares with the rest. Where a result is read
 * from settings or the open chat, the event queue is drained first, so work queued by the call is
 * done by then.
 */
#include "app/shell/ColumnWidths.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"

#include "app/AppHarness.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace WindowStateTests {

using namespace pelmar;

TEST(ColumnWidths, DropThePaneThenFoldTheSidebar)
{
    struct Case {
        double w;
        double expanded;
        bool collapsed;
        bool paneOpen;
        double pane;
        bool newChat;
        // Expected values run in order: pane shown, pane width, sidebar collapsed, sidebar width,
        // page width.
        ColumnWidths want;
    };
    // The limits come in pairs one unit apart, so an off-by-one in a comparison fails. Each limit
    // leaves 424 beside the other columns: 1104 − 320 − 360, 744 − 320 and 912 − 88 − 400. At 1103
    // the pane goes but the sidebar stays expanded, and the page gets 1103 − 320 − 424 = 359.
    const Case cases[] = {
        // Expanded at 320 with a 360 pane: it fits from 1104.
        {1104, 320, false, true, 360, false, {true, 360, false, 320, 360}},
        {1103, 320, false, true, 360, false, {false, 0, false, 320, 359}},
        // No pane: the rail from 743 down, the stored flag untouched.
        {744, 320, false, false, 360, false, {false, 0, false, 320, 0}},
        {743, 320, false, false, 360, false, {false, 0, true, 88, 231}},
        // Collapsed with a 400 pane: shown from 912, page min(W − 512, 400).
        {912, 320, true, true, 400, false, {true, 400, true, 88, 400}},
        {911, 320, true, true, 400, false, {false, 0, true, 88, 399}},
        {700, 320, true, true, 400, false, {false, 0, true, 88, 188}},
        // The page never goes below zero.
        {500, 320, true, true, 400, false, {false, 0, true, 88, 0}},
        // The new chat never shows the pane.
        {2000, 320, false, true, 360, true, {false, 0, false, 320, 360}},
    };
    for (const Case& c : cases) {
        ColumnWidths::Inputs in;
        in.windowWidth = c.w;
        in.expandedWidth = c.expanded;
        in.collapsed = c.collapsed;
        in.paneOpen = c.paneOpen;
        in.paneWidth = c.pane;
        in.newChatOpen = c.newChat;
        EXPECT_EQ(ColumnWidths::of(in), c.want) << "W=" << c.w;
    }
    // While the edge is dragged, the drag width decides.
    ColumnWidths::Inputs dragged;
    dragged.windowWidth = 1104;
    dragged.paneOpen = true;
    dragged.paneWidth = 360;
    // The stored 360 would just fit at 1104 beside a sidebar of 320, while 400 would need 1144.
    // The sidebar inputs keep their defaults here, so this result depends on them too.
    dragged.paneDragWidth = 400;
    EXPECT_FALSE(ColumnWidths::of(dragged).paneShown);
}

class WindowStateOverDemo : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so each one starts with its own harness.
    test::AppHarness app;
    WindowState& window() { return app.context->window(); }
};

TEST_F(WindowStateOverDemo, SelectingKeepsTheChoiceAndOpensTheChatEvenWhenUnchanged)
{
    app.start();
    const QString first = app.roster().agents().at(0).id;
    const QString second = app.roster().agents().at(1).id;
    window().select(first, app.store());
    test::drainEvents();
    EXPECT_EQ(app.settings.value(WindowState::selectedKey).toString(), first);
    EXPECT_EQ(app.chats().openChat(), first);

    // Everything a selection must reset is first set wrong: chart on, computer open, another chat
    // open, stored key gone. A select that returned early for an unchanged agent would leave these
    // as they are.
    window().setOrgChart(true);
    window().setComputer(WindowState::ComputerOpen{first, std::nullopt});
    app.chats().setOpenChat(second);
    app.settings.remove(WindowState::selectedKey);
    QSignalSpy selected(&window(), &WindowState::selectedChanged);
    window().select(first, app.store());
    test::drainEvents();
    EXPECT_EQ(selected.count(), 0) << "the same agent notifies nobody";
    EXPECT_EQ(app.settings.value(WindowState::selectedKey).toString(), first) << "but is written again";
    EXPECT_FALSE(window().orgChart());
    EXPECT_FALSE(window().computer());
    EXPECT_FALSE(app.context->flags().computerIsOpen);
    EXPECT_EQ(app.chats().windowSelection(), first);
    EXPECT_EQ(app.chats().openChat(), first) << "the chat is opened again";

    // A new state reads the stored choice.
    WindowState again(app.settings, app.context->flags());
    // Built on the same settings and without a select call, so the value can only come from what
    // was stored.
    EXPECT_EQ(again.selected(), first);
}

TEST_F(WindowStateOverDemo, RevealsCountUpAndSelectFirst)
{
    app.start();
    const QString agent = app.roster().agents().at(1).id;
    QSignalSpy reveals(&window(), &WindowState::pendingRevealChanged);
    window().reveal("e1", agent, app.store());
    // Same entry and same agent on purpose: the count makes the repeat a new request, so it
    // signals again.
    window().reveal("e1", agent, app.store());
    EXPECT_EQ(reveals.count(), 2);
    EXPECT_EQ(window().pendingReveal()->count, 2);
    EXPECT_EQ(window().selected(), agent);
    EXPECT_EQ(window().opened(), 2);
}

TEST_F(WindowStateOverDemo, ClosingTheComputerHandsTheKeyboardBackOnce)
{
    QSignalSpy focus(&window(), &WindowState::composerFocus);
    // Nothing is open yet, so closing must not move the focus.
    window().closeComputer();
    EXPECT_EQ(focus.count(), 0);
    window().setComputer(WindowState::ComputerOpen{"a", std::nullopt});
    EXPECT_TRUE(app.context->flags().computerIsOpen);
    window().closeComputer();
    EXPECT_EQ(focus.count(), 1);
    EXPECT_FALSE(app.context->flags().computerIsOpen);
}

TEST_F(WindowStateOverDemo, HelpersCycleWithWrapAround)
{
    app.start();
    const QString agent = app.roster().agents().at(0).id;
    auto helper = [](const char* id) {
        return JSON::object({{"subagentId", id}, {"status", "running"}, {"subagentType", "computerUse"}});
    };
    app.service().apply(BackendEvent::Computer{JSON::object(
        {{"agentId", agent}, {"state", "running"}, {"vncUrl", "wss://screen.example/a"}})});
    app.service().apply(BackendEvent::Subagents{agent, {helper("A"), helper("B"), helper("C")}});
    // The spy is created after this call, so it counts only what cycling emits. C is last of
    // three, so one step forward lands on A.
    window().setComputer(WindowState::ComputerOpen{agent, QStringLiteral("C")});
    QSignalSpy changed(&window(), &WindowState::computerChanged);
    window().cycleHelper(+1, app.store());
    EXPECT_EQ(window().computer()->helper, QStringLiteral("A"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(app.context->flags().computerIsOpen);
    // No helper named counts as standing on the first, A, so one step gives B.
    window().setComputer(WindowState::ComputerOpen{agent, std::nullopt});
    window().cycleHelper(+1, app.store());
    EXPECT_EQ(window().computer()->helper, QStringLiteral("B")) << "from the first";

    // One helper: nothing moves.
    app.service().apply(BackendEvent::Subagents{agent, {helper("A")}});
    window().cycleHelper(+1, app.store());
    // B is no longer in the list, yet it stays: with fewer than two helpers to cycle through, the
    // current choice is not corrected.
    EXPECT_EQ(window().computer()->helper, QStringLiteral("B"));
}

TEST_F(WindowStateOverDemo, SyncKeepsTheSelectionInsideTheRoster)
{
    app.start();
    AppStore& store = app.store();
    const QString x = app.roster().agents().at(1).id;
    const QString first = app.roster().agents().at(0).id;
    window().select(x, store);
    test::drainEvents();
    QSignalSpy selected(&window(), &WindowState::selectedChanged);
    // The list passed holds only the first agent, not x. The selection survives because x is in
    // the roster, so the list is no filter on it.
    window().syncSelection({first}, app.roster(), app.chats());
    EXPECT_EQ(window().selected(), x) << "in the roster and open: nothing";

    app.chats().setOpenChat(first);
    window().syncSelection({first}, app.roster(), app.chats());
    test::drainEvents();
    EXPECT_EQ(app.chats().openChat(), x) << "in the roster, another chat open: selected again";

    // Sets an id that no agent has, without going through select. The sync then falls back to the
    // first id of the list.
    window().setSelected(QStringLiteral("gone"));
    window().syncSelection({first}, app.roster(), app.chats());
    EXPECT_EQ(window().selected(), first);
    window().setSelected(QStringLiteral("gone"));
    window().syncSelection({}, app.roster(), app.chats());
    EXPECT_EQ(window().selected(), QStringLiteral("gone")) << "an empty list leaves it";
}

} // namespace WindowStateTests
