/*
 * Tests the reactions bar from opening to the spoken result. TapbackBar is reached through static
 * functions and at most one is open at a time; while it is, `control` holds its message in
 * `menuFor`. A pick closes the bar, sends one call to the backend and leaves an announcement on
 * the chat's window, while "More emoji" hands over to a hook. Further tests cover what closes the
 * bar, the short guard against reopening it, and the wording of the announcements.
 */
#include "app/chat/private/Tapback.h"
#include "app/chat/RowActions.h"
#include "app/chat/private/EmojiPopover.h"
#include "app/chat/private/ReactionWords.h"
#include "app/ui/Announcer.h"
#include "app/shell/ChatParts.h"
#include "app/state/ViewHooks.h"
#include "core/store/ChatBook.h"

#include "app/chat/ActionsFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace TapbackTests {

using namespace pelmar;
using namespace std::chrono_literals;

// A window with a text field standing in for the composer, and two messages so that a test can
// switch between them. The bar is static state and must be closed in TearDown, or it would outlive
// the window it covers.
struct TapbackFixture : test::ActionsFixture {
    QWidget window;
    // Owned by `window` as its child, so it is never deleted here.
    QLineEdit* composer = nullptr;
    void SetUp() override
    {
        ActionsFixture::SetUp();
        h.context->theme().setReduceMotion(true);
        lines.entries.append(lines.agent("m1", "First"));
        lines.entries.append(lines.agent("m2", "Second"));
        lines.store(h.chats());
        window.resize(1000, 700);
        composer = new QLineEdit(&window);
        // Low in the window, clear of where the bar opens, so events on it count as outside.
        composer->setGeometry(10, 650, 300, 30);
        window.show();
        recordMenusOn(&window);
    }
    void TearDown() override
    {
        TapbackBar::close();
        ActionsFixture::TearDown();
    }
    void open(const QString& id, QRect anchor = QRect(200, 300, 300, 40), bool mine = false)
    {
        Bubble b = bubble(id, "text", mine);
        // Each call makes a new bubble in which thumbs up is already the user's, whatever an
        // earlier pick did. Its text is "text", not the stored "First", and that is what the
        // announcements quote.
        b.myReactions = {QStringLiteral("\U0001F44D")};
        TapbackBar::show(tapbackParts(context()), *control, b, "ada", &window, anchor);
    }
};

TEST_F(TapbackFixture, OpensOverTheWindowAndAPickReactsOnce)
{
    open("m1");
    TapbackBar* bar = TapbackBar::openBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bar->size(), QSize(look().px(302), look().px(74)));
    // The panel's corner is (178, 238): 8 left of the anchor and 2 above it, less the capsule's
    // height of 46 and the inset of 14 on both axes.
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(200 - 8 - 14, 300 - 2 - 46 - 14));
    EXPECT_EQ(control->menuFor(), "m1");
    // Reduced motion makes the entrance complete at once.
    EXPECT_EQ(bar->entrance(), 1.0);
    EXPECT_EQ(bar->accessibleName(), "Add reaction");
    ASSERT_EQ(bar->cells().size(), 6);
    // The user's own reaction sits on the blue disc and says so.
    EXPECT_TRUE(bar->cells()[0]->chosen());
    EXPECT_EQ(bar->cells()[0]->accessibleName(), QStringLiteral("Remove your \U0001F44D reaction"));
    EXPECT_EQ(bar->cells()[1]->accessibleName(), QStringLiteral("React with \U0001F44E"));
    EXPECT_EQ(bar->moreButton()->toolTip(), "More emoji");

    QTest::mouseClick(bar->cells()[3], Qt::LeftButton);
    // The call to the backend is made only when the clock moves on, so it is counted after this.
    h.advance(10ms);
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    EXPECT_FALSE(control->menuFor());
    ASSERT_EQ(backend->count("rpc:reactToMessage"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:reactToMessage"),
              JSON::object({{"agentId", "ada"}, {"entryId", "m1"}, {"emoji", QStringLiteral("\U0001F602")}}));
}

