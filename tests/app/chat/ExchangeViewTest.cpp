/*
 * Tests the view of messages between two agents that opens over a chat pane. Entries are appended
 * to the fixture's lines and stored in the chat book; setting the exchange peer on the pane's
 * control opens the view, which shows the rows for that peer. Clearing the peer closes it again.
 * The tests read rows, bubble rects and the accessible tree from the view, and send mouse and key
 * events to its widgets. Posted events have to be drained after a store or a change of peer before
 * the view is read.
 */
#include "app/chat/ChatPane.h"
#include "app/chat/EventRows.h"
#include "app/chat/TranscriptView.h"
#include "app/chat/private/ExchangeView.h"
#include "app/chat/private/FindBar.h"
#include "app/chat/private/HoverBar.h"
#include "app/render/TranscriptSelection.h"
#include "app/shell/ChatParts.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/FocusRing.h"
#include "core/common/ChatCalendar.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"
#include "app/shell/RowKinds.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QAccessible>
#include <QScrollBar>
#include <QTest>

namespace ExchangeViewTests {

using namespace pelmar;
using namespace std::chrono_literals;

// An agent-to-agent message in Ada's transcript: to Bob when `toPeer`,
// else from Bob.
Entry exchangeEntry(const QString& id, const QString& text, double ms, bool toPeer, const QString& peer = "bob")
{
    // Only "bob" has a name unlike its id; any other peer is named by its id, as "alice" is.
    const QString name = peer == "bob" ? QStringLiteral("Bob") : peer;
    JSON raw = JSON::object({{"id", id}, {"kind", "message"}, {"timestampMs", ms}, {"content", text}});
    // One key or the other is set, never both, and that alone tells which way the message went.
    raw = raw.setting(toPeer ? QStringLiteral("toAgent") : QStringLiteral("fromAgent"),
                      JSON::object({{"id", peer}, {"name", name}}));
    return Entry{id, QStringLiteral("message"), raw};
}

// Builds times in the machine's local zone, because stamps depend on the local calendar day. The
// day is one of January 2026, the 10th unless given.
double localMs(int hour, int minute, int second, int day = 10)
{
    return double(QDateTime(QDate(2026, 1, day), QTime(hour, minute, second)).toMSecsSinceEpoch());
}

TEST(ExchangeRules, BubbleWidthAndStamps)
{
    // The figures fit a width less 112, held between 0 and 640: 500 gives 388, 1000 would give 888
    // and is cut to 640, and 100 gives 0 rather than a negative width.
    EXPECT_EQ(ExchangeView::bubbleMax(500), 388);
    EXPECT_EQ(ExchangeView::bubbleMax(1000), 640);
    EXPECT_EQ(ExchangeView::bubbleMax(100), 0);
    EXPECT_EQ(ExchangeView::bubbleMax(0), 0);

    struct Case {
        double first;
        double second;
        int stamps;
    };
    // A second stamp comes once 15 minutes have passed: 14:59 apart shares one, 15:00 does not.
    // The last pair is a minute apart but crosses midnight, and a new day gets its own stamp.
    const Case cases[] = {
        {localMs(10, 0, 0), localMs(10, 14, 59), 1},
        {localMs(10, 0, 0), localMs(10, 15, 0), 2},
        {localMs(23, 59, 30), localMs(0, 0, 30, 11), 2},
    };
    for (const Case& c : cases) {
        const QList<ExchangeRow> rows = ExchangeRow::rows(
            {exchangeEntry("a", "one", c.first, true), exchangeEntry("b", "two", c.second, false)}, "ada", "Ada", "bob",
            ChatCalendar::current());
        // Stamps are rows of their own among the messages, so they are counted by asking each row
        // whether it has one.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const ExchangeRow& row) { return row.stamp(); }),
                  c.stamps);
    }
}

