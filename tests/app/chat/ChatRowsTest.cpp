/*
 * Checks the rows that are not messages: day stamps, the unread divider, the queued and failed
 * send rows, and the activity line. Stamps are given their present moment as a value, so they do
 * not depend on the day the tests run. Queued rows read the service's connection as it changes.
 * The activity tests feed ActivitySlot through setInput() and move time with advance(), while
 * checks on fades and decoded pictures poll until the result is there.
 */
#include "app/chat/private/ActivitySlot.h"
#include "app/kit/AgentMark.h"
#include "app/chat/SendStateRows.h"
#include "app/render/DayStamp.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/ui/Controls.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/store/StoreValues.h"

#include "app/AppHarness.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace ChatRowsTests {

using namespace pelmar;
using namespace std::chrono_literals;

TEST(DayStamp, WordsTodayYesterdayAndLastYear)
{
    // The calendar day decides, not the hours between: 23:00 on the 14th is just 16 hours before
    // this moment and still reads as yesterday.
    const QDateTime now(QDate(2026, 6, 15), QTime(15, 0));
    EXPECT_TRUE(DayStamp::words(QDateTime(QDate(2026, 6, 15), QTime(9, 5)), now).startsWith("Today "));
    EXPECT_TRUE(DayStamp::words(QDateTime(QDate(2026, 6, 14), QTime(23, 0)), now).startsWith("Yesterday "));
    const QString lastYear = DayStamp::words(QDateTime(QDate(2025, 12, 1), QTime(8, 0)), now);
    EXPECT_TRUE(lastYear.contains("2025")) << lastYear.toStdString();
    // Within the current year the year is left out, since it would add nothing.
    EXPECT_FALSE(DayStamp::words(QDateTime(QDate(2026, 3, 1), QTime(8, 0)), now).contains("2026"));
}

TEST(DayStamp, StampKeepsOneLineAndTheDividerSpeaksAsNewMessages)
{
    const Look look = Look::make(false);
    const QString agent = "a";
    // The shared inputs are named variables that outlive the rows built from them below.
    const std::optional<QString> none;
    const QSet<QString> ids;
    const ChatRow stamp(ChatRow::Stamp{"s", QDateTime(QDate(2026, 6, 15), QTime(9, 5))});
    RowInput narrow{stamp, agent, false, {}, false, std::nullopt, none, ids, 40, look};
    // The words depend on this moment; with it, 9:05 on the same date is a stamp of today.
    narrow.now = QDateTime(QDate(2026, 6, 15), QTime(15, 0));
    const auto cut = DayStamp().layout(narrow);
    // A copy that differs in width alone, so a difference in height could only come from wrapping.
    RowInput wide = narrow;
    wide.widthPt = 600;
    const auto whole = DayStamp().layout(wide);
    EXPECT_EQ(cut->height(), whole->height()) << "one line, however narrow";
    // The text is cut to fit the 40 points it is given, not allowed to run over.
    EXPECT_LE(cut->contentWidth(), 40);
    EXPECT_DOUBLE_EQ(whole->height(), 50);

    const ChatRow unread(ChatRow::Unread{"u"});
    const RowInput divider{unread, agent, false, {}, false, std::nullopt, none, ids, 600, look};
    const auto line = UnreadDivider().layout(divider);
    EXPECT_EQ(line->accessibleText(), "New messages");
    // The divider fills the row's whole width.
    EXPECT_DOUBLE_EQ(line->contentWidth(), 600);
}