// Every quick reaction is drawn in colour, those the text face also has a
// black-and-white glyph for (❤, 😂, 😮) too.
TEST_F(TapbackFixture, EveryQuickReactionIsDrawnInColour)
{
    // Not through open(): that marks thumbs up as chosen, and its blue disc would pass for colour
    // whatever the glyph looks like.
    TapbackBar::show(tapbackParts(context()), *control, bubble("m1", "text", false), "ada", &window,
                     QRect(200, 300, 300, 40));
    TapbackBar* bar = TapbackBar::openBar();
    ASSERT_NE(bar, nullptr);
    for (TapbackCell* cell : bar->cells()) {
        SCOPED_TRACE(cell->accessibleName().toStdString());
        const QImage image = cell->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The distance between the strongest and weakest channel. Grey, black and white
                // give 0 or nearly so, while a yellow such as (250, 200, 60) gives 190 and counts.
                const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()})
                    - std::min({pixel.red(), pixel.green(), pixel.blue()});
                coloured += spread > 100 ? 1 : 0;
            }
        }
        // More than a twentieth of the pixels must be coloured: in a cell of 40 by 40, over 80 of
        // 1600.
        EXPECT_GT(coloured, image.width() * image.height() / 20);
    }
}

TEST_F(TapbackFixture, APressOutsideClosesAndTheSameButtonLeavesItClosed)
{
    open("m1");
    // The press alone closes the bar. This is what happens when the user presses the button that
    // opened it: the click arrives when the bar is already gone and would open it again.
    QTest::mousePress(composer, Qt::LeftButton);
    QTest::mouseRelease(composer, Qt::LeftButton);
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    ASSERT_TRUE(TapbackBar::lastClosed());
    // The closed message is remembered, since the guard holds for that message only.
    EXPECT_EQ(TapbackBar::lastClosed()->id, "m1");
    // The button's click that follows the press is dropped...
    h.advance(200ms);
    open("m1");
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    // ...and the next one opens it.
    open("m1");
    // The guard is used up by the one click it drops, so no time has to pass before this opening.
    EXPECT_NE(TapbackBar::openBar(), nullptr);
    // Another message: the first closes, the second opens at once.
    QTest::mousePress(composer, Qt::LeftButton);
    // The clock has not moved since the press, but the guard is for "m1" and does not hold back
    // "m2".
    open("m2");
    ASSERT_NE(TapbackBar::openBar(), nullptr);
    EXPECT_EQ(TapbackBar::openBar()->bubble().id, "m2");
    EXPECT_EQ(control->menuFor(), "m2");
    // Late: the guard is half a second.
    TapbackBar::close();
    open("m1");
    QTest::mousePress(composer, Qt::LeftButton);
    // 600 ms is past the guard of 500 ms; the 200 ms used earlier was within it.
    h.advance(600ms);
    open("m1");
    EXPECT_NE(TapbackBar::openBar(), nullptr);
}

TEST_F(TapbackFixture, EscapeIsConsumedOtherKeysReachTheComposer)
{
    // The focus stays in the composer while the bar is open, so the bar has to see Escape on its
    // way there.
    composer->setFocus();
    open("m1");
    QTest::keyClick(composer, Qt::Key_A);
    EXPECT_EQ(composer->text(), "a");
    EXPECT_NE(TapbackBar::openBar(), nullptr);
    // Built by hand because the test needs to read afterwards whether the event was accepted;
    // keyClick would not show that.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(composer, &escape) && escape.isAccepted());
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    // A wheel outside closes it too; over the bar it does not.
    open("m1");
    TapbackBar* bar = TapbackBar::openBar();
    // The first point is local to the receiver and the second is global. The global one lies
    // inside the bar, 20 px from its corner.
    QWheelEvent over(QPointF(5, 5), bar->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &over);
    EXPECT_EQ(TapbackBar::openBar(), bar);
    QWheelEvent outside(QPointF(5, 5), composer->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(composer, &outside);
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
}

TEST_F(TapbackFixture, NoAnchorOpensAtThePointerAndMoreEmojiGoesThroughItsHook)
{
    QCursor::setPos(window.mapToGlobal(QPoint(500, 400)));
    // An empty rectangle means there is no anchor, so the bar goes by the pointer set just above.
    TapbackBar::show(tapbackParts(context()), *control, bubble("m1", "t"), "ada", &window, QRect());
    ASSERT_NE(TapbackBar::openBar(), nullptr);
    // Stays empty unless the hook runs, so the later check proves that it was called.
    std::optional<QRect> asked;
    context().viewHooks().moreEmoji = [&](Theme&, ChatBook&, ChatControl&, const Bubble& b, const QString& agent,
                                          QWidget*, const QRect& anchor) {
        EXPECT_EQ(b.id, "m1");
        EXPECT_EQ(agent, "ada");
        asked = anchor;
    };
    QTest::mouseClick(TapbackBar::openBar()->moreButton(), Qt::LeftButton);
    // The hook refers to `asked`, a local of this test, so it is removed before that goes out of
    // scope.
    context().viewHooks().moreEmoji = nullptr;
    EXPECT_EQ(TapbackBar::openBar(), nullptr);
    ASSERT_TRUE(asked);
    // Without an anchor the hook gets a rectangle of one pixel.
    EXPECT_EQ(asked->size(), QSize(1, 1));
    EXPECT_EQ(backend->count("rpc:reactToMessage"), 0);
}

// A reaction is told on the chat's window, naming the emoji and the
// message; the one the user already gave is taken back and said so. The
// picker's reaction is told on the chat's window too, not on its popup,
// which is gone by then.
TEST_F(TapbackFixture, AReactionIsToldNamingTheEmojiAndTheMessage)
{
    const QString up = QStringLiteral("\U0001F44D");
    const QString down = QStringLiteral("\U0001F44E");
    open("m1");
    QTest::mouseClick(TapbackBar::openBar()->cells()[1], Qt::LeftButton);
    h.advance(10ms);
    EXPECT_EQ(Announcer::lastSaid(&window), QStringLiteral("Reacted %1 Thumbs down to \u201Ctext\u201D").arg(down));
    open("m1");
    // The first cell is the user's own reaction, so picking it takes the reaction back and the
    // words change from "Reacted" to "Removed".
    QTest::mouseClick(TapbackBar::openBar()->cells()[0], Qt::LeftButton);
    h.advance(10ms);
    EXPECT_EQ(Announcer::lastSaid(&window),
              QStringLiteral("Removed your %1 Thumbs up reaction from \u201Ctext\u201D").arg(up));

    // Puts in place the hook that opens the emoji picker for "More emoji".
    RowActions::install(context().viewHooks());
    open("m1");
    QTest::mouseClick(TapbackBar::openBar()->moreButton(), Qt::LeftButton);
    // Runs what is due now without moving the time, which lets the picker appear.
    h.advance(0ms);
    EmojiPicker* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !picker)
            picker = top->findChild<EmojiPicker*>();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->field(), QStringLiteral("popper"));
    QTest::keyClick(picker->field(), Qt::Key_Return);
    h.advance(10ms);
    EXPECT_EQ(Announcer::lastSaid(&window), QStringLiteral("Reacted \U0001F389 Party popper to \u201Ctext\u201D"));
    // One call for each pick. Taking a reaction back uses the same call as giving one.
    EXPECT_EQ(backend->count("rpc:reactToMessage"), 3);
}

