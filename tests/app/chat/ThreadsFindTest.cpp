/*
 * Checks the thread chin, the thread header and the find bar, first through static rules that need
 * no window and then through live widgets driven by synthetic mouse and key events. Both fixtures
 * build on the shared ActionsFixture, whose store, context and control the tests use. A test
 * writes lines into the store, acts on a widget or a row layout, and reads the outcome back from
 * the store, the pane state or the announcer, so the whole path from click to state is covered.
 * FindFixture adds a complete ChatPane over three messages, and its tests drain pending events
 * between a change to the store or the focus and the checks that depend on it.
 */
#include "app/chat/BubbleRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/EventRows.h"
#include "app/chat/private/FindBar.h"
#include "app/chat/private/Threads.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/Composer.h"
#include "app/composer/MessageField.h"
#include "app/shell/ChatParts.h"
#include "app/state/PaneState.h"
#include "app/ui/Announcer.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"
#include "app/shell/RowKinds.h"

#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QTest>

namespace ThreadsFindTests {

using namespace pelmar;
using namespace std::chrono_literals;
using MessageActions::ThreadChin;

TEST(ThreadChinWords, CountHoverAndSize)
{
    // Only a count of exactly one takes the singular: zero reads as a plural, like two and twelve.
    const std::pair<qint64, const char*> counts[] = {{1, "1 reply"}, {0, "0 replies"}, {12, "12 replies"},
                                                     {2, "2 replies"}};
    for (const auto& [count, words] : counts)
        EXPECT_EQ(ThreadChin::countText(count), words);
    EXPECT_EQ(ThreadChin::hoverText(), "View thread");
    EXPECT_EQ(ThreadChin::accessibleText(3), "View thread, 3 replies");

    const Look look = Look::make(false);
    // Detached: 4 pt above a capsule of 4 + 18 + 4; attached: 7 + 18 + 7.
    EXPECT_EQ(ThreadChin::naturalSize(look, 3, false).height(), 4 + 26);
    EXPECT_EQ(ThreadChin::naturalSize(look, 3, true).height(), 32);
    // As wide as the wider wording, whichever shows.
    EXPECT_EQ(ThreadChin::naturalSize(look, 1, false).width(), ThreadChin::naturalSize(look, 2, false).width());
    // The chin is measured for both wordings. With 1 or 2 replies the hover words are the wider,
    // so those widths tie above; a count of ten digits is longer than "View thread" and widens the
    // chin.
    EXPECT_GT(ThreadChin::naturalSize(look, 1234567890, false).width(),
              ThreadChin::naturalSize(look, 1, false).width());
}

TEST(ThreadChinWords, ShapesAttachedAndDetached)
{
    const Look look = Look::make(false);
    const QRectF box(0, 0, 200, 32);
    const QPainterPath attached = ThreadChin::shape(look, box, true);
    // Square on top, round at the bottom.
    EXPECT_TRUE(attached.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(attached.contains(QPointF(199.5, 0.5)));
    // One point in from the left and bottom edges is still inside the box, but any corner radius
    // above about 3.4 cuts it off: the distance to the arc's centre, (r - 1) times 1.41, is then
    // more than r.
    EXPECT_FALSE(attached.contains(QPointF(1, 31)));
    const QPainterPath capsule = ThreadChin::shape(look, box, false);
    EXPECT_FALSE(capsule.contains(QPointF(0.5, 0.5)));
    // The middle is probed too, because an empty path would pass the corner check above.
    EXPECT_TRUE(capsule.contains(QPointF(100, 16)));
}

struct ThreadsFixture : test::ActionsFixture {
    // Parent of the widgets that tests put on the stack. Those go at the end of the test body,
    // before this member does, so the window no longer has them as children when it deletes its
    // own.
    QWidget window;
    void SetUp() override
    {
        // gtest calls just this override, so the base SetUp has to be called by hand, and first,
        // or whatever it prepares would be missing below.
        ActionsFixture::SetUp();
        window.resize(900, 700);
        window.show();
        recordMenusOn(&window);
    }
};

TEST_F(ThreadsFixture, ChinHoverSwapsWordsInPlaceAndOpens)
{
    int opened = 0;
    ThreadChin chin(context().theme(), "root", 3, false, &window);
    QObject::connect(&chin, &QAbstractButton::clicked, [&] { ++opened; });
    // The chin sits in no layout, so it gets its size here. The click positions below are worked
    // out from that size.
    chin.resize(chin.sizeHint());
    chin.show();
    const QSize before = chin.size();
    // Delivered straight to the chin, so the hover doesn't depend on where the real pointer is.
    // The three points are the local, window and global positions.
    QEnterEvent enter(QPointF(5, 10), QPointF(5, 10), QPointF(5, 10));
    QApplication::sendEvent(&chin, &enter);
    EXPECT_TRUE(chin.hovered());
    // The swap of words must leave the size hint alone, or a layout holding the chin would resize
    // it under the pointer.
    EXPECT_EQ(chin.sizeHint(), before);
    // The 4 pt above a detached chin is no part of it.
    QTest::mouseClick(&chin, Qt::LeftButton, {}, QPoint(chin.width() / 2, 1));
    EXPECT_EQ(opened, 0);
    // At scale 1 the chin is 4 + 26 = 30 high, so half of it plus 2 is 17, the middle of a capsule
    // that runs from 4 to 30. The click before this one, at 1, fell in the gap.
    QTest::mouseClick(&chin, Qt::LeftButton, {}, QPoint(chin.width() / 2, chin.height() / 2 + 2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(chin.accessibleName(), "View thread, 3 replies");
}

TEST_F(ThreadsFixture, HeaderBackClosesOnlyThatThreadAndDetailsTogglesThePane)
{
    lines.entries.append(lines.agent("r1", "Root"));
    lines.store(h.chats());
    // With a root id and an agent, openThread opens a thread; with the agent alone it reads back
    // that agent's open root, empty when there is none.
    h.chats().openThread("r1", "ada");
    // A second agent's thread, there to show that going back closes one thread and leaves the
    // other. No message x9 was stored; the book keeps the open id all the same.
    h.chats().openThread("x9", "bob");
    // The title is 18 characters 20 times over, 360 in all, which can't fit in 600 px, so the
    // details crumb has to shorten it. Going back is a callback with the agent's id fixed in it.
    ThreadHeader header(threadHeaderParts(context()), *h.roster().agent("ada"),
                        QString("A very long title ").repeated(20), [this] { h.chats().closeThread("ada"); }, &window);
    header.resize(600, header.sizeHint().height());
    header.show();
    EXPECT_EQ(header.height(), look().px(44));
    EXPECT_EQ(header.backCrumb()->toolTip(), "Back to Ada");
    EXPECT_EQ(header.backCrumb()->words(), "Ada");
    EXPECT_EQ(header.detailsCrumb()->toolTip(), "View conversation details");
    EXPECT_TRUE(header.detailsCrumb()->shownWords().endsWith(u'…'));
    // The shortened title must keep the margin at the right as well: at scale 1 the crumb ends by
    // 588 of 600.
    EXPECT_LE(header.detailsCrumb()->geometry().right(), 600 - look().px(12));
    EXPECT_EQ(header.accessibleName(), "Thread breadcrumb");

    PaneState& pane = context().pane();
    // Set while the pane is shut, so the click can show that opening from the header keeps the
    // section already chosen.
    pane.setSection(PaneState::Section::routines);
    QTest::mouseClick(header.detailsCrumb(), Qt::LeftButton);
    EXPECT_TRUE(pane.isOpen());
    EXPECT_EQ(pane.section(), PaneState::Section::routines);
    QTest::mouseClick(header.detailsCrumb(), Qt::LeftButton);
    EXPECT_FALSE(pane.isOpen());
    // Still open after both clicks on the details, so it is the back click below that closes the
    // thread.
    EXPECT_EQ(h.chats().openThread("ada"), "r1");

    QTest::mouseClick(header.backCrumb(), Qt::LeftButton);
    EXPECT_FALSE(h.chats().openThread("ada"));
    EXPECT_EQ(h.chats().openThread("bob"), "x9");
}

// The chin under a root message is the same chin: "View thread" under the
// pointer, and a click opens the thread.
TEST_F(ThreadsFixture, ARootMessagesChinSwapsItsWordsAndOpensTheThread)
{
    lines.entries.append(lines.agent("r1", "Root"));
    lines.store(h.chats());
    Bubble root;
    root.id = "r1";
    root.text = "A root message";
    root.author = Party{"ada", "Ada"};
    const ChatRow row(root);
    const std::optional<QString> noRoot;
    const QSet<QString> ids;
    RowHost host{rowServices(context()), *control};
    // The reply count of 3 is what gives this bubble its chin. The empty root means that the row
    // is laid out in the chat itself and not inside a thread.
    RowInput input{row, lines.agentId, false, {}, false, 3, noRoot, ids, 600, look(), std::nullopt, {}};
    input.host = &host;
    const std::unique_ptr<RowLayout> laid = standardRows().kind(row).layout(input);
    // The kind hands back a base RowLayout, which laid keeps owning. The cast gives null if
    // bubbles are ever drawn by another layout type.
    auto* bubble = dynamic_cast<BubbleLayout*>(laid.get());
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->chinAttached());
    // The content's frame starts at the window's origin, so a point in the row and the same point
    // in the window have equal coordinates.
    const RowPointer at{host, &window, QRectF(QPointF(0, 0), QSizeF(bubble->contentWidth(), bubble->height()))};
    const QPointF onChin = bubble->chinRect().center();
    EXPECT_TRUE(bubble->hover(onChin, at));
    EXPECT_TRUE(bubble->chinHovered());
    // hover() has to be the first operand, because chinHovered() reads the state that the move
    // leaves behind. The check fails when the move reports a change and the chin is still lit.
    EXPECT_FALSE(bubble->hover(bubble->bubbleRect().center(), at) && bubble->chinHovered());
    EXPECT_EQ(bubble->click(onChin, at), RowClick::handled);
    EXPECT_EQ(h.chats().openThread("ada"), "r1");
}

TEST_F(ThreadsFixture, AThreadRowIsADetachedChinThatOpensItsThread)
{
    // The row has its own id, t-r1, beside the id of the thread's root, r1. The click at the end
    // must open r1.
    const ChatRow row(ChatRow::Thread{"t-r1", "r1", 12, ChatRow::Side::agent()});
    const std::optional<QString> noRoot;
    const QSet<QString> ids;
    // The count of 12 comes with the row itself, so the input's own thread count stays empty.
    const RowInput input{row, lines.agentId, false, {}, false, std::nullopt, noRoot, ids, 600, look(), std::nullopt, {}};
    // The kind the transcript draws thread rows with.
    const RowKind& kind = standardRows().kind(row);
    const std::unique_ptr<RowLayout> laid = kind.layout(input);
    ASSERT_NE(laid, nullptr);
    // No widget stands behind the row: its layout does the drawing and the hit testing, so the
    // pointer calls below go to the layout directly.
    EXPECT_FALSE(kind.hasWidget());
    const QSizeF size = ThreadChin::naturalSize(look(), 12, false);
    EXPECT_EQ(laid->height(), size.height());
    EXPECT_EQ(laid->contentWidth(), size.width());
    EXPECT_EQ(laid->accessibleText(), "View thread, 12 replies");

    RowHost host{rowServices(context()), *control};
    const RowPointer at{host, &window, QRectF(QPointF(0, 0), size)};
    const QPointF middle(size.width() / 2, size.height() / 2 + 2);
    // The 4 pt above the capsule is no part of it.
    EXPECT_FALSE(laid->hover(QPointF(size.width() / 2, 1), at));
    EXPECT_FALSE(laid->takesPress(QPointF(size.width() / 2, 1)));
    EXPECT_TRUE(laid->hover(middle, at)) << "the words swap under the pointer";
    // hover() tells whether anything changed, not whether the point is on the chin. The same point
    // again therefore gives false, and leaving, with no point at all, gives true.
    EXPECT_FALSE(laid->hover(middle, at));
    EXPECT_TRUE(laid->hover(std::nullopt, at));
    // The pointer has already left, yet the hand cursor and the click still work: both follow from
    // the point passed in and not from the hover state.
    EXPECT_EQ(laid->cursor(middle), Qt::PointingHandCursor);
    EXPECT_EQ(laid->click(middle, at), RowClick::handled);
    EXPECT_EQ(h.chats().openThread("ada"), "r1");
}

// The index counts from 0 and the words from 1, so index 2 of 3 reads "3/3" and index 1 of 5 reads
// "2/5". A blank query gives no text at all, even when a match is passed in, while a real query
// without matches gives "0/0".
TEST(FindCounter, Words)
{
    EXPECT_FALSE(FindBar::counterText("   ", 0, 3));
    EXPECT_FALSE(FindBar::counterText("", std::nullopt, 0));
    EXPECT_EQ(FindBar::counterText("a", 2, 3), "3/3");
    EXPECT_EQ(FindBar::counterText("a", std::nullopt, 0), "0/0");
    EXPECT_EQ(FindBar::counterText(" a ", 1, 5), "2/5");
}

struct FindFixture : test::ActionsFixture {
    std::unique_ptr<ChatPane> pane;
    void SetUp() override
    {
        ActionsFixture::SetUp();
        // These lines hold "apple" three times: once in m0 and twice in m1, since matching ignores
        // case and finds the one inside "Pineapple". The counts of 3 in the tests rest on this.
        lines.entries.append(lines.agent("m0", "An apple a day"));
        lines.entries.append(lines.agent("m1", "Pineapple and apple"));
        // "zebra" stands only in the diagram's source, so a match on it shows that find searches
        // there.
        lines.entries.append(lines.agent("m2", "```mermaid\ngraph TD; zebra-->x\n```"));
        lines.store(h.chats());
        pane = std::make_unique<ChatPane>(chatPaneParts(context()), standardRows(), "ada", false);
        pane->resize(900, 700);
        pane->show();
        recordMenusOn(pane.get());
        test::drainEvents();
    }
    // Dereferenced unchecked, so the tests open find and drain events before they call bar().
    // Closing find hides the bar and doesn't destroy it.
    FindBar& bar() { return *pane->findBar(); }
    ChatControl& ctl() { return pane->control(); }
    void type(const QString& text)
    {
        // With everything selected, the first key replaces the old query. The keys arrive one at a
        // time, so the field passes through each prefix of the text.
        bar().field()->selectAll();
        QTest::keyClicks(bar().field(), text);
    }
};

TEST_F(FindFixture, CounterArrowsAndStepping)
{
    ctl().openFind();
    test::drainEvents();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_TRUE(bar().field()->hasFocus());
    EXPECT_EQ(bar().field()->placeholderText(), "Find in chat");
    EXPECT_EQ(bar().field()->sizeHint(), QSize(look().px(136), look().px(18)));
    EXPECT_EQ(bar().height(), look().px(34));

    type("   ");
    // Blanks alone are no query: the counter hides, where a query that finds nothing shows "0/0".
    EXPECT_TRUE(bar().counter()->isHidden());
    EXPECT_FALSE(bar().previousButton()->isEnabled());
    EXPECT_FALSE(bar().nextButton()->isEnabled());

    type("apple");
    EXPECT_EQ(ctl().findQuery(), "apple");
    // Typing lights the newest match, so the count starts at the last of three. Return goes on and
    // wraps to 1/3, Shift+Return goes back and wraps to 3/3, and the next button moves the same
    // way as Return.
    EXPECT_EQ(bar().counter()->text(), "3/3");
    EXPECT_EQ(bar().counter()->accessibleName(), "Match 3 of 3");
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(bar().counter()->text(), "1/3");
    ASSERT_TRUE(ctl().reveal());
    EXPECT_EQ(ctl().reveal()->id, "m0");
    QTest::keyClick(bar().field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar().counter()->text(), "3/3");
    QTest::mouseClick(bar().nextButton(), Qt::LeftButton);
    EXPECT_EQ(bar().counter()->text(), "1/3");

    // Only inside a diagram: counted, and stepping still scrolls there.
    type("zebra");
    EXPECT_EQ(bar().counter()->text(), "1/1");
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(ctl().reveal()->id, "m2");

    type("nothing here");
    EXPECT_EQ(bar().counter()->text(), "0/0");
    EXPECT_EQ(bar().counter()->accessibleName(), "No matches");
    EXPECT_EQ(bar().counter()->palette().color(QPalette::WindowText), look().danger());
    EXPECT_FALSE(bar().nextButton()->isEnabled());
    EXPECT_TRUE(bar().closeButton()->isEnabled());
    // A step with no match must not ask for a jump, so the last one, to m2, is kept here and
    // compared after the key.
    const std::optional<ChatControl::Jump> reveal = ctl().reveal();
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(ctl().reveal(), reveal);

    QTest::keyClick(bar().field(), Qt::Key_Escape);
    EXPECT_FALSE(ctl().findOpen());
    EXPECT_EQ(ctl().findQuery(), "");
    EXPECT_FALSE(ctl().findChoice());
    test::drainEvents();
    EXPECT_FALSE(bar().isVisible());
}

// The place among the matches is told as it moves, once each, and a step
// tells the message it lights with it (typing tells the count alone);
// previous, next and close follow the field by Tab and Return presses them.
TEST_F(FindFixture, ThePlaceIsToldAsItMovesAndTheButtonsAreTabStops)
{
    ctl().openFind();
    test::drainEvents();
    type("apple");
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(pane.get()), "Match 3 of 3");
    QTest::keyClick(bar().field(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar().previousButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar().nextButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(bar().counter()->text(), "1/3");
    EXPECT_EQ(Announcer::lastSaid(pane.get()).toStdString(), "Match 1 of 3, Ana: An apple a day");
    // Sent to whatever has the focus. The Return before it must have left the focus on the next
    // button, or this Space wouldn't move the place from 1 to 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(pane.get()).toStdString(), "Match 2 of 3, Ana: Pineapple and apple");
    EXPECT_EQ(bar().counter()->accessibleName(), "Match 2 of 3") << "the counter names its place only";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar().closeButton());

    // Typing lights the newest match and tells its place only; the next
    // step, by Shift+Return, tells the message too.
    type("app");
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(pane.get()), "Match 3 of 3");
    QTest::keyClick(bar().field(), Qt::Key_Return, Qt::ShiftModifier);
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(pane.get()).toStdString(), "Match 2 of 3, Ana: Pineapple and apple");

    type("nothing here");
    test::drainEvents();
    EXPECT_EQ(Announcer::lastSaid(pane.get()), "No matches");
    QTest::keyClick(bar().closeButton(), Qt::Key_Return);
    EXPECT_FALSE(ctl().findOpen());
}

// A match in a card (an e-mail an agent drafted) is told by what find
// searched there, its subject and body, when its row has no words of its
// own to read.
TEST_F(FindFixture, AStepToADraftedEmailTellsItsSubjectAndBody)
{
    // "budget" stands once in the subject and once in the body, which makes the two matches
    // counted below.
    JSON raw = JSON::object(
        {{"id", "e1"},
         {"kind", "send-message"},
         {"timestampMs", lines.baseMs + 10 * 60'000},
         {"author", JSON::object({{"id", lines.agentId}, {"name", "Ana"}})},
         {"message", JSON::object({{"type", "email-draft"},
                                   {"draft", JSON::object({{"to", JSON::array({"sam@example.com"})},
                                                           {"subject", "Quarterly budget"},
                                                           {"body", "The budget is attached."}})}})}});
    lines.entries.append(Entry{QStringLiteral("e1"), QStringLiteral("send-message"), raw});
    lines.store(h.chats());
    test::drainEvents();
    ctl().openFind();
    test::drainEvents();
    type("budget");
    test::drainEvents();
    ASSERT_EQ(bar().counter()->text(), "2/2");
    // Typing has already lit 2/2. The first Return wraps to 1/2 and the second reaches 2/2 again,
    // so the words told come from a step and not from typing.
    QTest::keyClick(bar().field(), Qt::Key_Return);
    QTest::keyClick(bar().field(), Qt::Key_Return);
    test::drainEvents();
    const QString said = Announcer::lastSaid(pane.get());
    EXPECT_EQ(said.toStdString(), "Match 2 of 2, Quarterly budget, The budget is attached.");
}

// Escape with a match the person stepped to lands the keyboard on its
// message in the transcript; a match only lit by typing leaves the rows
// alone, and the person goes on writing; with none, nothing is landed on.
TEST_F(FindFixture, ClosingWithAMatchSteppedToLandsTheKeyboardOnItsMessage)
{
    ctl().openFind();
    test::drainEvents();
    type("pineapple");
    test::drainEvents();
    ASSERT_EQ(bar().counter()->text(), "1/1");
    QTest::keyClick(bar().field(), Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(ctl().findOpen());
    // The window's rule then gives it to the composer (the focus journey
    // shows that); here it is enough that no row took it.
    EXPECT_NE(QApplication::focusWidget(), pane->transcript()) << "a match lit by typing alone took the keyboard";

    ctl().openFind();
    test::drainEvents();
    type("pineapple");
    // With a single match the place goes from 1/1 to 1/1, but the match now counts as stepped to,
    // and that decides where closing puts the keyboard.
    QTest::keyClick(bar().field(), Qt::Key_Return);
    test::drainEvents();
    QTest::keyClick(bar().field(), Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(ctl().findOpen());
    TranscriptView* view = pane->transcript();
    ASSERT_TRUE(view);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->focusRow(), "m1");

    // The ring is put on m0, away from the m1 of the last step, so that a match left over from the
    // earlier search would show as a move.
    view->setFocusRow("m0");
    ctl().openFind();
    test::drainEvents();
    type("nothing here");
    QTest::keyClick(bar().field(), Qt::Key_Escape);
    test::drainEvents();
    EXPECT_EQ(view->focusRow(), "m0") << "a find with no match moved the ring";
}

TEST_F(FindFixture, ReopeningSelectsTheQueryAndNewLinesCount)
{
    ctl().openFind();
    test::drainEvents();
    type("apple");
    // Cleared so that only the second openFind can be what selects the query. With it selected,
    // the next typing replaces it.
    bar().field()->deselect();
    ctl().openFind();
    test::drainEvents();
    EXPECT_EQ(bar().field()->selectedText(), "apple");
    // A new entry counts at once.
    lines.entries.append(lines.agent("m3", "apple pie"));
    lines.store(h.chats());
    test::drainEvents();
    // No step was taken in this search, so the place moves along with the newest match, from 3/3
    // to 4/4.
    EXPECT_EQ(bar().counter()->text(), "4/4");
    // A message still queued to send is found too.
    auto held = backend->hold("sendPrompt");
    type("kiwi");
    EXPECT_EQ(bar().counter()->text(), "0/0");
    // The backend holds its answer to sendPrompt, so the message stays in the queue while it is
    // counted.
    ASSERT_TRUE(h.chats().sendMessage("A kiwi in the queue", "ada"));
    test::drainEvents();
    EXPECT_EQ(bar().counter()->text(), "1/1");
    // Answered so that the call isn't left hanging when the fixture is torn down.
    held->answer();
}

// The thread's field is named for the thread (its placeholder is the
// chat's). Escape leaves the thread once nothing nearer is open to close,
// from the field or from the thread's rows, and the keyboard is then in
// the chat's composer.
TEST_F(FindFixture, EscapeLeavesTheThreadForTheChatsComposer)
{
    auto* composer = qobject_cast<Composer*>(pane->composer());
    ASSERT_TRUE(composer);
    MessageField* field = composer->field();
    const QString chatName = field->accessibleName();
    ASSERT_EQ(chatName, "Message Ada");

    h.chats().openThread("m1", "ada");
    ctl().requestFocus();
    test::drainEvents();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->accessibleName(), "Reply in thread");
    EXPECT_EQ(field->placeholder(), chatName);

    // The side pane is nearer: it closes first.
    // (Shown as the window's pane view would show it.)
    context().pane().open(PaneState::Section::routines, h.context->layout());
    context().pane().setVisible(true);
    test::drainEvents();
    QTest::keyClick(field, Qt::Key_Escape);
    test::drainEvents();
    // One Escape does one thing: it is spent on the side pane, and the thread is still open until
    // the next.
    EXPECT_FALSE(context().pane().isOpen());
    // No pane view is here to do this, so what the test showed by hand it also hides by hand.
    context().pane().setVisible(false);
    EXPECT_EQ(h.chats().openThread("ada"), "m1");
    QTest::keyClick(field, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(h.chats().openThread("ada"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->accessibleName(), chatName);
    EXPECT_EQ(Announcer::lastSaid(pane.get()), "Back to Ada");

    h.chats().openThread("m1", "ada");
    test::drainEvents();
    pane->transcript()->setFocus();
    test::drainEvents();
    QTest::keyClick(pane->transcript(), Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(h.chats().openThread("ada"));
    EXPECT_TRUE(field->hasFocus());
}

} // namespace ThreadsFindTests
