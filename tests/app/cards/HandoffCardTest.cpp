/*
 * Tests the hand-off card, which draws on two sources: the request, with an optional resolution,
 * and the live computer status that status() applies to the service. Together they decide whether
 * the card waits for the user or shows an outcome, and the buttons answer through backend calls or
 * by opening the computer in the window. Snapshots are decoded off the GUI thread, so a test that
 * needs the picture calls settle() before looking at it. The address decoding and the pulsing dot
 * are also tested apart from the card.
 */
#include "app/cards/ComputerHandoffCard.h"
#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/store/ServiceLink.h"

#include "app/cards/CardTestData.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>
#include <QThread>

namespace HandoffCardTests {

using namespace pelmar;
using namespace std::chrono_literals;

// Encodes a picture of one colour in memory. Callers rely on its size alone, to recognise the
// decoded snapshot.
QByteArray handoffPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TEST(HandoffSnapshot, ReadsLowerCaseDataAddressesWhateverTheirMediaType)
{
    const QString base64 = QString::fromLatin1(handoffPng(16, 10).toBase64());
    QString broken = base64;
    // Working from the end backwards, an insertion never shifts a position still to come. The step
    // of 9 is odd, so positions alternate between odd and even and both line breaks and spaces get
    // in.
    for (qsizetype at = broken.size() - 8; at > 0; at -= 9)
        broken.insert(at, at % 2 ? QStringLiteral("\n") : QStringLiteral(" "));
    const struct {
        QString address;
        bool picture;
    } cases[] = {
        {"data:image/png;base64," + base64, true},
        {"data:image/png;base64," + broken, true},   // line breaks and spaces are skipped
        {"data:text/plain;base64," + base64, true},  // the media type is not read
        {"data:," + base64, true},
        {"DATA:image/png;base64," + base64, false},  // the beginning is compared exactly
        {"data:image/png;base64" + base64, false},   // no comma
        {"data:image/png;base64,", false},           // nothing to decode
        {"data:image/png;base64, \n ", false},
        {"data:image/png;base64,aGVsbG8gd29ybGQ=", false}, // bytes, but no picture
        {"https://x.example/a.png", false},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> image = ComputerHandoffCard::snapshotImage(c.address);
        // The address holds a whole encoded picture, so a failure prints just its first 40
        // characters.
        EXPECT_EQ(image.has_value(), c.picture) << c.address.left(40).toStdString();
        if (image) {
            EXPECT_EQ(image->size(), QSize(16, 10));
        }
    }
}

// Adds a ready request, a way to send live status and a wait for the snapshot to the common card
// fixture.
struct HandoffCardFixture : test::CardFixture {
    // Without a resolution the request is still open. The instruction has blank space and line
    // breaks around it so that a test can see them trimmed.
    RequestCard::Computer card(std::optional<QString> resolution = std::nullopt, QString requestId = "r1")
    {
        return {requestId, "  \n Sign in to the bank \n\n", resolution};
    }
    // Reports the agent's computer as running, with the given hand-off attached, and drains events
    // so that a card already made has reacted on return.
    void status(JSON handoff)
    {
        JSON::Object fields{{"agentId", lines.agentId}, {"state", "running"}};
        // A null hand-off leaves the key out altogether, which stands for a computer that nobody
        // was asked to take over.
        if (!handoff.isNull())
            fields.insert("handoff", handoff);
        app.service().apply(BackendEvent::Computer{JSON(fields)});
        test::drainEvents();
    }
    // Waits for the snapshot's decode off the GUI thread.
    void settle(ComputerHandoffCard& view)
    {
        // Sleeps at most 400 times 5 ms, about two seconds, and ends early once the picture shows.
        // Running out of time is not reported here, so the caller has to assert that the snapshot
        // is visible.
        for (int i = 0; i < 400 && !view.snapshot()->isVisibleTo(&view); ++i) {
            QThread::msleep(5);
            test::drainEvents();
        }
    }
};

TEST_F(HandoffCardFixture, WaitingCardShowsItsOwnInstructionAndThreeActions)
{
    // With no hand-off in the live status, the waiting state below rests on the unresolved request
    // alone.
    status(JSON());
    auto view = make<ComputerHandoffCard>("h1", card());
    EXPECT_TRUE(view->shown().waiting);
    EXPECT_EQ(view->title()->text(), "Your turn on the computer");
    EXPECT_EQ(view->waitingLine()->text(), "Waiting for you");
    EXPECT_EQ(view->instruction()->text(), "Sign in to the bank");
    EXPECT_FALSE(view->snapshot()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->pill()->isVisibleTo(view.get()));
    // The casts give the list elements one common pointer type, without which the braced list
    // would not compile.
    for (QAbstractButton* button :
         {view->skipButton(), static_cast<QAbstractButton*>(view->doneButton()), static_cast<QAbstractButton*>(view->takeOverButton())})
        EXPECT_TRUE(button->isVisibleTo(view.get()));
    // The apostrophe is the curly one, U+2019, so a straight one in the label would fail here.
    EXPECT_EQ(view->doneButton()->text(), QString::fromUtf8("I\u2019m done"));
    EXPECT_EQ(view->takeOverButton()->fill(), look().toggleTint());
    EXPECT_FALSE(view->openButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->dot()->isPulsing());
}

TEST_F(HandoffCardFixture, ResolutionsNameTheirOutcomeInItsColour)
{
    // Both spellings of "cancelled" lead to the same words and colour, and a request that timed
    // out counts as done, in the success colour.
    const struct {
        QString resolution;
        QString words;
        QColor colour;
    } cases[] = {
        {"replied", "Answered", look().success()}, {"dismissed", "Skipped", look().info()},
        {"cancelled", "Canceled", look().danger()}, {"canceled", "Canceled", look().danger()},
        {"timed-out", "Done", look().success()},
    };
    auto view = make<ComputerHandoffCard>("h0", card("replied"));
    int n = 0;
    for (const auto& c : cases) {
        // One view is bound again under the ids h1 to h5, so each case also checks that nothing of
        // the previous outcome stays behind.
        bind(*view, QStringLiteral("h%1").arg(++n), card(c.resolution));
        EXPECT_FALSE(view->shown().waiting) << c.resolution.toStdString();
        EXPECT_EQ(view->pill()->text(), c.words);
        EXPECT_EQ(ComputerHandoffCard::outcomeColour(view->shown().ending, look()), c.colour);
        EXPECT_EQ(view->instruction()->colour(), ProcessColours::grey(look()));
        // An ended card offers to open the computer where a waiting one offers to take it over.
        EXPECT_TRUE(view->openButton()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->takeOverButton()->isVisibleTo(view.get()));
        EXPECT_EQ(view->panel()->accessibleName(), "Computer, " + c.words);
    }
}

TEST_F(HandoffCardFixture, TheLiveStatusWinsOnlyForItsOwnRequest)
{
    const QString snapshot = "data:image/png;base64," + QString::fromLatin1(handoffPng(32, 20).toBase64());
    // Another request's hand-off is ignored: the resolution decides.
    status(JSON::object({{"requestId", "other"}, {"instruction", "Elsewhere"}, {"snapshotDataUrl", snapshot}}));
    auto view = make<ComputerHandoffCard>("h1", card("replied"));
    EXPECT_FALSE(view->shown().waiting);
    EXPECT_EQ(view->pill()->text(), "Answered");

    // This request's hand-off makes the card wait, with its words and picture.
    status(JSON::object({{"requestId", "r1"}, {"instruction", "Type the code"}, {"snapshotDataUrl", snapshot}}));
    // The view was not bound again and its request still says "replied": a live hand-off with the
    // matching id "r1" outranks the resolution and replaces the instruction.
    EXPECT_TRUE(view->shown().waiting);
    EXPECT_EQ(view->instruction()->text(), "Type the code");
    settle(*view);
    ASSERT_TRUE(view->snapshot()->isVisibleTo(view.get()));
    // The size is that of the encoded picture, 32 by 20, not the size at which the card draws it.
    EXPECT_EQ(view->snapshot()->image().size(), QSize(32, 20));
    EXPECT_EQ(view->snapshot()->accessibleName(), "Take over the computer");

    // A click on the picture does what "Take over" does.
    QTest::mouseClick(view->snapshot(), Qt::LeftButton);
    test::drainEvents();
    // Asserted first because the next line dereferences it.
    ASSERT_TRUE(app.context->window().computer());
    EXPECT_EQ(*app.context->window().computer(), (WindowState::ComputerOpen{lines.agentId, std::nullopt}));
    EXPECT_GE(backend->count("rpc:ensureZezidudBox"), 1);
}

TEST_F(HandoffCardFixture, SkipAndDoneHandTheComputerBack)
{
    status(JSON());
    auto view = make<ComputerHandoffCard>("h1", card());
    QTest::mouseClick(view->skipButton(), Qt::LeftButton);
    test::drainEvents();
    // Skip and Done make the same call; only the trigger tells them apart, "dismissed" here and
    // "button" below.
    EXPECT_EQ(backend->lastArgs("rpc:handBackZezidudBox"),
              JSON::object({{"id", lines.agentId}, {"trigger", "dismissed"}}));
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(backend->lastArgs("rpc:handBackZezidudBox"), JSON::object({{"id", lines.agentId}, {"trigger", "button"}}));
    // The card itself waits for the service's word.
    EXPECT_TRUE(view->shown().waiting);
    // Handing back must not open the computer, as taking over does.
    EXPECT_FALSE(app.context->window().computer());
}

TEST_F(HandoffCardFixture, NeverWiderThan520PointsAndABlankInstructionShowsNothing)
{
    // The card is offered a width of 900, well above the limit, and an instruction of nothing but
    // whitespace, which must hide its text instead of leaving an empty line.
    auto view = make<ComputerHandoffCard>("h1", RequestCard::Computer{"r1", " \n\t ", std::nullopt}, 900);
    EXPECT_LE(view->panel()->width(), look().px(520));
    EXPECT_FALSE(view->instruction()->isVisibleTo(view.get()));
}

TEST_F(HandoffCardFixture, ADotStartsPulsingWhenWaitingTurnsOn)
{
    HandoffDot dot;
    // The first argument turns waiting on or off, and the last one is Reduce Motion.
    dot.set(false, Qt::blue, Qt::gray, look(), false);
    dot.show();
    test::drainEvents();
    EXPECT_FALSE(dot.isPulsing());
    dot.set(true, Qt::blue, Qt::gray, look(), false);
    // No events are drained after set, so a dot already on screen has to start its animation
    // within that call.
    EXPECT_TRUE(dot.isPulsing());
    EXPECT_TRUE(dot.isAnimating());
    // Reduce Motion keeps the ring still.
    HandoffDot still;
    still.set(true, Qt::blue, Qt::gray, look(), true);
    still.show();
    test::drainEvents();
    // The two questions differ: isPulsing tells that the dot stands for waiting, isAnimating that
    // its ring really moves.
    EXPECT_TRUE(still.isPulsing());
    EXPECT_FALSE(still.isAnimating());
}

} // namespace HandoffCardTests
