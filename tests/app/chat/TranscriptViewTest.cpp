#include "app/chat/BubbleRow.h"
#include "app/chat/private/ActivitySlot.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/private/TimePeek.h"
#include "app/chat/TranscriptView.h"
#include "app/render/TranscriptSelection.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/ui/Announcer.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/FacesCatalogue.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "app/render/TranscriptRules.h"
#include "core/backend/BackendEvent.h"
#include "app/shell/RowKinds.h"
#include "support/PaintRegions.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace TranscriptViewTests {

using namespace pelmar;
using namespace std::chrono_literals;

struct TranscriptFixture : ::testing::Test {
    test::AppHarness app;
    test::ChatLines lines;
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<TranscriptView> view;

    void open(int agentMessages, QSize size = QSize(700, 600),
              const TranscriptRows& kinds = standardRows())
    {
        app.chats().setLayoutWorkerThreshold(1'000'000);
        lines.addAgent(agentMessages);
        lines.store(app.chats());
        control = std::make_unique<ChatControl>(app.time, &app.context->flags());
        view = std::make_unique<TranscriptView>(transcriptParts(*app.context), kinds, *control, lines.agentId);
        view->resize(size);
        view->show();
        test::drainEvents();
        view->settle();
    }
    void add(const Entry& entry)
    {
        lines.entries.append(entry);
        lines.store(app.chats());
        test::drainEvents();
    }
    // An entry arriving from the service as the stream sends it: new, or a
    // patch of one already there.
    void upsert(const Entry& entry)
    {
        app.service().apply(BackendEvent::Transcript{TranscriptChange::Upsert{lines.agentId, entry}});
        app.chats().rebuildRows(lines.agentId);
        test::drainEvents();
    }
    // The agent's reply "live" as the stream sends it while it is written.
    Entry streaming(const QString& text)
    {
        Entry entry = lines.agent("live", text);
        entry.raw = entry.raw.setting("isStreaming", true);
        return entry;
    }
    // A chat of fifty messages whose last, the agent's reply, is still
    // being written, open at its end.
    void openOnAReplyBeingWritten(const QString& text)
    {
        lines.addAgent(50);
        lines.entries.append(streaming(text));
        open(0);
        advance(1000ms);
        test::drainEvents();
    }
    // Glass stacked over the view where the window's header and composer
    // stand: it draws nothing of its own, so the rows show through.
    void coverWithGlass(std::initializer_list<QRect> places)
    {
        for (const QRect& where : places) {
            auto* glass = new QWidget(view.get());
            glass->setGeometry(where);
            glass->show();
            glass->raise();
        }
    }
    void advance(std::chrono::milliseconds step)
    {
        app.advance(step);
        view->settle();
    }
    double bottom() const { return view->contentHeight() - view->viewport()->height(); }
    double px(double points) const { return app.context->theme().look().pt(points); }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    // Presses at one point, drags through the others and lets go there.
    void drag(const QList<QPointF>& points)
    {
        mouse(QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPointF& at : points.mid(1))
            mouse(QEvent::MouseMove, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
    }
    bool copy() { return app.context->keyHooks().copyTranscriptSelection(nullptr); }
};

TEST_F(TranscriptFixture, OpensAtTheNewestRowWithNoButtonAndNoEntrance)
{
    open(200);
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    EXPECT_FALSE(view->toEndButton()->isVisible());
    const std::optional<QRectF> last = view->rowRect("m199");
    ASSERT_TRUE(last);
    EXPECT_LE(last->bottom(), view->viewport()->height());
    EXPECT_GT(last->top(), 0);
    for (const QString id : {"m0", "m150", "m199"})
        EXPECT_FALSE(view->isEntering(id)) << id.toStdString();
}

// The keyboard's row: it starts on the newest row on screen, the arrows
// step it a row at a time, Home and End take it to the chat's first and
// latest row, each brought into view between the header and the composer,
// and Home brings the first row back into view when the ring is already on
// it but the chat was scrolled away.
TEST_F(TranscriptFixture, TheKeyboardsRowStepsGoesToTheEndsAndComesIntoView)
{
    open(200);
    view->setFocus();
    test::drainEvents();
    const QList<ChatRow>& rows = view->rows();
    auto indexOfRow = [&](const QString& id) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].id() == id)
                return i;
        return qsizetype(-1);
    };
    auto shows = [&](const QString& id) {
        const std::optional<QRectF> rect = view->rowRect(id);
        return rect && rect->top() >= 0 && rect->bottom() <= view->viewport()->height();
    };
    const QString start = view->focusRow();
    ASSERT_FALSE(start.isEmpty());
    EXPECT_TRUE(shows(start));
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(indexOfRow(view->focusRow()), indexOfRow(start) - 1);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->focusRow(), start);

    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->focusRow(), rows.constFirst().id());
    EXPECT_TRUE(shows(rows.constFirst().id()));
    EXPECT_FALSE(view->pinned());
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->focusRow(), rows.constFirst().id()) << "Up left the first row";

    view->scrollByUser(5000);
    ASSERT_FALSE(shows(rows.constFirst().id()));
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_TRUE(shows(rows.constFirst().id())) << "Home on the ring's own row left it out of view";

    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(view->focusRow(), rows.constLast().id());
    EXPECT_TRUE(shows(rows.constLast().id()));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->focusRow(), rows.constLast().id()) << "Down left the last row";
    // With a modifier held the arrows are not the ring's.
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(view->focusRow(), rows.constLast().id());
}

TEST_F(TranscriptFixture, PinnedArrivalEntersAndTheViewFollows)
{
    open(60);
    // Past the quiet time of the window's first sizing, when the view
    // follows without animation.
    advance(700ms);
    const double before = view->scrollTop();
    add(lines.agent("new", "Fresh news"));
    EXPECT_TRUE(view->isEntering("new"));
    // The view springs after the end rather than jumping there.
    advance(60ms);
    EXPECT_GT(view->scrollTop(), before + 1);
    EXPECT_LT(view->scrollTop(), bottom() - 1);
    advance(140ms);
    EXPECT_TRUE(view->isEntering("new"));
    advance(400ms);
    EXPECT_FALSE(view->isEntering("new"));
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
}