TEST(ReactionWords, TheMessageIsKnownByTheStartOfItsWords)
{
    Bubble b;
    b.id = QStringLiteral("m");
    // The heart followed by the variation selector U+FE0F, as the catalogue has it; the table also
    // tries the bare U+2764.
    const QString heart = QStringLiteral("\u2764\uFE0F");
    // Each row gives the message's text, the emoji and the full sentence expected. In the first,
    // "Both reminders are sent for Thursday and" is exactly 40 characters, so the cut falls there
    // and an ellipsis follows.
    const struct {
        QString text;
        QString emoji;
        QString said;
    } cases[] = {
        // Cut at a word after about forty characters.
        {QStringLiteral("Both reminders are sent for Thursday and the venue is booked"), QStringLiteral("\U0001F389"),
         QStringLiteral("Reacted \U0001F389 Party popper to \u201CBoth reminders are sent for Thursday and\u2026\u201D")},
        // Only the first line, its spaces run together.
        {QStringLiteral("  Done:\tall   three\nsecond line"), QStringLiteral("\U0001F44D"),
         QStringLiteral("Reacted \U0001F44D Thumbs up to \u201CDone: all three\u201D")},
        // Its words, not its marks.
        {QStringLiteral("**Done** and _dusted_"), QStringLiteral("\U0001F44D"),
         QStringLiteral("Reacted \U0001F44D Thumbs up to \u201CDone and dusted\u201D")},
        // A picture without words: the reaction alone.
        {QString(), QStringLiteral("\U0001F44D"), QStringLiteral("Reacted \U0001F44D Thumbs up")},
        // A heart without the variation selector is still the catalogue's.
        {QStringLiteral("ok"), QStringLiteral("\u2764"), QStringLiteral("Reacted \u2764 Red heart to \u201Cok\u201D")},
        // Not in the catalogue: the character alone.
        {QStringLiteral("ok"), QStringLiteral("\u2605"), QStringLiteral("Reacted \u2605 to \u201Cok\u201D")},
    };
    for (const auto& c : cases) {
        // One bubble serves all the rows; nothing but its text changes, and the message on failure
        // names that text.
        b.text = c.text;
        EXPECT_EQ(ReactionWords::words(b, c.emoji), c.said) << c.text.toStdString();
    }
    EXPECT_EQ(ReactionWords::nameOf(heart), "Red heart");
}

} // namespace TapbackTests
