/*
 * Checks the actions offered on a chat message, first as pure rules and then through real widgets.
 * The rule tests call free functions and static helpers with plain values, so they need no window.
 * The widget tests put a hover bar or a right-click catcher in a shown window and compare the
 * menus they raise. For those, `pick` names the entry to choose and must be set before the menu is
 * triggered; `menus` and `menuPoints` are read afterwards. Results show up in the shared
 * `control`, the chat book and the clipboard.
 */
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/chat/private/RightClickMenu.h"
#include "app/chat/private/Tapback.h"
#include "app/render/MessageActions.h"
#include "app/shell/ChatParts.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/ui/MenuBlocks.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace MessageActionsTests {

using namespace pelmar;
using namespace MessageActions;
using test::ActionsFixture;

QStringList labels(const QList<BarItem>& items)
{
    QStringList out;
    for (const BarItem& item : items)
        out.append(item.label);
    return out;
}

// Separators become "-", so one list comparison covers the wording, the order and the grouping of
// a menu.
QStringList titles(const QList<MenuItem>& items)
{
    QStringList out;
    for (const MenuItem& item : items)
        out.append(item.command == Command::separator ? QStringLiteral("-") : item.title);
    return out;
}

TEST(MessageActionRules, BarOrderAndMenusFollowSideAndThread)
{
    // The bool does not mean the same thing throughout. For barItems and barLabel it says the
    // message is the user's own; for moreItems and rightClickItems it says the chat is already in
    // a thread, which drops "Start a thread".
    EXPECT_EQ(labels(barItems(false)),
              QStringList({"Add reaction", "Reply to Agent message", "More message actions"}));
    EXPECT_EQ(labels(barItems(true)), QStringList({"More message actions", "Reply to your message", "Add reaction"}));
    // Reply is the middle button, so it keeps index 1 when the order is reversed; only its arrow
    // changes direction.
    EXPECT_EQ(barItems(false)[1].symbol, "arrowshape.turn.up.left");
    EXPECT_EQ(barItems(true)[1].symbol, "arrowshape.turn.up.right");
    EXPECT_EQ(barLabel(true), "Message actions for your message");
    EXPECT_EQ(titles(moreItems(true)), QStringList({"Copy"}));
    EXPECT_EQ(titles(moreItems(false)), QStringList({"Start a thread", "Copy"}));
    EXPECT_EQ(titles(rightClickItems(true)), QStringList({"Add reaction", "-", "Reply", "Copy"}));
    EXPECT_EQ(titles(rightClickItems(false)), QStringList({"Add reaction", "-", "Reply", "Start a thread", "Copy"}));
}