// A screen reader hears each message with its author, the user's own as
// "You"; an agent's message arriving in the chat shown is announced, the
// user's own and the chat's history as it loads are not.
TEST_F(TranscriptFixture, MessagesAreReadWithTheirAuthorsAndAnArrivalIsAnnounced)
{
    lines.entries.append(lines.mine("u0", "Morning"));
    open(3);
    EXPECT_TRUE(Announcer::lastSaid(view.get()).isEmpty()) << "the history was announced as it loaded";
    EXPECT_EQ(view->rowAccessibleText("u0"), "You: Morning");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    QStringList heard;
    for (int i = 0; i < list->childCount(); ++i)
        heard.append(list->child(i)->text(QAccessible::Name));
    EXPECT_TRUE(heard.contains("You: Morning")) << heard.join(" | ").toStdString();
    EXPECT_TRUE(heard.contains("Ana: A line from the agent.")) << heard.join(" | ").toStdString();

    add(lines.mine("u1", "Anything new?"));
    advance(10ms);
    EXPECT_TRUE(Announcer::lastSaid(view.get()).isEmpty()) << Announcer::lastSaid(view.get()).toStdString();
    add(lines.agent("new", "Fresh news"));
    advance(10ms);
    EXPECT_EQ(Announcer::lastSaid(view.get()), "Ana: Fresh news");
}

// A thread's rows are its history when it opens, not news: the root the
// reader heard in the chat is not said again, nor the replies it already
// holds; an answer that comes in the thread is said as any arrival. A row
// asked for before the thread opened is jumped to once the thread shows.
TEST_F(TranscriptFixture, OpeningAThreadIsNotNewsButAnAnswerInItIs)
{
    auto inThread = [&](const QString& id, const QString& to, bool mine, const QString& text) {
        Entry entry = mine ? lines.mine(id, text) : lines.agent(id, text);
        JSON::Object raw = *entry.raw.objectValue();
        raw.insert("replyTo", to);
        raw.insert("branched", true);
        entry.raw = JSON(std::move(raw));
        return entry;
    };
    open(3);
    add(inThread("t1", "m2", true, "Are both reminders out?"));
    add(inThread("t2", "t1", false, "Both reminders are sent."));
    advance(10ms);
    ASSERT_TRUE(Announcer::lastSaid(view.get()).isEmpty()) << Announcer::lastSaid(view.get()).toStdString();

    control->setJumpAfterThread(QStringLiteral("t1"));
    app.chats().openThread("m2", lines.agentId);
    test::drainEvents();
    advance(10ms);
    ASSERT_EQ(view->threadRoot(), "m2");
    EXPECT_TRUE(view->rowRect("t2")) << "the thread's rows are not shown";
    EXPECT_TRUE(Announcer::lastSaid(view.get()).isEmpty())
        << "opening the thread said " << Announcer::lastSaid(view.get()).toStdString();
    EXPECT_FALSE(control->jumpAfterThread());
    ASSERT_TRUE(control->jump());
    EXPECT_EQ(control->jump()->id, "t1");

    add(inThread("t3", "t1", false, "The second one went out at noon."));
    advance(10ms);
    EXPECT_EQ(Announcer::lastSaid(view.get()), "Ana: The second one went out at noon.");
}

// Notices drawn as a solid red widget, as a row with controls would be.
class TranscriptTestWidgetKind final : public RowKind {
public:
    class Layout final : public RowLayout {
    public:
        explicit Layout(qreal height) : m_height(height) {}
        qreal height() const override { return m_height; }
        qreal contentWidth() const override { return 200; }
        void paint(QPainter&, const Look&) const override {}

    private:
        qreal m_height;
    };
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override
    {
        return std::make_unique<Layout>(input.look.pt(40));
    }
    bool hasWidget() const override { return true; }
    class Card final : public QWidget {
    public:
        using QWidget::QWidget;
        QSize sizeHint() const override { return {200, 40}; }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    };
    QWidget* makeWidget(RowHost&, QWidget* parent) const override
    {
        return new Card(parent);
    }
};

TEST_F(TranscriptFixture, RowsWithControlsEnterToo)
{
    TranscriptRows kinds = standardRows();
    kinds.set<ChatRow::Notice>(std::make_shared<TranscriptTestWidgetKind>());
    lines.addAgent(30);
    lines.entries.append(lines.notice("old", "Was here"));
    open(0, QSize(700, 600), kinds);
    ASSERT_TRUE(view->rowWidget("old"));
    EXPECT_EQ(view->rowWidget("old")->graphicsEffect(), nullptr) << "nothing enters on opening";
    advance(700ms);

    add(lines.notice("card", "Arrived"));
    QWidget* widget = view->rowWidget("card");
    ASSERT_TRUE(widget);
    ASSERT_NE(widget->graphicsEffect(), nullptr);
    const auto centre = [&] {
        const QImage picture = view->viewport()->grab().toImage();
        return picture.pixelColor(widget->geometry().center() * picture.devicePixelRatio());
    };
    EXPECT_NE(centre(), QColor(Qt::red)) << "it starts unseen";
    advance(100ms);
    EXPECT_NE(widget->graphicsEffect(), nullptr);
    advance(300ms);
    EXPECT_EQ(widget->graphicsEffect(), nullptr);
    EXPECT_EQ(centre(), QColor(Qt::red));
}

TEST_F(TranscriptFixture, UnpinnedArrivalsCountAsUnseenUntilTheUserSends)
{
    open(60);
    view->scrollByUser(-px(300));
    EXPECT_FALSE(view->pinned());
    EXPECT_TRUE(view->toEndButton()->isVisible());
    // It springs in from nothing at 0.6 of its size.
    EXPECT_EQ(view->toEndButton()->look(), (Transcript::ToEndLook{0, 0.6}));
    advance(800ms);
    EXPECT_EQ(view->toEndButton()->look(), (Transcript::ToEndLook{1, 1}));
    EXPECT_EQ(view->toEndButton()->accessibleValue(), "");
    const double top = view->rowRect("m50")->top();

    add(lines.agent("a1", "one"));
    EXPECT_EQ(view->unseen(), 1);
    EXPECT_EQ(view->toEndButton()->accessibleValue(), "1 new message");
    add(lines.agent("a2", "two"));
    add(lines.notice("n1", "A card went by"));
    EXPECT_EQ(view->unseen(), 2);
    EXPECT_EQ(view->toEndButton()->accessibleValue(), "2 new messages");
    EXPECT_FALSE(view->isEntering("a1")) << "rows appended while unpinned never enter";
    EXPECT_NEAR(view->rowRect("m50")->top(), top, 1) << "the reader stays where they were";

    add(lines.mine("me", "On it"));
    EXPECT_EQ(view->unseen(), 0);
    EXPECT_TRUE(view->pinned());
    advance(600ms);
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
}