TEST(SendStateRows, QueuedFollowsTheConnectionAndCancelOfASendingMessageSaysSo)
{
    test::AppHarness app;
    Theme& theme = app.context->theme();
    QueuedSendRow queued(app.chats(), app.service(), theme);
    // Bound before the harness starts, while there is no connection yet.
    queued.bind("nonce-1", "agent-1");
    EXPECT_EQ(queued.words(), "Will send when reconnected");
    app.start();
    ASSERT_TRUE(app.service().isLive());
    EXPECT_EQ(queued.words(), "Waiting to send…") << "the same row, without a rebuild";

    // The test queued no message under this nonce, so there is nothing left to take back, and the
    // click ends in a notice at the composer.
    QTest::mouseClick(queued.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(app.chats().composerNotice());
    EXPECT_EQ(app.chats().composerNotice()->text, "This message is already sending and can't be canceled.");

    FailedSendRow failed(app.chats(), theme);
    failed.bind("nonce-2", "agent-1");
    EXPECT_EQ(failed.words(), "Failed to send");
    EXPECT_EQ(failed.resendButton()->text(), "Resend");
    EXPECT_EQ(failed.deleteButton()->text(), "Delete");
    // No message stands behind nonce-2 either; the clicks check that both buttons can be used
    // without one.
    QTest::mouseClick(failed.deleteButton(), Qt::LeftButton);
    QTest::mouseClick(failed.resendButton(), Qt::LeftButton);
    test::drainEvents();
}

// Holds one activity line for an agent named Ana. The slot is declared after the app it draws its
// parts from, so it is destroyed first.
struct ActivityFixture : ::testing::Test {
    test::AppHarness app;
    std::unique_ptr<ActivitySlot> slot;
    Agent agent;

    void SetUp() override
    {
        slot = std::make_unique<ActivitySlot>(activitySlotParts(*app.context));
        // The 40 pixels of height matter to the pixel tests below, which work out the mark's place
        // from them.
        slot->resize(600, 40);
        agent.id = "a1";
        agent.name = "Ana";
    }
    // The verb tells the slot what kind of step this is and the text is what it shows; a typing
    // verb is treated apart from the others.
    static ActivityLine line(const QString& verb, const QString& text)
    {
        return ActivityLine{verb, text, ActivityLine::Icon::glyph("g")};
    }
};

TEST_F(ActivityFixture, AStepStaysAtLeastEightTenthsOfASecond)
{
    slot->setInput(agent, line("searching", "Searching the web"));
    EXPECT_TRUE(slot->isShowing());
    EXPECT_EQ(slot->words(), "Searching the web");
    app.advance(300ms);
    // Arrives 0.3 s into the first step and is held back. After 0.7 s the old words still stand,
    // and at 0.8 s the held line takes over.
    slot->setInput(agent, line("reading", "Reading a page"));
    EXPECT_EQ(slot->words(), "Searching the web");
    app.advance(400ms);
    EXPECT_EQ(slot->words(), "Searching the web");
    app.advance(100ms);
    EXPECT_EQ(slot->words(), "Reading a page") << "0.8 s after the first showed";
}

TEST_F(ActivityFixture, TypingShowsAtOnceAndAnEmptyHoldReadsWorking)
{
    slot->setInput(agent, line("searching", "Searching the web"));
    // No time passes between the two calls, so the typing line cannot have waited for the first
    // step's hold to end.
    slot->setInput(agent, line("typing", "typing"));
    EXPECT_EQ(slot->words(), "Typing…");
    // Typing carries no running time, and it is spoken as a sentence with the agent's name.
    EXPECT_EQ(slot->elapsed(), std::nullopt);
    EXPECT_EQ(slot->spoken(), "Ana is typing");

    // The agent goes while a plain line is set: leaving, with an empty hold.
    slot->setInput(std::nullopt, line("searching", "Searching the web"));
    EXPECT_TRUE(slot->isExiting());
    EXPECT_EQ(slot->words(), "Working…");
    // Once the exit has run, the slot gives up its height as well, so no gap is left under the
    // chat.
    app.advance(200ms);
    EXPECT_FALSE(slot->isShowing());
    EXPECT_EQ(slot->heightPt(), 0);
}

// The line fades in and out by painting itself at its opacity, never
// through a graphics effect: through one, every frame of the shimmering
// words would repaint the whole line by way of a picture of it.
TEST_F(ActivityFixture, TheLineFadesInAndOutAtTheOpacityItPaints)
{
    // The mark's middle, and a spot of the line nothing is drawn on.
    const auto markInk = [&] {
        const QImage image = slot->grab().toImage();
        return std::pair{image.pixelColor(14, 20), image.pixelColor(image.width() - 2, 2)};
    };
    slot->show();
    slot->setInput(agent, line("searching", "Searching the web"));
    EXPECT_EQ(slot->graphicsEffect(), nullptr);
    // Read before the event loop has run, so this is the state in which the line enters.
    ASSERT_EQ(slot->opacity(), 0) << "the line came in whole";
    {
        const auto [mark, ground] = markInk();
        EXPECT_EQ(mark, ground) << "the mark drew before the line faded in";
    }
    EXPECT_TRUE(test::waitUntil([&] { return slot->opacity() == 1; }));
    const auto [shown, ground] = markInk();
    EXPECT_NE(shown, ground) << "the shown line has no mark";

    slot->setInput(std::nullopt, line("searching", "Searching the web"));
    ASSERT_TRUE(slot->isExiting());
    // Leaving starts from full opacity; the mark has to fade and not vanish.
    EXPECT_EQ(slot->opacity(), 1) << "the line went out at once";
    EXPECT_TRUE(test::waitUntil([&] { return slot->opacity() == 0; }));

    // Back before it has gone: it fades in again from where it stands.
    slot->setInput(agent, line("reading", "Reading a page"));
    EXPECT_FALSE(slot->isExiting());
    // Coming back must not jump to full opacity, though the exit has been called off.
    EXPECT_LT(slot->opacity(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return slot->opacity() == 1; }));
    EXPECT_EQ(slot->graphicsEffect(), nullptr);
}