TEST(MessageActionRules, RightClickDecidesInOrder)
{
    struct Case {
        RightClickFacts facts;
        RightClick want;
    };
    // Facts left out of a row stay false, so a row names just what matters to it. A viewer, a
    // covering overlay or a hovered picture passes the click on even with a message hovered. An
    // open chat overlay hides the message from the decision: a hovered line gives copyLine, and a
    // hovered message alone gives passOn. The last row shows that a picture also beats a line.
    const Case cases[] = {
        {{.messageHovered = true}, RightClick::messageMenu},
        {{}, RightClick::passOn},
        {{.viewerShown = true, .messageHovered = true}, RightClick::passOn},
        {{.coveringOverlay = true, .messageHovered = true}, RightClick::passOn},
        {{.pictureHovered = true, .messageHovered = true}, RightClick::passOn},
        {{.chatOverlayOpen = true, .lineHovered = true, .messageHovered = true}, RightClick::copyLine},
        {{.chatOverlayOpen = true, .messageHovered = true}, RightClick::passOn},
        {{.pictureHovered = true, .chatOverlayOpen = true, .lineHovered = true}, RightClick::passOn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decide(c.facts), c.want);
}

TEST(MessageActionRules, MenusAndBarsArePlaced)
{
    // Own message: the menu's right edge on the button's, 4 pt below.
    EXPECT_EQ(menuTopLeft(QRectF(100, 50, 24, 24), 120, true, 4), QPointF(4, 78));
    // Here the left edges meet, so x is 100. In the own-message case above x is 100 + 24 - 120 =
    // 4. The height is the same for both: 50 + 24 + 4 = 78.
    EXPECT_EQ(menuTopLeft(QRectF(100, 50, 24, 24), 120, false, 4), QPointF(100, 78));
    // The hover bar stands outside the column, centred on it.
    EXPECT_EQ(HoverBar::frameFor(QRect(100, 40, 200, 60), QSize(80, 30), false), QRect(300, 55, 80, 30));
    // The own message has its bar on the left: 100 - 80 = 20. The other side starts at the
    // column's right edge, 100 + 200 = 300. Both are centred at 40 + (60 - 30) / 2 = 55.
    EXPECT_EQ(HoverBar::frameFor(QRect(100, 40, 200, 60), QSize(80, 30), true), QRect(20, 55, 80, 30));
    // The first argument vetoes the bar whatever the others say. Without it, the second or the
    // third is enough by itself, and with nothing set the bar stays hidden.
    EXPECT_TRUE(HoverBar::shows(false, false, true, false));
    EXPECT_TRUE(HoverBar::shows(false, true, false, false));
    EXPECT_FALSE(HoverBar::shows(true, true, true, true));
    EXPECT_FALSE(HoverBar::shows(false, false, false, false));

    // place() returns the corner of the whole panel, 302 by 74, while the visible capsule is inset
    // by 14 on each side, 274 by 46. That is why 14 is taken off in the sums below. Above an
    // anchor at y 300 the panel starts at 238; above one at y 40 it would start at -22, outside
    // the content, so it goes below instead, at 68.
    const QRectF content(0, 0, 1000, 700);
    // Agent's message: the capsule's left edge 8 pt left of the anchor,
    // above it.
    EXPECT_EQ(TapbackBar::place(QRectF(200, 300, 300, 40), content, false, 1), QPointF(200 - 8 - 14, 300 - 2 - 46 - 14));
    // Near the top: below.
    EXPECT_EQ(TapbackBar::place(QRectF(200, 40, 300, 40), content, false, 1).y(), 80 + 2 - 14);
    // Own message at the right edge: the panel stays inside.
    const QPointF own = TapbackBar::place(QRectF(800, 300, 200, 40), content, true, 1);
    // Lining up with the anchor would give 1000 + 8 - 274 - 14 = 720, and 720 + 302 runs past
    // 1000, so x is pulled back to 698. The next case gives 520 and ends at 822, which fits and is
    // left alone.
    EXPECT_EQ(own.x(), 1000 - 302);
    EXPECT_EQ(TapbackBar::place(QRectF(700, 300, 100, 40), content, true, 1).x(), 800 + 8 - 274 - 14);
    // Narrower than the panel: the right-hand limit wins.
    EXPECT_EQ(TapbackBar::place(QRectF(10, 300, 100, 40), QRectF(0, 0, 200, 700), true, 1).x(), 200 - 302);
}

// A shown window and a chat with one message from each side. "m1" holds Markdown so that a test
// can tell the rendered words from the source text.
struct HoverBarFixture : ActionsFixture {
    QWidget window;
    void SetUp() override
    {
        ActionsFixture::SetUp();
        lines.entries.append(lines.agent("m1", "Hello **there**"));
        lines.entries.append(lines.mine("m2", "My own words"));
        lines.store(h.chats());
        window.resize(900, 700);
        window.show();
        // The recorder belongs to this window. Widgets under test must have it as an ancestor, or
        // their menus do not reach `menus`.
        recordMenusOn(&window);
    }
};

TEST_F(HoverBarFixture, EachWindowRunsItsMenusThroughItsOwnHook)
{
    // A second window set up after this one answers only its own menus.
    test::AppHarness other(false);
    QWidget otherWindow;
    int otherMenus = 0;
    // Returning false means nothing was chosen, so run() gives nullptr for a menu of this window,
    // although `pick` names an entry that it has.
    Menus::setRunner(&otherWindow, [&](QMenu*, QAction*, QPoint) {
        ++otherMenus;
        return false;
    });
    // The parent decides which hook answers: this menu belongs to the recorded window, the later
    // one to the second window.
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Reply"));
    pick = QStringLiteral("Reply");
    EXPECT_EQ(MessageMenu::run(menu, QPoint(5, 6)), menu.actions().first());
    EXPECT_EQ(menus, QList<QStringList>{{QStringLiteral("Reply")}});
    EXPECT_EQ(otherMenus, 0);
    QMenu otherMenu(&otherWindow);
    otherMenu.addAction(QStringLiteral("Reply"));
    EXPECT_EQ(MessageMenu::run(otherMenu, QPoint(5, 6)), nullptr);
    EXPECT_EQ(otherMenus, 1);
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(HoverBarFixture, ButtonsReplyAndMore)
{
    HoverBar bar(tapbackParts(context()), *control, bubble("m1", "Hello **there**"), "ada", false, &window);
    bar.show();
    ASSERT_EQ(bar.buttons().size(), 3);
    EXPECT_EQ(bar.buttons()[0]->toolTip(), "Add reaction");
    EXPECT_EQ(bar.accessibleName(), "Message actions for Agent message");
    // 6 pt on the bubble's side belong to the bar.
    EXPECT_EQ(bar.buttons()[0]->x(), look().px(6));

    // Focus requests are compared with this starting count. Reply adds one, Copy adds none and
    // starting a thread adds the second, hence `focus + 2` further down.
    const qint64 focus = control->focusCount();
    QTest::mouseClick(bar.buttons()[1], Qt::LeftButton);
    ASSERT_TRUE(control->reply());
    EXPECT_EQ(control->reply()->id, "m1");
    // The reply quotes the words without their marks, whereas Copy below keeps the asterisks.
    EXPECT_EQ(control->reply()->line, "Hello there");
    EXPECT_EQ(control->focusCount(), focus + 1);

    // While the menu is up the message holds `menuFor`; after, it is none.
    std::optional<QString> held;
    // The click returns only after the menu is done and `menuFor` is empty again, so the value has
    // to be caught while the menu is up.
    whileOpen = [&] { held = control->menuFor(); };
    pick = "Copy";
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0], QStringList({"Start a thread", "Copy"}));
    EXPECT_EQ(held, "m1");
    EXPECT_FALSE(control->menuFor());
    // Plain text only, the Markdown as written.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), "Hello **there**");
    EXPECT_FALSE(data->hasHtml());

    pick = "Start a thread";
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(h.chats().openThread("ada"), "m1");
    EXPECT_EQ(control->focusCount(), focus + 2);

    bar.setInThread(true);
    // With no pick the menu is still recorded but no entry runs.
    pick.clear();
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(menus.last(), QStringList({"Copy"}));
}