// Sent from up the chat, a file alone takes the reader to the end as a
// message does: it is not left out of sight under an arrival count.
TEST_F(TranscriptFixture, AFileThePersonSendsFromUpTheChatIsFollowedToTheEnd)
{
    open(60);
    view->scrollByUser(-px(300));
    ASSERT_FALSE(view->pinned());
    add(lines.agent("a1", "one"));
    ASSERT_EQ(view->unseen(), 1);

    add(lines.myFile("f1", QStringLiteral("/home/me/report.pdf")));
    ASSERT_TRUE(view->rowRect("f1"));
    EXPECT_EQ(view->unseen(), 0);
    EXPECT_TRUE(view->pinned());
    advance(600ms);
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    EXPECT_LE(view->rowRect("f1")->bottom(), view->viewport()->height() + 1) << "the file is in sight";
}

TEST_F(TranscriptFixture, JumpToLatestSpringsToTheEndAndJumpsUnderReduceMotion)
{
    open(200);
    view->scrollByUser(-px(2000));
    advance(800ms);
    const double from = view->scrollTop();
    ToEndButton* button = view->toEndButton();
    EXPECT_EQ(button->look(), (Transcript::ToEndLook{1, 1}));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(view->pinned());
    // It springs out, fading and shrinking toward 0.6, and takes no clicks
    // on its way.
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    advance(100ms);
    EXPECT_GT(view->scrollTop(), from + px(100));
    EXPECT_LT(view->scrollTop(), bottom() - px(20));
    EXPECT_GT(button->look().opacity, 0.05);
    EXPECT_LT(button->look().opacity, 0.95);
    EXPECT_LT(button->look().scale, 0.98);
    advance(400ms);
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    advance(300ms);
    EXPECT_FALSE(button->isVisible());

    app.context->theme().setReduceMotion(true);
    view->scrollByUser(-px(2000));
    advance(300ms);
    QTest::mouseClick(view->toEndButton(), Qt::LeftButton);
    EXPECT_NEAR(view->scrollTop(), bottom(), 1) << "no spring under Reduce Motion";
}

TEST_F(TranscriptFixture, ScrollingBackWithinFourPointsPins)
{
    open(60);
    view->scrollByUser(-px(40));
    EXPECT_FALSE(view->pinned());
    view->scrollByUser(px(37));
    EXPECT_TRUE(view->pinned());
    advance(800ms);
    EXPECT_FALSE(view->toEndButton()->isVisible());
}

TEST_F(TranscriptFixture, WheelScrollsUpAndUnpins)
{
    open(60);
    const QPoint at(350, 300);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_FALSE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom() - px(60), 1);
}

TEST_F(TranscriptFixture, ResizeAtTheEndKeepsTheNewestRowWithoutAnimation)
{
    open(100);
    view->resize(500, 600);
    test::drainEvents();
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    view->resize(900, 450);
    test::drainEvents();
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
}

TEST_F(TranscriptFixture, JumpCentresTheRowUnpinsAndAskingAgainScrollsAgain)
{
    open(200);
    control->jumpTo("m80");
    EXPECT_FALSE(view->pinned());
    advance(400ms);

    std::optional<QRectF> row = view->rowRect("m80");
    ASSERT_TRUE(row);
    EXPECT_NEAR(row->center().y(), view->viewport()->height() / 2.0, 2);

    view->scrollByUser(px(500));
    control->jumpTo("m80");
    advance(400ms);
    row = view->rowRect("m80");
    EXPECT_NEAR(row->center().y(), view->viewport()->height() / 2.0, 2);
    EXPECT_FALSE(view->pinned());

    // Find steps reveal the same way.
    control->setReveal(ChatControl::Jump{"m20", 1});
    advance(400ms);
    EXPECT_NEAR(view->rowRect("m20")->center().y(), view->viewport()->height() / 2.0, 2);
}

// A jump or find step whose row is already in view at the end, or in a chat
// that fits on screen, leaves the view at its end: it pins there again and
// shows no button to go to the end it is already at.
TEST_F(TranscriptFixture, AJumpThatEndsAtTheEndPinsAgainAndHidesTheButton)
{
    struct Case {
        const char* name;
        int messages;
        const char* row;
        bool reveal;
    };
    for (const Case& c : {Case{"last row of a long chat", 200, "m199", false},
                          Case{"find step near the end", 200, "m198", true},
                          Case{"chat that fits", 3, "m0", false},
                          Case{"find step in a chat that fits", 3, "m1", true}}) {
        SCOPED_TRACE(c.name);
        lines = {};
        open(c.messages);
        ASSERT_TRUE(view->pinned());
        if (c.reveal)
            control->setReveal(ChatControl::Jump{c.row, 1});
        else
            control->jumpTo(c.row);
        advance(400ms);
        EXPECT_TRUE(view->pinned());
        advance(900ms); // the button's spring out
        EXPECT_FALSE(view->toEndButton()->isVisible());
        EXPECT_NEAR(view->scrollTop(), std::max(0.0, bottom()), 1);
    }
}