// Gives Ada's chat one plain line, four messages exchanged with Bob a minute apart, and one to
// Alice that must stay out of Bob's exchange. Menus opened on the pane are recorded, with `pick`
// naming the item to choose.
struct ExchangeFixture : test::ActionsFixture {
    std::unique_ptr<ChatPane> pane;
    void SetUp() override
    {
        // The base comes first: the lines, the chat book and the context used below belong to it.
        ActionsFixture::SetUp();
        const double start = localMs(9, 0, 0);
        lines.entries.append(lines.agent("m0", "A line in the chat"));
        lines.entries.append(exchangeEntry("x1", "Bob, the report?", start, true));
        lines.entries.append(exchangeEntry("x2", "Here it is.", start + 60'000, false));
        lines.entries.append(exchangeEntry("x3", "Page two.", start + 120'000, false));
        lines.entries.append(exchangeEntry("x4", "And the end.", start + 180'000, false));
        lines.entries.append(exchangeEntry("y1", "Not Bob's", start + 200'000, true, "alice"));
        lines.store(h.chats());
        // Built after the lines are stored, from parts taken out of the fixture's context.
        pane = std::make_unique<ChatPane>(chatPaneParts(context()), standardRows(), "ada", false);
        pane->resize(900, 700);
        pane->show();
        recordMenusOn(pane.get());
        test::drainEvents();
    }
    void TearDown() override
    {
        // The pane was built on the base fixture's context, so it has to go before the base is
        // torn down.
        pane.reset();
        ActionsFixture::TearDown();
    }
    // Asked anew at each use, since the view comes and goes with the peer; null while no exchange
    // is open.
    ExchangeView* view() { return pane->exchangeView(); }
    // True only if the key was accepted and the view is gone as well. False does not tell which of
    // the two failed, so callers that expect false also check that the view is still there.
    bool escape(QWidget* at)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(at, &key);
        return key.isAccepted() && !view();
    }
};

TEST_F(ExchangeFixture, OpensOverThePaneWithTheRowsOfThePeer)
{
    EXPECT_EQ(view(), nullptr);
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(context().flags().chatOverlayShown);
    EXPECT_EQ(view()->geometry(), pane->rect());
    EXPECT_EQ(view()->header()->names(), QStringList({"Ada", "Bob"}));
    EXPECT_EQ(view()->header()->accessibleName(), "Agent exchange between Ada and Bob");
    // One stamp (a minute apart), then Ada's message and a run of three.
    const QList<ExchangeRow>& rows = view()->rows();
    // One stamp and x1 to x4 make five; the message to Alice is not among them. The size is
    // asserted because the rows are indexed next.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].stamp());
    // The run is Bob's x2, x3 and x4: x2 is its first, x3 neither first nor last, and x4 its last.
    EXPECT_TRUE(rows[2].message()->first && !rows[2].message()->last);
    EXPECT_TRUE(!rows[3].message()->first && !rows[3].message()->last);
    EXPECT_TRUE(!rows[4].message()->first && rows[4].message()->last);
    // The first of a run sits under its name.
    const std::optional<QRect> first = view()->bubbleRect("x2");
    const std::optional<QRect> second = view()->bubbleRect("x3");
    ASSERT_TRUE(first && second);
    // QRect::bottom() is the last row inside the rect, so touching bubbles would already differ by
    // 1. The range leaves a pixel or so for rounding.
    EXPECT_GE(second->top() - first->bottom(), look().px(4) - 1);
    EXPECT_LE(second->top() - first->bottom(), look().px(6));

    // A new entry shows with no fetch.
    const int fetches = backend->count("openAgentTail") + backend->count("transcriptPage");
    lines.entries.append(exchangeEntry("x5", "One more.", localMs(9, 4, 0), false));
    lines.store(h.chats());
    test::drainEvents();
    // At 9:04 the new message is a minute after x4, so it adds its own row and no stamp: five
    // become six.
    EXPECT_EQ(view()->rows().size(), 6);
    EXPECT_EQ(backend->count("openAgentTail") + backend->count("transcriptPage"), fetches);

    QTest::mouseClick(view()->notice()->closeButton(), Qt::LeftButton);
    // Read with no draining in between: the click itself must clear the peer, the overlay flag and
    // the view.
    EXPECT_FALSE(pane->control().exchangePeer());
    EXPECT_FALSE(context().flags().chatOverlayShown);
    EXPECT_EQ(view(), nullptr);
}

// A screen reader hears the messages on screen by their senders and words,
// a task item's box as "Done" or "Not done", and no more than fits.
TEST_F(ExchangeFixture, TheMessagesOnScreenReadWithTheirSenders)
{
    // A Markdown task list, with one box ticked and one empty, to hear how each is read.
    lines.entries.append(exchangeEntry("x5", "Left:\n\n- [x] Report\n- [ ] Slides", localMs(9, 4, 0), false));
    lines.store(h.chats());
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    ASSERT_NE(view(), nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view()->area());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    QStringList heard;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_TRUE(item && item->isValid());
        // Child and index must agree in both directions, as assistive technology goes either way.
        EXPECT_EQ(list->indexOfChild(item), i);
        // Children of other roles are passed over, so `heard` holds the messages alone.
        if (item->role() != QAccessible::ListItem)
            continue;
        heard.append(item->text(QAccessible::Name));
        EXPECT_EQ(item->text(QAccessible::Description), "Agent message");
        // An accessible rect is in screen coordinates, so the viewport's rect is moved there
        // before the two are compared.
        EXPECT_TRUE(view()->area()->viewport()->rect().translated(view()->area()->viewport()->mapToGlobal(QPoint()))
                        .intersects(item->rect()));
    }
    EXPECT_EQ(heard, QStringList({"Ada: Bob, the report?", "Bob: Here it is.", "Bob: Page two.", "Bob: And the end.",
                                  "Bob: Left:\nDone, Report\nNot done, Slides"}));

    // Scrolled away, a message is no longer listed.
    for (int i = 0; i < 40; ++i)
        lines.entries.append(exchangeEntry(QString("z%1").arg(i), QString("Line %1").arg(i),
                                           localMs(11, 0, 0) + i * 1000, i % 2));
    lines.store(h.chats());
    test::drainEvents();
    // At the very bottom the last of the forty lines is on screen and the first message is far
    // above it.
    view()->area()->verticalScrollBar()->setValue(view()->area()->verticalScrollBar()->maximum());
    test::drainEvents();
    QStringList later;
    for (int i = 0; i < list->childCount(); ++i)
        later.append(list->child(i)->text(QAccessible::Name));
    EXPECT_FALSE(later.contains("Ada: Bob, the report?")) << later.join(u'|').toStdString();
    EXPECT_TRUE(later.contains("Ada: Line 39")) << later.join(u'|').toStdString();
}

TEST_F(ExchangeFixture, OpensAtTheBottomWithTheTopFade)
{
    // Forty messages are more than a pane 700 high can show, so there is something to scroll.
    for (int i = 0; i < 40; ++i)
        lines.entries.append(exchangeEntry(QString("z%1").arg(i), QString("Line %1 of a long exchange").arg(i),
                                           localMs(11, 0, 0) + i * 1000, i % 2));
    lines.store(h.chats());
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    QScrollBar* bar = view()->area()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // Opening lands on the newest message: rows are hidden above and none below, so only the top
    // fades. Scrolled to the top, the two swap.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view()->showsTopFade());
    EXPECT_FALSE(view()->showsBottomFade());
    bar->setValue(0);
    EXPECT_FALSE(view()->showsTopFade());
    EXPECT_TRUE(view()->showsBottomFade());
}

// Once open the view never scrolls by itself: the message at the top holds
// still while rows above it wrap again at a new width and while messages
// arrive below.
TEST_F(ExchangeFixture, TheMessageAtTheTopHoldsStillAsRowsAboveChangeAndMessagesArrive)
{
    const QString words = QStringLiteral("a long line that wraps onto more lines when the pane grows narrow ");
    // Each message repeats the sentence three times, so that a narrower pane makes it take more
    // lines.
    for (int i = 0; i < 30; ++i)
        lines.entries.append(exchangeEntry(QString("z%1").arg(i), QString("%1 %2").arg(i).arg(words.repeated(3)),
                                           localMs(11, 0, 0) + i * 1000, i % 2));
    lines.store(h.chats());
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    QScrollBar* bar = view()->area()->verticalScrollBar();
    // The middle of z20's bubble at the top of the list.
    const int listTop = view()->area()->viewport()->mapTo(view(), QPoint(0, 0)).y();
    std::optional<QRect> held = view()->bubbleRect("z20");
    // Brings z20 across the top edge in at most four steps. While its rect is unknown the list
    // goes up by a third of its range; once known, it scrolls by the distance from the bubble's
    // centre to the edge. With the centre at 300 and the edge at 40, it moves 260 further down.
    for (int step = 0; step < 4 && !(held && held->top() < listTop && held->bottom() > listTop); ++step) {
        const int by = held ? held->center().y() - listTop : -bar->maximum() / 3;
        bar->setValue(bar->value() + by);
        test::drainEvents();
        held = view()->bubbleRect("z20");
    }
    ASSERT_TRUE(held && held->top() < listTop && held->bottom() > listTop);
    // Kept to show later that the scroll value itself had to change for the message to stay in
    // place.
    const int scrolled = bar->value();

    pane->resize(560, 700);
    test::drainEvents();
    const std::optional<QRect> narrow = view()->bubbleRect("z20");
    ASSERT_TRUE(narrow);
    // Holding the message still means scrolling further, by as much as the rows above it grew. An
    // unchanged value would have let it slide down.
    EXPECT_GT(bar->value(), scrolled + 50) << "the rows above grew as they wrapped";
    EXPECT_NEAR(narrow->top(), held->top(), 1);
    EXPECT_GT(narrow->height(), held->height());

    lines.entries.append(exchangeEntry("late", "Arrived while reading.", localMs(12, 0, 0), false));
    lines.store(h.chats());
    test::drainEvents();
    ASSERT_EQ(view()->rows().constLast().id(), "late");
    const std::optional<QRect> after = view()->bubbleRect("z20");
    ASSERT_TRUE(after);
    // Measured against its place after the resize, so this covers the arrival alone.
    EXPECT_NEAR(after->top(), narrow->top(), 1);
}

TEST_F(ExchangeFixture, HoverShowsTheCopyButtonAndRightClickCopiesTheLine)
{
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    const std::optional<QRect> bubble = view()->bubbleRect("x3");
    ASSERT_TRUE(bubble);
    QWidget* viewport = view()->area()->viewport();
    // Bubble rects are in the view's coordinates and mouse events in the viewport's, hence the
    // mapping here and below.
    QTest::mouseMove(viewport, viewport->mapFrom(view(), bubble->center()));
    ASSERT_TRUE(pane->control().exchangeHovered());
    EXPECT_EQ(pane->control().exchangeHovered()->id, "x3");
    BarButton* actions = view()->actionsButton();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->accessibleName(), "Message actions for Bob message");
    // QRect's right side is the last pixel inside, so 1 steps just past the bubble, and then comes
    // the gap of 6.
    EXPECT_EQ(actions->x(), viewport->mapFrom(view(), bubble->topRight()).x() + 1 + look().px(6));
    std::optional<QString> held;
    // Runs while the menu is up, the one moment when the message's hold on it can be read.
    whileOpen = [&] { held = pane->control().menuFor(); };
    pick = "Copy";
    QTest::mouseClick(actions, Qt::LeftButton);
    EXPECT_EQ(menus.last(), QStringList({"Copy"}));
    EXPECT_EQ(held, "x3");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Page two.");
    // The pane's right click offers only the hovered line's copy.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so the text found there can come only from this
    // click.
    QTest::mouseClick(viewport, Qt::RightButton, {}, viewport->mapFrom(view(), bubble->center()));
    EXPECT_EQ(menus.last(), QStringList({"Copy"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Page two.");
}

TEST_F(ExchangeFixture, DraggingChoosesTextAndAMentionOpensItsAgent)
{
    // A message from Ada that names alice, whose mention is looked for further down.
    lines.entries.append(exchangeEntry("x5", "Ask alice about it", localMs(9, 4, 0), true));
    lines.store(h.chats());
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    const std::optional<QRect> from = view()->bubbleRect("x2");
    const std::optional<QRect> to = view()->bubbleRect("x3");
    ASSERT_TRUE(from && to);
    QWidget* viewport = view()->area()->viewport();
    // The drag starts just inside the left of x2 and ends just inside the right of x3, so it takes
    // in both texts and stops short of x4.
    const QPoint start = viewport->mapFrom(view(), QPoint(from->left() + 2, from->center().y()));
    const QPoint end = viewport->mapFrom(view(), QPoint(to->right() - 2, to->center().y()));
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Made by hand so that the move reports the left button as held, which makes it a drag and not
    // a hover.
    QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    viewport->repaint();
    ASSERT_TRUE(TranscriptSelection::currentIsActive());
    const std::optional<QString> chosen = TranscriptSelection::current()->copyText();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->contains("Here it is.")) << chosen->toStdString();
    EXPECT_TRUE(chosen->contains("Page two")) << chosen->toStdString();
    // "And the end." is x4, below where the drag was let go.
    EXPECT_FALSE(chosen->contains("the end")) << chosen->toStdString();

    // A plain click ends the selection; one on the pill opens the agent.
    const std::optional<QRect> ask = view()->bubbleRect("x5");
    ASSERT_TRUE(ask);
    std::optional<QPoint> pill;
    // The mention's place in the bubble isn't known here, so the pointer is walked along the
    // middle in steps of 2 until the cursor turns into a hand.
    for (int x = ask->left(); x < ask->right() && !pill; x += 2) {
        const QPoint at = viewport->mapFrom(view(), QPoint(x, ask->center().y()));
        QTest::mouseMove(viewport, at);
        if (viewport->cursor().shape() == Qt::PointingHandCursor)
            pill = at;
    }
    ASSERT_TRUE(pill) << "the mention takes the pointing hand";
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *pill);
    EXPECT_FALSE(TranscriptSelection::currentIsActive());
    // Selecting the agent in the window is what opening it comes to.
    EXPECT_EQ(context().window().selected(), "alice");
}

TEST_F(ExchangeFixture, EscapeStaysWithAViewerOrTheFindField)
{
    // Find is opened before the exchange, so its field exists under the view and can take the
    // focus.
    pane->control().openFind();
    test::drainEvents();
    pane->control().setExchangePeer(Party{"bob", "Bob"});
    test::drainEvents();
    pane->findBar()->field()->setFocus();
    EXPECT_FALSE(escape(pane->findBar()->field()));
    EXPECT_NE(view(), nullptr);
    pane->control().setFindOpen(false);
    // The find bar is closed first, so that the viewer alone can be what keeps the exchange open.
    context().viewers().setShown(Viewers::Shown{});
    view()->setFocus();
    EXPECT_FALSE(escape(view()));
    EXPECT_NE(view(), nullptr);
    context().viewers().setShown(std::nullopt);
    // With neither in the way the same key closes the view, which shows that those two were what
    // held it open.
    EXPECT_TRUE(escape(view()));
}

// Opened from its row, the view takes the keyboard onto its messages (the
// composer loses it), Tab goes round the view's own controls, and Escape
// gives the keyboard back to the row when the keys had taken it there, to
// the composer when a click had.
TEST_F(ExchangeFixture, TakesTheKeyboardAndGivesItBackAsItCloses)
{
    // One ring serves the application: another is made only when there is none, and it lasts as
    // long as this test.
    std::unique_ptr<FocusRing> ring = FocusRing::instance() ? nullptr : std::make_unique<FocusRing>(context().theme());
    auto* composer = new QLineEdit;
    pane->setComposer(composer);
    QApplication::setActiveWindow(pane.get());
    // A widget has keyboard focus only in the active window, so the checks below would mean
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    // Both passes use the same pane, so the second also shows that the view opens again after
    // being closed.
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "row reached by keys" : "row clicked");
        // The focus reason is what tells the keys from a click here; a plain setFocus() would give
        // no such reason.
        if (byKeys)
            pane->transcript()->setFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(pane->transcript()->viewport(), Qt::LeftButton);
        ASSERT_TRUE(pane->transcript()->hasFocus());

        // Opens the exchange the way a row does, not by setting the peer directly as the other
        // tests do.
        EventRows::openExchangePeer(Party{"bob", "Bob"}, pane->control());
        test::drainEvents();
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), view()->area());
        // Four presses, each sent to whichever widget has the focus by then; none may land on the
        // pane behind the view.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(view()->isAncestorOf(QApplication::focusWidget())) << "Tab left the exchange";
        }

        EXPECT_TRUE(escape(QApplication::focusWidget()));
        test::drainEvents();
        // The cast gives both branches one type, since the transcript and the composer are
        // different widget classes.
        EXPECT_EQ(QApplication::focusWidget(), byKeys ? static_cast<QWidget*>(pane->transcript()) : composer);
    }
}

TEST_F(ExchangeFixture, PeerMenuSortsByNameIgnoringCase)
{
    // Chosen by the text the menu shows; it has to be set before the menu opens.
    pick = "alice";
    ExchangeMenu::show({{"bob", "Bob"}, {"alice", "alice"}, {"zed", "Zed"}}, h.roster(), pane->control(),
                       false, pane.get());
    // Sorting by character code would put the capitals first and give Bob, Zed, alice.
    EXPECT_EQ(menus.last(), QStringList({"alice", "Bob", "Zed"}));
    ASSERT_TRUE(pane->control().exchangePeer());
    EXPECT_EQ(pane->control().exchangePeer()->id, "alice");
    test::drainEvents();
    ASSERT_NE(view(), nullptr);
    // The one message to Alice and the stamp above it; Bob's four are left out.
    EXPECT_EQ(view()->rows().size(), 2);
}

} // namespace ExchangeViewTests