TEST_F(HoverBarFixture, OwnMessageReadsReversedAndItsMenuAlignsRight)
{
    HoverBar bar(tapbackParts(context()), *control, bubble("m2", "My own words", true), "ada", false, &window);
    bar.move(300, 200);
    bar.show();
    EXPECT_EQ(bar.buttons()[0]->toolTip(), "More message actions");
    EXPECT_EQ(bar.buttons()[2]->toolTip(), "Add reaction");
    // The gap lies on the bubble's side, which for an own message is the right end, so the first
    // button starts at 0.
    EXPECT_EQ(bar.buttons()[0]->x(), 0);
    QTest::mouseClick(bar.buttons()[0], Qt::LeftButton);
    ASSERT_EQ(menuPoints.size(), 1);
    const QRect button = MessageMenu::windowRect(bar.buttons()[0]);
    QMenu probe;
    MessageMenu::fill(probe, moreItems(false), Qt::black);
    // QRect::bottom() is top + height - 1, so the 1 is added back to get the real lower edge
    // before the gap of 4.
    EXPECT_EQ(menuPoints[0].y(), window.mapToGlobal(QPoint(0, button.bottom() + 1 + look().px(4))).y());
    // The right edges line up, so a menu wider than its button begins to the left of it. The exact
    // x depends on the menu's width.
    EXPECT_LT(menuPoints[0].x(), window.mapToGlobal(button.topLeft()).x());
}