// The reactions bar the keyboard opens through a message's menu stands by
// that message, as it does when the pointer opens it, wherever the pointer is.
TEST_F(TranscriptFixture, AddReactionFromTheKeyboardMenuOpensByTheMessage)
{
    open(20, QSize(520, 600));
    QCursor::setPos(view->mapToGlobal(QPoint(2, 2)));
    QString offered;
    Menus::setRunner(view.get(), [&](QMenu* menu, QAction*, QPoint) {
        for (QAction* action : menu->actions()) {
            if (action->text() == "Add reaction") {
                offered = action->text();
                action->trigger();
                return true;
            }
        }
        return false;
    });
    view->setFocusRow("m18");
    view->showRowMenu("m18");
    test::drainEvents();
    ASSERT_EQ(offered, "Add reaction");
    TapbackBar* bar = TapbackBar::openBar();
    ASSERT_NE(bar, nullptr);
    const auto* layout = dynamic_cast<const BubbleLayout*>(view->rowLayout("m18"));
    const std::optional<QRectF> frame = view->rowContentRect("m18");
    ASSERT_TRUE(layout && frame);
    const QRect spot = layout->bubbleRect().translated(frame->topLeft()).toAlignedRect();
    const QRectF anchor(view->viewport()->mapTo(view.get(), spot.topLeft()), spot.size());
    const QPointF expected =
        TapbackBar::place(anchor, QRectF(view->rect()), false, app.context->theme().look().scale);
    EXPECT_EQ(bar->geometry().topLeft(), expected.toPoint());
    TapbackBar::close();
}

TEST_F(TranscriptFixture, ThreadsOpenStillAndClosingGoesToAPendingTargetOrTheEnd)
{
    open(60);
    advance(700ms);
    app.chats().openThread("m59", lines.agentId);
    test::drainEvents();
    ASSERT_EQ(view->threadRoot(), "m59");
    ASSERT_FALSE(view->rows().isEmpty());
    for (const ChatRow& row : view->rows())
        EXPECT_FALSE(view->isEntering(row.id())) << "a thread's rows never enter on opening";
    EXPECT_TRUE(view->pinned());

    // A main-line row asked for from inside the thread is jumped to.
    control->setJumpAfterThread(QStringLiteral("m10"));
    app.chats().closeThread(lines.agentId);
    test::drainEvents();
    EXPECT_FALSE(view->threadRoot());
    EXPECT_FALSE(control->jumpAfterThread());
    EXPECT_FALSE(view->pinned());
    advance(400ms);
    const QRectF target = *view->rowRect("m10");
    EXPECT_GT(target.top(), 0);
    EXPECT_LT(target.bottom(), view->viewport()->height());
    EXPECT_NEAR(target.center().y(), view->viewport()->height() / 2.0, 2);

    // Otherwise the main line opens pinned at its end.
    app.chats().openThread("m59", lines.agentId);
    test::drainEvents();
    app.chats().closeThread(lines.agentId);
    test::drainEvents();
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
}

TEST_F(TranscriptFixture, ReplacedOrPrependedRowsKeepWhatTheUserReads)
{
    open(200);
    control->jumpTo("m120");
    advance(400ms);
    const double before = view->rowRect("m120")->top();

    // A row above grows (a message streamed longer).
    lines.entries[100] = lines.agent("m100", QString("A much longer line. ").repeated(40));
    lines.store(app.chats());
    test::drainEvents();
    view->settle();
    EXPECT_NEAR(view->rowRect("m120")->top(), before, 1);

    // Older rows arrive at the top: nothing enters, nothing moves.
    QList<Entry> older;
    for (int i = 0; i < 30; ++i)
        older.append(lines.agent(QStringLiteral("old%1").arg(i), "Older"));
    lines.entries = older + lines.entries;
    lines.store(app.chats());
    test::drainEvents();
    view->settle();
    EXPECT_NEAR(view->rowRect("m120")->top(), before, 1);
    EXPECT_FALSE(view->isEntering("old0"));
}

