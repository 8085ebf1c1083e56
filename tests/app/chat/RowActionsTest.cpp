/*
 * Runs the message actions inside a real transcript, by sending mouse events to its viewport and
 * looking at the bars, menus and pickers that result. A test first fills `lines.entries`, then
 * calls open(), which stores them, builds the view and waits for its layout. Only after that do
 * the geometry helpers have rows to measure. Choices end up in `control` or as calls counted by
 * the fake backend.
 */
#include "app/chat/BubbleRow.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/EventRows.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/RowActions.h"
#include "app/chat/private/Tapback.h"
#include "app/chat/TranscriptView.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

namespace RowActionsTests {

using namespace pelmar;
using namespace std::chrono_literals;

// A transcript of Ada's chat with the message actions put on its rows.
struct RowActionsFixture : test::ActionsFixture {
    // Null until open() has run; the helpers below use it without a check.
    std::unique_ptr<TranscriptView> view;

    void SetUp() override
    {
        ActionsFixture::SetUp();
        // With reduced motion, bars are at their final place at once and can be measured without
        // waiting.
        h.context->theme().setReduceMotion(true);
        RowActions::install(h.context->viewHooks());
    }
    void TearDown() override
    {
        // The reactions bar goes first, then the view. Both were built on the context and
        // `control`, so they must be gone before the base fixture takes its turn.
        TapbackBar::close();
        view.reset();
        ActionsFixture::TearDown();
    }
    void open()
    {
        lines.store(h.chats());
        view = std::make_unique<TranscriptView>(transcriptParts(context()), standardRows(), *control, "ada");
        view->resize(800, 600);
        view->show();
        recordMenusOn(view.get());
        test::drainEvents();
        view->settle();
    }
    Entry toAgent(const QString& id, const QString& peer, const QString& name)
    {
        // Each entry is a minute later than the one before: with three entries in the list, the
        // new one is at baseMs + 180'000.
        const double ms = lines.baseMs + double(lines.entries.size()) * 60'000;
        JSON raw = JSON::object(
            {{"id", id},
             {"kind", "message"},
             {"timestampMs", ms},
             {"content", QString("hi " + name)},
             {"toAgent", JSON::object({{"id", peer}, {"name", name}, {"kind", "agent"}})}});
        return Entry{id, QStringLiteral("message"), raw};
    }
    // A painted row's part in the viewport's pixels.
    QRectF inView(const QString& rowId, const QRectF& part)
    {
        // Row rectangles follow the scroll position, so ask again after scrolling. An unknown row
        // gives an empty rectangle.
        const std::optional<QRectF> content = view->rowContentRect(rowId);
        return content ? part.translated(content->topLeft()) : QRectF();
    }
    QRectF bubbleOf(const QString& rowId)
    {
        // The cast also yields null for rows that are not bubbles, which then count as empty.
        const auto* layout = dynamic_cast<const BubbleLayout*>(view->rowLayout(rowId));
        return layout ? inView(rowId, layout->bubbleRect()) : QRectF();
    }
    void move(QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    void click(QPointF at)
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A mouse event reports the buttons held after it, so the release carries none.
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        }
    }
    // Null until the pointer first meets a message; afterwards the same bar is moved from row to
    // row.
    HoverBar* hoverBar() const { return view->viewport()->findChild<HoverBar*>(); }
};

