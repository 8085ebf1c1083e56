#include "NewChatFixture.h"

#include "app/chat/ChatPane.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/newchat/CreatingScreen.h"
#include "app/newchat/NewChatDraftRow.h"
#include "app/newchat/NewChatPane.h"
#include "app/newchat/private/RecipientMenu.h"
#include "app/newchat/private/ToField.h"
#include "app/shell/ChatParts.h"
#include "app/ui/Announcer.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Controls.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "app/shell/RowKinds.h"

#include <QTest>

namespace NewChatPaneTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Kind = NewChatState::Command::Kind;

namespace {

struct NewChatPaneFixture : NewChatFixture {
    QWidget host;
    NewChatPane* pane = nullptr;

    void SetUp() override
    {
        NewChatFixture::SetUp();
        state().setOpen(true);
        pane = new NewChatPane(newChatPaneParts(*h.context), standardRows(), &host);
        host.resize(700, 500);
        pane->resize(700, 500);
        host.show();
        QApplication::setActiveWindow(&host);
        drainEvents();
    }
    void TearDown() override
    {
        delete pane;
        NewChatFixture::TearDown();
    }
    RecipientMenu& menu() { return *pane->menu(); }
    void clickRow(int index)
    {
        QTest::mouseClick(&menu(), Qt::LeftButton, {}, menu().rowRect(index).center().toPoint());
        drainEvents();
    }
};

} // namespace