TEST_F(TranscriptFixture, DragAcrossMessagesChoosesTheirTextForCopy)
{
    lines.addAgent(30);
    lines.entries.append(lines.agent("a", "Alpha bravo charlie"));
    lines.entries.append(lines.agent("b", "Delta echo foxtrot"));
    lines.entries.append(lines.agent("c", "Golf hotel india"));
    open(0);
    ASSERT_TRUE(app.context->keyHooks().copyTranscriptSelection);
    const QRectF a = *view->rowRect("a");
    const QRectF c = *view->rowRect("c");
    const QPointF from(a.left() + 1, a.center().y());
    const QPointF to(c.right() - 1, c.center().y());

    // A move under 3 pt is still a click, and a click chooses nothing.
    drag({from, from + QPointF(1, 1)});
    EXPECT_FALSE(view->selection()->active());
    EXPECT_FALSE(copy());

    drag({from, (from + to) / 2, to});
    ASSERT_TRUE(view->selection()->active());
    EXPECT_EQ(view->selection()->anchorRow(), "a");
    EXPECT_EQ(view->selection()->focusRow(), "c");
    view->viewport()->grab();
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(copy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Alpha bravo charlie\n\nDelta echo foxtrot\n\nGolf hotel india");

    // The points belong to the content: scrolling on keeps the same words.
    view->scrollByUser(-px(30));
    view->viewport()->grab();
    ASSERT_TRUE(copy());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Alpha bravo charlie"));

    // From within a word of the first message to within the last one.
    const QFontMetricsF metrics(app.context->theme().look().font(14));
    const QRectF a2 = *view->rowRect("a");
    const QRectF c2 = *view->rowRect("c");
    // The words stand 12 pt inside their bubbles.
    drag({QPointF(a2.left() + px(12) + metrics.horizontalAdvance("Alpha ") + 1, a2.center().y()),
          QPointF(c2.left() + px(12) + metrics.horizontalAdvance("Golf") - 1, c2.center().y())});
    view->viewport()->grab();
    ASSERT_TRUE(copy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bravo charlie\n\nDelta echo foxtrot\n\nGolf");

    // A click ends it.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_FALSE(view->selection()->active());
    EXPECT_FALSE(copy());
}

TEST_F(TranscriptFixture, SelectionEndsOnAThreadChangeAndWithItsChat)
{
    lines.addAgent(10);
    open(0);
    auto chooseAcross = [&] {
        const QRectF first = *view->rowRect("m7");
        const QRectF last = *view->rowRect("m9");
        drag({QPointF(first.left() + 1, first.center().y()), QPointF(last.right() - 1, last.center().y())});
        view->viewport()->grab();
    };
    chooseAcross();
    ASSERT_TRUE(copy());
    app.chats().openThread("m9", lines.agentId);
    test::drainEvents();
    ASSERT_EQ(view->threadRoot(), "m9");
    EXPECT_FALSE(view->selection()->active());
    EXPECT_FALSE(copy());

    app.chats().closeThread(lines.agentId);
    test::drainEvents();
    chooseAcross();
    ASSERT_TRUE(view->selection()->active());
    view->hide();
    EXPECT_FALSE(view->selection()->active()) << "the chat left the window";
    view->show();
    chooseAcross();
    ASSERT_TRUE(copy());
    view.reset();
    EXPECT_FALSE(copy()) << "another chat took the pane";
}

TEST_F(TranscriptFixture, OneScrollFrameLaysOutAsManyRowsForFiftyAsForFiveThousand)
{
    auto frame = [&](int count) {
        test::AppHarness other;
        other.chats().setLayoutWorkerThreshold(1'000'000);
        test::ChatLines chat;
        chat.addAgent(count);
        chat.store(other.chats());
        ChatControl control(other.time, &other.context->flags());
        TranscriptView view(transcriptParts(*other.context), standardRows(), control, chat.agentId);
        view.resize(700, 600);
        view.show();
        test::drainEvents();
        view.settle();
        view.scrollByUser(-other.context->theme().look().pt(120));
        const qsizetype before = view.layoutCount();
        view.scrollByUser(-other.context->theme().look().pt(120));
        return view.layoutCount() - before;
    };
    const qsizetype small = frame(50);
    const qsizetype large = frame(5000);
    EXPECT_EQ(small, large);
    EXPECT_LT(large, 20);
}

// A row never laid out stands at the height its kind guesses from its
// text; laying it out puts its measure in the height tree, and the rows
// below it move by the difference.
TEST_F(TranscriptFixture, AGuessedHeightIsCorrectedWhenItsRowIsLaidOut)
{
    // Line breaks the guess does not count.
    lines.addAgent(1, QString("One line\n\n").repeated(6));
    open(300);
    const Look& look = app.context->theme().look();
    const ChatRow* first = nullptr;
    for (const ChatRow& row : view->rows())
        if (row.id() == u"m0")
            first = &row;
    ASSERT_TRUE(first);
    const double widthPt = Transcript::contentWidth(view->width() / look.scale);
    const double outer = 2 * look.pt(TranscriptRow::outerSpace);
    const double guessed = look.pt(standardRows().kind(*first).guessPt(*first, widthPt)) + outer;
    ASSERT_TRUE(view->rowRect("m0"));
    EXPECT_DOUBLE_EQ(view->rowRect("m0")->height(), guessed);
    const double belowBefore = view->rowRect("m1")->top();

    const RowLayout* laid = view->rowLayout("m0");
    ASSERT_TRUE(laid);
    const double measured = laid->height() + outer;
    EXPECT_DOUBLE_EQ(view->rowRect("m0")->height(), measured);
    EXPECT_NE(measured, guessed) << "the fixture's guess is off, as guesses of long texts are";
    EXPECT_DOUBLE_EQ(view->rowRect("m1")->top() - belowBefore, measured - guessed);
}

namespace {

using test::areaOf;
using test::PaintRegions;

// The window's pixels of the view's rows, painted in parts over frames,
// against one whole paint of them now.
bool showsAWholePaint(TranscriptView& view)
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
    const QPoint at = view.viewport()->mapTo(&view, QPoint(0, 0));
    const QImage whole = view.viewport()->grab().toImage().convertToFormat(shown.format());
    return !shown.isNull() && shown.copy(QRect(at * shown.devicePixelRatio(), whole.size())) == whole;
}

} // namespace

TEST_F(TranscriptFixture, AStreamedPatchLaysOutAndPaintsItsRowAlone)
{
    lines.addAgent(200);
    lines.entries.append(streaming("Here is what I found"));
    open(0);
    advance(1000ms);
    test::drainEvents();
    ASSERT_EQ(view->rows().constLast().id(), u"live");
    const qsizetype laidOut = view->layoutCount();
    PaintRegions regions(view->viewport());
    auto patch = [&](const QString& text) { upsert(streaming(text)); };

    // Same length, so the same lines: the row alone is laid out and painted.
    patch("Here is what I found!");
    EXPECT_EQ(view->layoutCount(), laidOut + 1);
    const QRect row = view->rowRect("live")->toAlignedRect();
    ASSERT_GE(regions.paints, 1);
    EXPECT_TRUE(QRect(0, row.top(), view->viewport()->width(), row.height()).contains(regions.painted.boundingRect()))
        << "painted " << regions.painted.boundingRect().y() << "+" << regions.painted.boundingRect().height()
        << ", the row " << row.y() << "+" << row.height();
    EXPECT_EQ(view->rows().constLast().get<Bubble>()->text, "Here is what I found!");

    // A reply that grows by lines keeps the view at its end.
    patch(QString("Here is what I found, and more. ").repeated(20));
    EXPECT_EQ(view->layoutCount(), laidOut + 2);
    advance(1000ms);
    EXPECT_TRUE(view->pinned());
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
}

// A long reply that grows by a word repaints from its last line down, and
// what the window then shows is what a full paint shows.
TEST_F(TranscriptFixture, AStreamedWordRepaintsTheReplyFromItsLastLine)
{
    const QString reply = QString("The figures for the quarter are in, and they read well. ").repeated(12);
    openOnAReplyBeingWritten(reply + "More");
    ASSERT_EQ(view->rows().constLast().id(), u"live");
    PaintRegions regions(view->viewport());
    upsert(streaming(reply + "More words"));

    const QRect row = view->rowRect("live")->toAlignedRect();
    ASSERT_GE(regions.paints, 1);
    const QRect painted = regions.painted.boundingRect();
    EXPECT_GT(painted.top(), row.top() + row.height() / 2)
        << "painted " << painted.y() << "+" << painted.height() << ", the row " << row.y() << "+" << row.height();
    EXPECT_LE(painted.bottom(), row.bottom() + 1);

    // The window's pixels, painted in parts, against one whole paint.
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage();
    const QPoint at = view->viewport()->mapTo(view.get(), QPoint(0, 0));
    const QImage whole = view->viewport()->grab().toImage().convertToFormat(shown.format());
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown.copy(QRect(at * shown.devicePixelRatio(), whole.size())) == whole)
        << "the window shows other pixels than a whole paint";
}