TEST_F(RowActionsFixture, TheHoverBarStandsBesideTheMessageUnderThePointerAndScrollsWithIt)
{
    // Enough rows to overflow the 600 px view, so that it can be scrolled below.
    lines.addAgent(30);
    lines.entries.append(lines.agent("a", "Hello there"));
    lines.entries.append(lines.mine("b", "My own words"));
    open();
    const QRectF agent = bubbleOf("a");
    ASSERT_FALSE(agent.isEmpty());
    EXPECT_FALSE(hoverBar());

    move(agent.center());
    HoverBar* bar = hoverBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->bubble().id, "a");
    // Outside the agent's bubble on its trailing side, centred on it.
    EXPECT_NEAR(bar->geometry().left(), agent.right(), 1);
    EXPECT_NEAR(bar->geometry().center().y(), agent.center().y(), 1);
    EXPECT_EQ(bar->buttons()[0]->toolTip(), "Add reaction");

    // The user's own message: the bar on its leading side, reversed.
    const QRectF own = bubbleOf("b");
    move(own.center());
    EXPECT_EQ(bar, hoverBar());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->bubble().id, "b");
    // QRect::right() is one less than the real edge, hence the 1.
    EXPECT_NEAR(bar->geometry().right() + 1, own.left(), 1);
    EXPECT_EQ(bar->buttons()[0]->toolTip(), "More message actions");

    // It moves with the rows.
    const int before = bar->y();
    // A negative amount moves the rows down, so the bar's y grows by 40.
    view->scrollByUser(-40);
    EXPECT_NEAR(bar->y(), before + 40, 1);

    // Off the message it goes; a time peek hides it too.
    move(QPointF(2, 200));
    EXPECT_FALSE(bar->isVisible());
    // The bubble is measured anew because the scroll has moved it.
    move(bubbleOf("b").center());
    EXPECT_TRUE(bar->isVisible());
    control->setPeeking(true);
    EXPECT_FALSE(bar->isVisible());
    control->setPeeking(false);

    // "Add reaction" opens the reactions bar by the bubble, and "More
    // emoji" there the emoji popover, whose pick reacts once.
    QTest::mouseClick(bar->buttons()[2], Qt::LeftButton);
    TapbackBar* tapback = TapbackBar::openBar();
    ASSERT_TRUE(tapback);
    EXPECT_EQ(tapback->bubble().id, "b");
    QTest::mouseClick(tapback->moreButton(), Qt::LeftButton);
    EXPECT_FALSE(TapbackBar::openBar());
    EmojiPicker* picker = nullptr;
    // The picker sits in a top-level window of its own, so it is not found below the view. Hidden
    // windows are skipped.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = top->findChild<EmojiPicker*>(); found && top->isVisible())
            picker = found;
    }
    ASSERT_TRUE(picker);
    // The message stays held while the picker is open, and is let go after the pick.
    EXPECT_EQ(control->menuFor(), "b");
    QTest::keyClicks(picker->field(), QStringLiteral("heart"));
    QTest::keyClick(picker->field(), Qt::Key_Return);
    h.advance(10ms);
    ASSERT_EQ(backend->count("rpc:reactToMessage"), 1);
    // The expected emoji comes from the same search the picker uses, so it does not depend on the
    // catalogue's order.
    const QString first = EmojiPicker::sectionsFor(QStringLiteral("heart")).first().emojis.first().character;
    EXPECT_EQ(backend->lastArgs("rpc:reactToMessage"),
              JSON::object({{"agentId", "ada"}, {"entryId", "b"}, {"emoji", first}}));
    EXPECT_FALSE(control->menuFor());
}

TEST_F(RowActionsFixture, AnExchangeWithSeveralAgentsOpensTheirMenuAndAPickOpensTheExchange)
{
    lines.addAgent(3);
    // Two exchanges in a row share one line, kept under the first one's id, "x1".
    lines.entries.append(toAgent("x1", "bob", "Bob"));
    lines.entries.append(toAgent("x2", "alice", "alice"));
    open();
    const auto* line = dynamic_cast<const EventLineLayout*>(view->rowLayout("x1"));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->chipRects().size(), 1);
    EXPECT_EQ(line->chips().first().title, "2 agents");
    pick = "Bob";
    click(inView("x1", line->chipRects().first()).center());
    ASSERT_EQ(menus.size(), 1);
    // The message actions' menu, sorted by name whatever the case.
    EXPECT_EQ(menus[0], QStringList({"alice", "Bob"}));
    ASSERT_TRUE(control->exchangePeer());
    // Bob is second in the sorted menu but first in the chat, so this also proves that the pick is
    // matched to the right agent.
    EXPECT_EQ(control->exchangePeer()->id, "bob");
}

} // namespace RowActionsTests