TEST_F(HoverBarFixture, RightClickPassesOnOrOffersTheMessageMenu)
{
    QWidget pane(&window);
    pane.setGeometry(0, 0, 900, 700);
    pane.show();
    RightClickMenu catcher(rightClickParts(context()), *control, "ada", &pane);
    const QPoint at = pane.mapToGlobal(QPoint(100, 100));

    // Nothing is hovered yet. The point stays the same in all the direct calls, so a different
    // answer comes from the state in the control and the context.
    EXPECT_FALSE(catcher.openMenu(at));
    control->setHovered(bubble("m1", "Hello **there**"));
    // With two arguments openThread opens a thread, with one it reads the open one. Being in a
    // thread removes "Start a thread" from the menu below.
    h.chats().openThread("m1", "ada");
    EXPECT_TRUE(catcher.openMenu(at));
    EXPECT_EQ(menus.last(), QStringList({"Add reaction", "-", "Reply", "Copy"}));
    EXPECT_FALSE(control->menuFor());

    // A picture, the settings, a viewer: passed on.
    control->setPictureHovered(true);
    // "m1" stays hovered through these checks, and each state is undone before the next is set, so
    // each refusal has a single cause.
    EXPECT_FALSE(catcher.openMenu(at));
    control->setPictureHovered(false);
    context().flags().settingsOverlayIsOpen = true;
    EXPECT_FALSE(catcher.openMenu(at));
    context().flags().settingsOverlayIsOpen = false;
    context().flags().paletteShown = true;
    EXPECT_FALSE(catcher.openMenu(at));
    context().flags().paletteShown = false;
    context().viewers().setShown(Viewers::Shown{});
    EXPECT_FALSE(catcher.openMenu(at));
    context().viewers().setShown(std::nullopt);

    // Over the exchange view only a hovered line, and only "Copy".
    control->setExchangePeer(Party{"bob", "Bob"});
    // The message underneath is still hovered, yet it is not offered while the exchange is open.
    EXPECT_FALSE(catcher.openMenu(at));
    control->setExchangeHovered(ChatControl::Hovered{"x1", "Line of Bob"});
    pick = "Copy";
    EXPECT_TRUE(catcher.openMenu(at));
    EXPECT_EQ(menus.last(), QStringList({"Copy"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Line of Bob");

    // A real right press over the pane is taken; outside it is not.
    const qsizetype shown = menus.size();
    QTest::mouseClick(&pane, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(menus.size(), shown + 1);
    control->setExchangePeer(std::nullopt);
}

TEST_F(HoverBarFixture, RightClickReplyStartsTheReplyAndReactOpensTheBar)
{
    control->setHovered(bubble("m1", "Hello **there**"));
    QWidget pane(&window);
    pane.setGeometry(0, 0, 900, 700);
    pane.show();
    RightClickMenu catcher(rightClickParts(context()), *control, "ada", &pane);
    pick = "Reply";
    EXPECT_TRUE(catcher.openMenu(pane.mapToGlobal(QPoint(10, 10))));
    EXPECT_EQ(control->reply()->id, "m1");
    pick = "Add reaction";
    EXPECT_TRUE(catcher.openMenu(pane.mapToGlobal(QPoint(10, 10))));
    // The bar opens once the menu has closed.
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    // The opening waits in the event queue, so the bar does not exist until events are processed.
    QCoreApplication::processEvents();
    ASSERT_NE(TapbackBar::openBar(), nullptr);
    EXPECT_EQ(control->menuFor(), "m1");
    // The open bar is reached through static functions and not owned by this test, so it is closed
    // before the pane goes away.
    TapbackBar::close();
}

} // namespace MessageActionsTests