// A reply that grows by lines while the view follows the end: the glide
// that follows it moves the pixels already shown, so each of its frames
// paints what comes into view and the reply's new lines, not the column;
// and what the window shows after it is what a whole paint shows.
TEST_F(TranscriptFixture, TheGlideAfterAGrowingReplyMovesPixelsAndPaintsTheNewLinesOnly)
{
    const QString start = QString("The figures for the quarter are in, and they read well. ").repeated(3);
    openOnAReplyBeingWritten(start);
    ASSERT_TRUE(view->pinned());
    const double before = view->scrollTop();

    PaintRegions regions(view->viewport());
    upsert(streaming(start + QString("And more of it, line by line. ").repeated(8)));
    const qint64 whole = qint64(view->viewport()->width()) * view->viewport()->height();
    int frames = 0;
    int wholeFrames = 0;
    // The frames in which the view moved.
    for (int frame = 0; frame < 60; ++frame) {
        regions.painted = QRegion();
        const double from = view->scrollTop();
        advance(16ms);
        test::drainEvents();
        if (view->scrollTop() == from)
            continue;
        const qint64 area = areaOf(regions.painted);
        ++frames;
        wholeFrames += area > whole / 2 ? 1 : 0;
    }
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not glide";
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    EXPECT_GE(frames, 4) << "the glide took no frames";
    // The landing may fall between pixels and paint once in whole.
    EXPECT_LE(wholeFrames, 1) << wholeFrames << " of " << frames << " moves painted more than half the column";

    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage();
    const QPoint at = view->viewport()->mapTo(view.get(), QPoint(0, 0));
    const QImage full = view->viewport()->grab().toImage().convertToFormat(shown.format());
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown.copy(QRect(at * shown.devicePixelRatio(), full.size())) == full)
        << "the window shows other pixels than a whole paint";
}

// Words keep streaming in while the view glides after the reply: a patch
// that comes between the glide's frames, with nothing moved since the last
// one, repaints the reply from its last line down, not the column, and the
// window shows what a whole paint shows.
TEST_F(TranscriptFixture, APatchBetweenTheGlidesFramesRepaintsTheReplyFromItsLastLine)
{
    QString reply = QString("The figures for the quarter are in, and they read well. ").repeated(3);
    openOnAReplyBeingWritten(reply);
    ASSERT_TRUE(view->pinned());
    const double before = view->scrollTop();
    reply += QString("And more of it, line by line. ").repeated(8);
    upsert(streaming(reply));
    advance(16ms);
    test::drainEvents();

    PaintRegions regions(view->viewport());
    const qint64 whole = qint64(view->viewport()->width()) * view->viewport()->height();
    int patches = 0;
    int wholePatches = 0;
    int wrong = 0;
    for (int word = 0; word < 6; ++word) {
        regions.painted = QRegion();
        const double from = view->scrollTop();
        const int paints = regions.paints;
        reply += u"word ";
        upsert(streaming(reply));
        test::drainEvents();
        if (view->scrollTop() == from && regions.paints > paints) {
            ++patches;
            wholePatches += areaOf(regions.painted) > whole / 2 ? 1 : 0;
        }
        wrong += showsAWholePaint(*view) ? 0 : 1;
        advance(16ms);
        test::drainEvents();
        wrong += showsAWholePaint(*view) ? 0 : 1;
    }
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not glide";
    EXPECT_GE(patches, 4) << "the patches did not come between the glide's frames";
    EXPECT_EQ(wholePatches, 0) << wholePatches << " of " << patches << " patches painted more than half the column";
    EXPECT_EQ(wrong, 0) << "frames in which the window showed other pixels than a whole paint";
}

// Something standing still over the rows under the header's glass while
// a long reply glides under it: what the band keeps is painted anew only
// where the reply slid in and where the still thing stands, and at every
// frame the window shows what a whole paint shows.
TEST_F(TranscriptFixture, AGlideUnderGlassWithSomethingStandingInItShowsWhatAWholePaintShows)
{
    lines.addAgent(50);
    open(0);
    advance(1000ms);
    test::drainEvents();
    coverWithGlass({QRect(0, 0, view->width(), 120), QRect(0, view->height() - 70, view->width(), 70)});
    // Drawn over the rows, not instead of them, as the activity line is.
    auto* still = new QWidget(view->viewport());
    still->setGeometry(40, 30, 60, 20);
    still->show();
    test::drainEvents();
    const double before = view->scrollTop();

    upsert(lines.agent("long", QString("A long answer that fills the view, line by line. ").repeated(60)));
    int wrong = 0;
    for (int frame = 0; frame < 60; ++frame) {
        advance(16ms);
        test::drainEvents();
        wrong += showsAWholePaint(*view) ? 0 : 1;
    }
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not glide";
    EXPECT_EQ(wrong, 0) << "frames in which the window showed other pixels than a whole paint";
}

// A reply streaming in under the composer's glass while the view follows
// it: each patch changes lines the glass lies over, and at every patch and
// every frame of the glide the window shows what a whole paint shows.
TEST_F(TranscriptFixture, AReplyStreamingUnderGlassShowsWhatAWholePaintShowsAtEveryStep)
{
    QString reply = QString("The figures for the quarter are in, and they read well. ").repeated(3);
    openOnAReplyBeingWritten(reply);
    ASSERT_TRUE(view->pinned());
    // The composer's glass reaches up over the reply's last lines.
    const int glass = view->height() - int(view->rowRect("live")->bottom()) + int(px(40));
    coverWithGlass({QRect(0, 0, view->width(), 90), QRect(0, view->height() - glass, view->width(), glass)});
    test::drainEvents();
    const double before = view->scrollTop();

    int wrong = 0;
    for (int words = 0; words < 12; ++words) {
        reply += u"and more words of it ";
        upsert(streaming(reply));
        wrong += showsAWholePaint(*view) ? 0 : 1;
        advance(16ms);
        test::drainEvents();
        wrong += showsAWholePaint(*view) ? 0 : 1;
    }
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not follow the reply";
    EXPECT_EQ(wrong, 0) << "steps at which the window showed other pixels than a whole paint";
}