TEST_F(ActivityFixture, ElapsedTimeShowsAfterAMinute)
{
    slot->setInput(agent, line("searching", "Searching the web"));
    EXPECT_EQ(slot->elapsed(), std::nullopt);
    // Elapsed time is given in whole minutes, so 61 s reads as "1m". The spoken text leaves it
    // out.
    app.advance(61s);
    EXPECT_EQ(slot->elapsed(), "1m");
    EXPECT_EQ(slot->spoken(), "Ana: Searching the web");
}

// The line shows the agent's own face at 28 points; a group's, the face of
// its first member when none is at work, at 22: every pixel the agent mark
// paints solid is the line's.
TEST_F(ActivityFixture, TheLineDrawsTheAgentsFaceOrItsWorkingMembers)
{
    // Starting fills the roster, which supplies the two agents and the member faces.
    app.start();
    QList<Agent> singles;
    for (const Agent& each : app.roster().agents()) {
        if (!each.isGroup)
            singles.append(each);
    }
    ASSERT_GE(singles.size(), 2);
    Agent group;
    group.id = "g1";
    group.name = "Launch team";
    group.isGroup = true;
    // The group itself is not in the roster, but its members are. None of them is set to work, so
    // the face expected is that of the first.
    group.memberIds = {singles[0].id, singles[1].id};
    const struct {
        const char* what;
        Agent shown;
        Agent face;
        double points;
    } cases[] = {
        {"an agent", singles[1], singles[1], 28},
        {"a group", group, singles[0], 22},
    };
    const Look& look = app.context->theme().look();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new slot for each case, or the hold of the earlier line would delay the next one.
        slot = std::make_unique<ActivitySlot>(activitySlotParts(*app.context));
        slot->resize(600, 40);
        slot->setInput(c.shown, line("searching", "Searching the web"));
        ASSERT_TRUE(slot->isShowing());
        const qreal side = look.pt(c.points);
        // Centred in height and flush left: in a line of 40, a mark of 28 begins at 6 and one of
        // 22 at 9 where a point is a pixel.
        const QRectF mark(0, (slot->height() - side) / 2, side, side);
        const auto sameFace = [&] {
            QImage face(slot->size(), QImage::Format_ARGB32_Premultiplied);
            face.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is read.
                QPainter painter(&face);
                AgentMark::paint(painter, mark, c.face, app.roster().agents(), look);
            }
            // Both images use the same premultiplied format, so their pixels can be compared as
            // plain numbers.
            const QImage seen = slot->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int solid = 0;
            for (int y = int(mark.top()); y < int(mark.bottom()); ++y) {
                for (int x = int(mark.left()); x < int(mark.right()); ++x) {
                    // Edge pixels blend with whatever lies behind them, and the two images have
                    // different grounds, so solid pixels alone are compared.
                    if (qAlpha(face.pixel(x, y)) != 255)
                        continue;
                    ++solid;
                    if (seen.pixel(x, y) != face.pixel(x, y))
                        return false;
                }
            }
            // Without a least number of solid pixels, a face not yet painted would match
            // trivially. For a side of 28, more than 28 are needed.
            return solid > int(side);
        };
        // Pictures decode off the GUI thread: both sides once they have.
        EXPECT_TRUE(test::waitUntil(sameFace));
    }
}

} // namespace ChatRowsTests