TEST(NewChatPaneGeometry, MenuSizesFollowThePane)
{
    EXPECT_EQ(NewChatPane::menuWidth(700), 560);
    EXPECT_EQ(NewChatPane::menuMaxHeight(500), 440);
    EXPECT_EQ(NewChatPane::menuWidth(300), 254);
    EXPECT_EQ(NewChatPane::menuWidth(40), 0);
    EXPECT_EQ(NewChatPane::menuMaxHeight(150), 120);
    EXPECT_EQ(RecipientMenu::listHeight(1, 440), 48);
    EXPECT_EQ(RecipientMenu::listHeight(12, 400), 363);
    EXPECT_EQ(RecipientMenu::listHeight(12, 20), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(MenuRow::shortcutFor(i, true), i + 1);
    EXPECT_EQ(MenuRow::shortcutFor(9, true), std::nullopt);
    EXPECT_EQ(MenuRow::shortcutFor(0, false), std::nullopt);
    const Look look = Look::make(false);
    EXPECT_EQ(NewChatDraftRow::frame(QRectF(0, 0, 72, 72), true, look).size(), QSizeF(54, 54));
}

TEST_F(NewChatPaneFixture, WithNothingChosenTheBarInvitesASearchAndTheMenuShows)
{
    ToLine& line = *pane->toLine();
    EXPECT_EQ(line.field()->placeholderText(), "Search or create Agents");
    EXPECT_TRUE(line.chips().isEmpty());
    EXPECT_TRUE(line.closeButton()->isHidden());
    EXPECT_TRUE(line.field()->hasFocus()) << "the field takes the keyboard when first shown";
    ASSERT_TRUE(pane->draftComposer());
    EXPECT_EQ(NewChatPane::composerName({}), "Agent");
    EXPECT_EQ(pane->draftComposer()->placeholder(), "Message Agent");
    EXPECT_EQ(NewChat::title({}), "Create new");
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(menu().menuWidth(), 560);
    EXPECT_EQ(menu().maxHeight(), 440);
    EXPECT_EQ(menu().shownRows().size(), 6);

    // A highlight past the rows lights the last; Ctrl held shows the caps.
    state().setHighlight(5);
    type(QStringLiteral("help"));
    state().setHighlight(5);
    EXPECT_EQ(state().litRow(menu().shownRows()), 1);
    state().setHighlight(-1);
    EXPECT_EQ(state().litRow(menu().shownRows()), -1);

    type(QStringLiteral("zzqx"));
    ASSERT_EQ(menu().shownRows().size(), 1) << "only the create row";
    type(QStringLiteral(" "));
    EXPECT_EQ(menu().shownRows().size(), 6);
}

TEST_F(NewChatPaneFixture, ClickingRowsPicksAgentsAndCommitsTheRest)
{
    // Rows: create new, Pelmar, Bookkeeper, Helpdesk, Researcher, the group.
    QTest::mouseMove(&menu(), menu().rowRect(3).center().toPoint());
    EXPECT_EQ(state().highlight(), 3) << "the pointer lights the row under it";
    clickRow(3);
    ASSERT_EQ(state().recipients().size(), 1);
    EXPECT_EQ(state().recipients().front().id, "helpdesk");
    EXPECT_TRUE(waitUntil([&] { return !menu().isVisible(); })) << "a chosen recipient hides the menu";
    ToLine& line = *pane->toLine();
    ASSERT_EQ(line.chips().size(), 1);
    EXPECT_EQ(line.field()->placeholderText(), "");
    EXPECT_FALSE(line.closeButton()->isHidden());
    EXPECT_EQ(line.chips().front()->removeButton()->toolTip(), "Remove Helpdesk");
    EXPECT_TRUE(pane->chat()) << "the chosen agent's chat shows under the To line";
    EXPECT_FALSE(pane->draftComposer());

    // The chip's remove button takes it away again.
    QTest::mouseClick(line.chips().front()->removeButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(state().recipients().isEmpty());
    EXPECT_TRUE(pane->draftComposer());

    // The group row opens the group at once.
    clickRow(5);
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(window().selected(), "team");
}

TEST_F(NewChatPaneFixture, SendingFromTheChosenAgentsChatClosesThePane)
{
    type(QStringLiteral("research"));
    state().handleCommand(NewChatState::Command::of(Kind::tab), store(), window(), sidebar());
    drainEvents();
    auto* chat = qobject_cast<ChatPane*>(pane->chat());
    ASSERT_TRUE(chat);
    Composer* composer = chat->findChild<Composer*>();
    ASSERT_TRUE(composer);
    QTest::keyClicks(composer->field(), "Any news?");
    composer->submit();
    drainEvents();
    EXPECT_FALSE(state().isOpen());
    ASSERT_EQ(h.chats().outbox("researcher").size(), 1);
    EXPECT_EQ(h.chats().outbox("researcher").front().text, "Any news?");
}

TEST_F(NewChatPaneFixture, TheDraftComposerSendsOnlyToAChosenAgent)
{
    Composer* composer = pane->draftComposer();
    ASSERT_TRUE(composer);
    QTest::keyClicks(composer->field(), "hello");
    composer->submit();
    EXPECT_TRUE(state().isOpen());
    EXPECT_EQ(composer->text(), "hello") << "nobody to send to: the text stays";
    EXPECT_EQ(h.chats().draft(NewChatState::draftKey), "hello");
}

TEST_F(NewChatPaneFixture, ComposerFocusAsksTheFieldOnlyWhileShown)
{
    const int before = state().focus();
    Q_EMIT window().composerFocus();
    EXPECT_EQ(state().focus(), before + 1);
    pane->hide();
    Q_EMIT window().composerFocus();
    EXPECT_EQ(state().focus(), before + 1);
}

TEST_F(NewChatPaneFixture, TheFieldsFocusOpensAndClosesTheMenu)
{
    ToField* field = pane->toLine()->field();
    field->clearFocus();
    drainEvents();
    EXPECT_FALSE(state().menuOpen());
    EXPECT_TRUE(waitUntil([&] { return !menu().isVisible(); }));
    field->setFocus();
    drainEvents();
    EXPECT_TRUE(state().menuOpen());
    QTest::keyClicks(field, "book");
    EXPECT_EQ(state().query(), "book");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(window().selected(), "bookkeeper");
}

// A pick by Tab shows the agent's chat under the To line and leaves the
// keyboard in the To field: what is typed next lands there, and Escape
// (the menu's, then the pane's) closes the pane. No part of the chat shown
// there, its find field least of all, takes the keyboard as it is made.
TEST_F(NewChatPaneFixture, APickLeavesTheKeysInTheToField)
{
    ToField* field = pane->toLine()->field();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClicks(field, "research");
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(state().recipients().size(), 1);
    drainEvents();
    ASSERT_TRUE(pane->chat()) << "the agent's chat under the To line";
    EXPECT_EQ(QApplication::focusWidget(), field)
        << "the keyboard is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The pick moved no keyboard: a reader is told of it.
    EXPECT_EQ(Announcer::lastSaid(pane).toStdString(), "To: Researcher") << "the closing menu told its light";
    QTest::keyClicks(QApplication::focusWidget(), "hi");
    EXPECT_EQ(state().query(), "hi");
    for (int i = 0; i < 3 && state().isOpen(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(state().isOpen()) << "Escape: the text, the menu, then the pane";
}

// The menu grows from its top as it fades in, and fades out the same way
// before it hides; under Reduce Motion it comes and goes at once.
TEST_F(NewChatPaneFixture, TheMenuComesAndGoesWithItsMotionUnlessMotionIsReduced)
{
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "Reduce Motion" : "motion");
        h.context->theme().setReduceMotion(still);
        state().setMenuOpen(false);
        ASSERT_TRUE(waitUntil([&] { return !menu().isVisible(); }));
        state().setMenuOpen(true);
        ASSERT_TRUE(menu().isVisible());
        EXPECT_EQ(pane->menuMotion()->isMoving(), !still);
        EXPECT_EQ(pane->menuMotion()->shown() < 1, !still);
        EXPECT_TRUE(waitUntil([&] { return pane->menuMotion()->shown() == 1; }));
        state().setMenuOpen(false);
        EXPECT_EQ(menu().isVisible(), !still) << "a leaving menu stays until it has faded";
        EXPECT_TRUE(waitUntil([&] { return !menu().isVisible(); }));
    }
}

TEST(CreatingScreenTest, ShowsItsSpinnerInTheMiddle)
{
    AppHarness h(false);
    CreatingScreen screen(h.context->theme());
    screen.resize(400, 300);
    screen.show();
    drainEvents();
    EXPECT_EQ(screen.accessibleName(), "Creating");
    EXPECT_TRUE(screen.spinner()->isVisible());
    EXPECT_EQ(screen.spinner()->geometry().center(), QPoint(199, 149));
}

} // namespace NewChatPaneTests