// A row arriving at the end, with the view where it stood: the rows above
// it keep their pixels, and only what lies from it down is painted again,
// whether the view then glides to it or stays up the chat; at every step
// the window shows what a whole paint shows.
TEST_F(TranscriptFixture, ARowArrivingAtTheEndPaintsFromItselfDownAndShowsWhatAWholePaintShows)
{
    lines.addAgent(50);
    open(0);
    advance(1000ms);
    test::drainEvents();
    ASSERT_TRUE(view->pinned());
    PaintRegions regions(view->viewport());
    const auto paintedTop = [&] { return regions.painted.isEmpty() ? -1 : regions.painted.boundingRect().top(); };

    upsert(lines.mine("sent", "Where does the launch stand?"));
    ASSERT_TRUE(view->rowRect("sent"));
    const double lastTop = view->rowRect("m49")->top();
    EXPECT_GE(paintedTop(), int(lastTop) - int(px(40))) << "painted from " << paintedTop() << ", the row above at "
                                                         << lastTop;
    EXPECT_TRUE(showsAWholePaint(*view));
    for (int frame = 0; frame < 40; ++frame) {
        advance(16ms);
        test::drainEvents();
    }
    EXPECT_NEAR(view->scrollTop(), bottom(), 1) << "the view did not follow the person's row";
    EXPECT_TRUE(showsAWholePaint(*view));

    // Up the chat, a reply arrives below the view: nothing on screen moved.
    view->scrollByUser(-px(300));
    for (int frame = 0; frame < 40; ++frame) {
        advance(16ms);
        test::drainEvents();
    }
    ASSERT_FALSE(view->pinned());
    regions.painted = QRegion();
    upsert(lines.agent("reply", "It stands well."));
    EXPECT_LT(areaOf(regions.painted), qint64(view->viewport()->width()) * view->viewport()->height() / 4)
        << "painted " << areaOf(regions.painted) << " px for a row out of sight";
    EXPECT_TRUE(showsAWholePaint(*view));
}

// Rows laid out again in place, a few of them, with the view where it
// stood (the found word moving from one row to the next): what stands above
// the first of them keeps its pixels, and the window shows what a whole
// paint shows.
TEST_F(TranscriptFixture, RowsLaidOutAgainInPlacePaintFromTheFirstOfThemDown)
{
    lines.addAgent(50);
    open(0);
    advance(1000ms);
    test::drainEvents();
    const QString needle = QStringLiteral("agent");
    view->setFind(FindOnScreen{needle, ChatFind::Match{QStringLiteral("m46"), 0}});
    test::drainEvents();
    PaintRegions regions(view->viewport());
    view->setFind(FindOnScreen{needle, ChatFind::Match{QStringLiteral("m47"), 0}});
    test::drainEvents();
    const double upper = view->rowRect("m46")->top();
    ASSERT_FALSE(regions.painted.isEmpty()) << "the moved mark was not painted";
    EXPECT_GE(regions.painted.boundingRect().top(), int(upper) - int(px(40)))
        << "painted from " << regions.painted.boundingRect().top() << ", the first row changed at " << upper;
    EXPECT_TRUE(showsAWholePaint(*view));
}

// In the window the header's and the composer's glass lie over the rows,
// and the activity line stands still inside them: a new reply entering
// while the view glides to it still moves the pixels nothing covers,
// paints again what lies under the glass and what stands still, and at
// every frame the window shows what a whole paint shows.
TEST_F(TranscriptFixture, AReplyEnteringUnderGlassMovesWhatNothingCoversAndShowsWhatAWholePaintShows)
{
    lines.addAgent(50);
    open(0);
    advance(1000ms);
    test::drainEvents();
    ASSERT_TRUE(view->pinned());
    coverWithGlass({QRect(0, 0, view->width(), 90), QRect(0, view->height() - 70, view->width(), 70)});
    auto* still = new QWidget(view->viewport());
    still->setAutoFillBackground(true);
    still->setGeometry(40, view->viewport()->height() - 110, 60, 20);
    still->show();
    test::drainEvents();
    const double before = view->scrollTop();

    PaintRegions regions(view->viewport());
    upsert(lines.agent("new", QString("A fresh answer, several lines long. ").repeated(6)));
    const qint64 whole = qint64(view->viewport()->width()) * view->viewport()->height();
    int frames = 0;
    int wholeFrames = 0;
    int entering = 0;
    int wrong = 0;
    for (int frame = 0; frame < 60; ++frame) {
        regions.painted = QRegion();
        const double from = view->scrollTop();
        entering += view->isEntering("new") ? 1 : 0;
        advance(16ms);
        test::drainEvents();
        const qint64 area = areaOf(regions.painted);
        // The whole paint to compare with comes after what the frame painted.
        wrong += showsAWholePaint(*view) ? 0 : 1;
        if (view->scrollTop() == from)
            continue;
        ++frames;
        wholeFrames += area > whole / 2 ? 1 : 0;
    }
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not glide";
    EXPECT_NEAR(view->scrollTop(), bottom(), 1);
    EXPECT_GE(frames, 4) << "the glide took no frames";
    EXPECT_GE(entering, 2) << "the reply did not enter while the view moved";
    EXPECT_LE(wholeFrames, 1) << wholeFrames << " of " << frames << " moves painted more than half the column";
    EXPECT_EQ(wrong, 0) << "frames in which the window showed other pixels than a whole paint";
}

// A long reply reaching from under the composer's glass up under the
// header's, and a handle standing over the view's left edge, as the
// sidebar's resize edge does: each frame of the glide repaints the two
// bands and the strip under the handle (where no row reaches), and the
// window still shows what a whole paint shows.
TEST_F(TranscriptFixture, ALongReplyUnderBothGlassBandsAndAnEdgeHandleShowsWhatAWholePaintShows)
{
    lines.addAgent(50);
    open(0);
    advance(1000ms);
    test::drainEvents();
    ASSERT_TRUE(view->pinned());
    coverWithGlass({QRect(0, 0, view->width(), 90), QRect(0, view->height() - 70, view->width(), 70),
                    QRect(0, 0, 6, view->height())});
    test::drainEvents();
    const double before = view->scrollTop();

    PaintRegions regions(view->viewport());
    upsert(lines.agent("long", QString("A long answer that fills the view, line by line. ").repeated(60)));
    int frames = 0;
    int banded = 0;
    int wrong = 0;
    for (int frame = 0; frame < 60; ++frame) {
        regions.painted = QRegion();
        const double from = view->scrollTop();
        advance(16ms);
        test::drainEvents();
        banded += regions.painted.rectCount() > 1 ? 1 : 0;
        wrong += showsAWholePaint(*view) ? 0 : 1;
        frames += view->scrollTop() == from ? 0 : 1;
    }
    const std::optional<QRectF> row = view->rowRect("long");
    ASSERT_TRUE(row);
    EXPECT_GT(row->height(), view->viewport()->height()) << "the reply does not reach under both bands";
    EXPECT_GT(view->scrollTop(), before + 20) << "the view did not glide";
    EXPECT_GE(frames, 4) << "the glide took no frames";
    EXPECT_GE(banded, 2) << "no frame repainted the bands apart";
    EXPECT_EQ(wrong, 0) << "frames in which the window showed other pixels than a whole paint";
}

// A row of messages between agents draws the other agents' pictures, and
// the roster may bring them after the chat is shown (or change one): the
// rows already shown then draw the roster's picture, as a view opened
// afresh does, in the window's pixels too.
TEST_F(TranscriptFixture, AnAgentsPictureFromTheRosterIsDrawnInTheRowsAlreadyShown)
{
    auto exchange = [&](const QString& id, const QString& text) {
        const double ms = lines.baseMs + double(lines.entries.size()) * 60'000;
        const JSON raw = JSON::object({{"id", id},
                                       {"kind", "message"},
                                       {"timestampMs", ms},
                                       {"content", text},
                                       {"toAgent", JSON::object({{"id", "bob"}, {"name", "Bob"}})}});
        return Entry{id, QStringLiteral("message"), raw};
    };
    lines.entries.append(exchange("x1", "Bob, the report?"));
    lines.entries.append(exchange("x2", "And the figures."));
    open(2);
    advance(1000ms);
    test::drainEvents();
    const auto fresh = [&] {
        TranscriptView again(transcriptParts(*app.context), standardRows(), *control, lines.agentId);
        again.resize(view->size());
        again.show();
        test::drainEvents();
        again.settle();
        test::drainEvents();
        return again.viewport()->grab().toImage();
    };
    const QImage before = view->viewport()->grab().toImage();
    ASSERT_TRUE(before == fresh());

    // Bob comes into the roster with a face of his own, then takes another.
    const FacesCatalogue& faces = FacesCatalogue::shared();
    const std::optional<AgentFace> usual = faces.defaultFace(u"bob");
    QStringList others;
    for (const AgentFace& face : faces.faces())
        if (!usual || face.id != usual->id)
            others.append(face.id);
    ASSERT_GE(others.size(), 2);
    Agent bob;
    bob.id = QStringLiteral("bob");
    bob.name = QStringLiteral("Bob");
    for (const QString& face : {others[0], others[1]}) {
        SCOPED_TRACE(face.toStdString());
        bob.avatarShape = face;
        app.service().apply(BackendEvent(BackendEvent::AgentUpserted{bob}));
        test::drainEvents();
        view->settle();
        test::drainEvents();
        const QImage expected = fresh();
        EXPECT_FALSE(expected == before) << "the face makes no difference to the row";
        EXPECT_TRUE(view->viewport()->grab().toImage() == expected) << "the row keeps the picture it was laid out with";
        EXPECT_TRUE(showsAWholePaint(*view)) << "the window still shows the picture before";
    }
}

TEST_F(TranscriptFixture, PeekStartsOnALineWheelNotOnASmallSwipeAndStaysInRange)
{
    open(60);
    PeekCatcher* catcher = view->findChild<PeekCatcher*>();
    ASSERT_TRUE(catcher);
    QWidget* area = view.get();
    auto wheel = [&](QPoint pixel, QPoint angle, int fromBottom = 300) {
        const QPoint at(300, area->height() - fromBottom);
        QWheelEvent event(at, area->mapToGlobal(at), pixel, angle, Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate,
                          false);
        return catcher->handle(event, view->viewport());
    };
    // A 1.2 pt swipe does not start; one wheel line (40) does.
    EXPECT_FALSE(wheel(QPoint(-1, 0) * 1, QPoint(-1, 0)));
    EXPECT_FALSE(control->peeking());
    EXPECT_TRUE(wheel(QPoint(), QPoint(-120, 0)));
    EXPECT_TRUE(control->peeking());
    EXPECT_EQ(control->peek(), 40);
    wheel(QPoint(), QPoint(-240, 0));
    EXPECT_EQ(control->peek(), 82);
    wheel(QPoint(), QPoint(360, 0));
    EXPECT_EQ(control->peek(), 0);
    // Mostly vertical events pass while tracking.
    EXPECT_FALSE(wheel(QPoint(), QPoint(-10, 120)));

    app.advance(100ms);
    EXPECT_FALSE(catcher->tracking());
    app.advance(500ms);
    EXPECT_FALSE(control->peeking());

    // Not within the composer's height + 16 of the bottom.
    EXPECT_FALSE(wheel(QPoint(), QPoint(-120, 0), int(px(control->composerHeight() + 10))));
    // Not under an overlay.
    app.context->flags().settingsOverlayIsOpen = true;
    EXPECT_FALSE(wheel(QPoint(), QPoint(-120, 0)));
    app.context->flags().settingsOverlayIsOpen = false;
    control->setExchangePeer(Party{"p", "Peer"});
    EXPECT_FALSE(wheel(QPoint(), QPoint(-120, 0)));
}

} // namespace TranscriptViewTests
