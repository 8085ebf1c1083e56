/*
 * Checks the small preview of an agent's screen and the arrow drawn over it. The preview tests
 * build a preview for an agent, drive it by page phases, clicks and status updates, and read which
 * of its states it shows. The overlay tests hand over pointers one by one, stamped from the
 * harness clock, and check where the arrow stands, whether it glides and when it presses. Presses
 * follow that clock, so the tests step it to the exact millisecond, while the resize glide and the
 * painting are awaited through the event loop.
 */
#include "app/computer/private/AgentPointerOverlay.h"
#include "app/computer/private/ComputerAttention.h"
#include "app/computer/private/ComputerBar.h"
#include "app/computer/private/ComputerPlaceholderView.h"
#include "app/computer/ComputerPreview.h"
#include "app/shell/ViewParts.h"
#include "app/shell/AppContext.h"
#include "app/ui/Theme.h"

#include "app/computer/ComputerAroundFixture.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ComputerPreviewTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// The path value has a query of its own, percent-encoded so that it stays a single parameter of
// the page.
const QString previewAddress = QStringLiteral("https://box.example/vnc/index.html?path=websockify%3Ftoken%3Dt");

class ComputerPreviewView : public ComputerAround {
protected:
    // As a fixture member the host outlives the previews held by a test's locals. Each preview is
    // deleted first and leaves the host's child list, so it is not deleted twice.
    QWidget host;

    void SetUp() override
    {
        ComputerAround::SetUp();
        host.resize(360, 400);
        host.show();
    }
    std::unique_ptr<ComputerPreview> preview(const QString& id)
    {
        auto made = std::make_unique<ComputerPreview>(computerModels(*h.context), id, &host);
        made->setGeometry(0, 0, 320, made->heightForWidth(320));
        // A child added to a parent that is already on screen stays hidden until it is shown
        // itself.
        made->show();
        return made;
    }
    // Gives the agent a screen address, with which a new preview starts out connecting. The extra
    // fields are taken by value, so the caller's object stays as it was.
    void running(const QString& id, JSON::Object extra = {})
    {
        extra.insert("vncUrl", previewAddress);
        status(id, extra);
    }
};

TEST_F(ComputerPreviewView, AScreenThatDoesNotConnectGetsTheStuckNote)
{
    running("a1");
    auto late = preview("a1");
    ASSERT_EQ(late->shows(), ComputerPreview::Shows::connecting);
    EXPECT_FALSE(late->spinner()->isHidden());
    // The two steps pin the limit: at 20049 ms the wait is still quiet, at 20050 ms the note is
    // there.
    h.advance(20049ms);
    EXPECT_FALSE(late->stuck());
    h.advance(1ms);
    EXPECT_TRUE(late->stuck());
    EXPECT_TRUE(late->stuckNote().startsWith("The computer's screen isn't connecting. ")) << late->stuckNote().toStdString();
    // The page gives up: the note and the spinner give way.
    late->setPhase("unavailable");
    EXPECT_EQ(late->shows(), ComputerPreview::Shows::unavailable);
    EXPECT_EQ(late->unavailableText(), "Screen preview unavailable");
    EXPECT_TRUE(late->stuckNote().isEmpty());
    EXPECT_FALSE(late->stuck());
    EXPECT_TRUE(late->spinner()->isHidden());
    late.reset();

    auto inTime = preview("a1");
    // Connecting 50 ms before the limit ends the wait for good: at 21000 ms in all there is still
    // no note.
    h.advance(20000ms);
    inTime->setPhase("connected");
    h.advance(1000ms);
    EXPECT_FALSE(inTime->stuck());
    EXPECT_EQ(inTime->shows(), ComputerPreview::Shows::live);
    EXPECT_TRUE(inTime->screenShown());
    EXPECT_TRUE(inTime->spinner()->isHidden());
    // "disconnected" leaves it live; "starting" spins again, with a new wait.
    inTime->setPhase("disconnected");
    EXPECT_EQ(inTime->shows(), ComputerPreview::Shows::live);
    inTime->setPhase("starting");
    EXPECT_EQ(inTime->shows(), ComputerPreview::Shows::connecting);
    // The whole 20050 ms pass again before the note returns, so no time is carried over from the
    // first wait.
    h.advance(20050ms);
    EXPECT_TRUE(inTime->stuck());
}

TEST_F(ComputerPreviewView, NamesHelpersAndOpening)
{
    auto nameless = preview("a2");
    EXPECT_EQ(nameless->caption(), "This agent's screen");
    nameless.reset();

    running("a1");
    // The title of this running helper becomes the open button's name and tooltip, and its id goes
    // along when the full view opens.
    h.service().apply(BackendEvent::Subagents{"a1", {JSON::object({{"subagentId", "h1"},
                                                                  {"status", "running"},
                                                                  {"subagentType", "computerUse"},
                                                                  {"title", "Booking flights"}})}});
    h.advance(0ms);
    auto shown = preview("a1");
    EXPECT_EQ(shown->caption(), "Ada's screen");
    EXPECT_EQ(shown->openButton()->accessibleName(), "Booking flights");
    EXPECT_EQ(shown->openButton()->toolTip(), "Booking flights");
    // The pill shows only while hovered or focused.
    shown->openButton()->clearFocus();
    // The real cursor could be anywhere, so a Leave event is sent to put hovering in a known
    // state. Focus alone must then bring up the pill.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shown->openButton(), &leave);
    EXPECT_FALSE(shown->hovering());
    EXPECT_FALSE(shown->pillShown());
    shown->openButton()->setFocus();
    EXPECT_TRUE(shown->pillShown());

    const int ensures = backend->count("rpc:ensureZezidudBox");
    // A click on the spinner reaches the open button.
    QTest::mouseClick(shown->spinner()->parentWidget(), Qt::LeftButton, {},
                      shown->spinner()->geometry().center());
    h.advance(0ms);
    ASSERT_TRUE(window().computer());
    EXPECT_EQ(*window().computer(), (WindowState::ComputerOpen{"a1", QString("h1")}));
    EXPECT_EQ(backend->count("rpc:ensureZezidudBox"), ensures + 1);
    // While the full view shows this agent the box stays empty.
    EXPECT_EQ(shown->shows(), ComputerPreview::Shows::openElsewhere);
    EXPECT_FALSE(shown->screen());
    EXPECT_TRUE(shown->spinner()->isHidden());
    EXPECT_TRUE(shown->placeholder()->isHidden());
    EXPECT_FALSE(shown->pillShown());
    // Thirty seconds is well past the 20050 ms limit, so a wait left running after the full view
    // opened would show its note here.
    h.advance(30s);
    EXPECT_TRUE(shown->stuckNote().isEmpty());
}

TEST_F(ComputerPreviewView, NoScreenShowsThePlaceholderOrTheSymbol)
{
    status("a1", {{"state", "hibernated"}});
    auto asleep = preview("a1");
    EXPECT_EQ(asleep->shows(), ComputerPreview::Shows::symbol);
    // The same preview is kept while the status changes, which shows that it moves from symbol to
    // placeholder without being built again.
    status("a1", {{"state", "starting"}, {"pull", JSON::object({{"percent", 40}})}});
    ASSERT_EQ(asleep->shows(), ComputerPreview::Shows::placeholder);
    EXPECT_EQ(asleep->placeholder()->message(), "Setting up the computer");
}

TEST_F(ComputerPreviewView, TheAttentionCardAnswersEachPress)
{
    struct Case {
        QString id;
        QString instruction;
        QString body;
    };
    // An instruction of nothing but white space counts as missing and gives way to a sentence with
    // the agent's name, or a general one for an agent without a name. Real text is shown
    // untrimmed, outer spaces included.
    for (const Case& c : {Case{"a1", " \n ", "Ada needs you"}, Case{"a2", "", "This agent needs you"},
                          Case{"a1", "  Sign in  ", "  Sign in  "}}) {
        status(c.id, {{"handoff", JSON::object({{"requestId", "r1"}, {"instruction", c.instruction}})}});
        auto shown = preview(c.id);
        ASSERT_TRUE(shown->attention());
        EXPECT_EQ(shown->attention()->body(), c.body);
    }

    // The last row left a1 with a handoff, so a new preview has its card from the start.
    auto shown = preview("a1");
    ComputerAttention* card = shown->attention();
    const int before = backend->count("rpc:handBackZezidudBox");
    QTest::mouseClick(card->skipButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(backend->lastArgs("rpc:handBackZezidudBox"), JSON::object({{"id", "a1"}, {"trigger", "dismissed"}}));
    // Each press sends its own call, even a repeated one: one skip and two continues make the
    // three counted below. The trigger tells them apart, dismissed for skip and button for
    // continue.
    QTest::mouseClick(card->continueButton(), Qt::LeftButton);
    QTest::mouseClick(card->continueButton(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(backend->lastArgs("rpc:handBackZezidudBox"), JSON::object({{"id", "a1"}, {"trigger", "button"}}));
    EXPECT_EQ(backend->count("rpc:handBackZezidudBox"), before + 3);
    EXPECT_EQ(shown->attention(), card) << "a press does not hide the card";
    // A status without a handoff is what removes the card. The raw pointer taken above must not be
    // used after this.
    status("a1");
    EXPECT_FALSE(shown->attention());
}

// --- The pointer ----------------------------------------------------------------

AgentPointer pointerAt(double x, double y, const QString& type, const QDateTime& at)
{
    AgentPointer pointer;
    pointer.x = x;
    pointer.y = y;
    pointer.type = type;
    pointer.at = at;
    return pointer;
}

// Keeps the regions the overlay was asked to paint.
struct PaintRegions : QObject {
    QList<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type is checked before the cast, as only a paint event carries a region. Returning
        // false lets the overlay paint as usual.
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

TEST(AgentPointerOverlayTest, ScaleFollowsTheWidth)
{
    AppHarness h(false);
    struct Case {
        int width;
        double scale;
        double pressed;
    };
    // Four times the width gives only 2.4 times the scale, so the arrow does not simply grow with
    // the overlay. Pressed, it shrinks to three quarters: 0.6375 becomes 0.478125.
    for (const Case& c : {Case{320, 0.6375, 0.478125}, Case{1280, 1.53, 1.1475}}) {
        AgentPointerOverlay overlay(h.context->theme(), h.time);
        // Multiplying first keeps the integer division exact: 320 gives 200 and 1280 gives 800.
        overlay.resize(c.width, c.width * 5 / 8);
        overlay.setPointer(pointerAt(1280, 800, "click", h.time.now()));
        EXPECT_DOUBLE_EQ(overlay.scale(), c.scale);
        EXPECT_EQ(overlay.target(), QPointF(c.width, c.width * 5 / 8)) << "the bottom-right corner";
        h.advance(500ms);
        ASSERT_TRUE(overlay.pressed());
        EXPECT_DOUBLE_EQ(overlay.scale(), c.pressed);
        h.advance(150ms);
        EXPECT_FALSE(overlay.pressed());
    }
}

TEST(AgentPointerOverlayTest, ClicksPressOnceTheGlideHasEnded)
{
    AppHarness h(false);
    AgentPointerOverlay overlay(h.context->theme(), h.time);
    overlay.resize(320, 200);
    // An absent pointer before the first real one does not count as a move, so the count below is
    // one.
    overlay.setPointer(std::nullopt);
    overlay.setPointer(pointerAt(100, 100, "move", h.time.now()));
    EXPECT_EQ(overlay.moves(), 1);
    EXPECT_FALSE(overlay.gliding()) << "the first place is drawn in place";

    overlay.setPointer(pointerAt(640, 400, "move", h.time.now()));
    EXPECT_TRUE(overlay.gliding());
    h.advance(200ms);
    // The click comes 200 ms into the glide and at the same place, so it starts no new one. The
    // press waits for the 500 ms mark of the move, 300 ms after the click, and is over at 650 ms.
    overlay.setPointer(pointerAt(640, 400, "click", h.time.now()));
    h.advance(299ms);
    EXPECT_FALSE(overlay.pressed());
    h.advance(1ms);
    EXPECT_TRUE(overlay.pressed()) << "0.3 s after the click";
    h.advance(150ms);
    EXPECT_FALSE(overlay.pressed());

    // A click at the last move's place 0.8 s after it presses at once.
    h.advance(350ms);
    overlay.setPointer(pointerAt(640, 400, "click", h.time.now()));
    h.advance(0ms);
    EXPECT_TRUE(overlay.pressed());
    h.advance(150ms);

    // Other types never press; an absent pointer leaves the arrow.
    overlay.setPointer(pointerAt(10, 10, "drag", h.time.now()));
    h.advance(2s);
    EXPECT_FALSE(overlay.pressed());
    // The last place is kept when the pointer goes absent, so the arrow still stands at the drag's
    // position.
    overlay.setPointer(std::nullopt);
    ASSERT_TRUE(overlay.shown());
    EXPECT_EQ(overlay.shown()->x, 10);
}

TEST(AgentPointerOverlayTest, ResizingGlidesOnceThePointerHasBeenTakenTwice)
{
    AppHarness h(false);
    AgentPointerOverlay overlay(h.context->theme(), h.time);
    overlay.resize(320, 200);
    overlay.show(); // a shown widget hears of its resizes at once
    overlay.setPointer(pointerAt(640, 400, "move", h.time.now()));
    overlay.resize(640, 400);
    EXPECT_FALSE(overlay.gliding()) << "one value taken: the arrow follows the size in place";
    EXPECT_EQ(overlay.drawnPoint(), QPointF(320, 200));

    // The later time makes this a new value, so the count rises to two although the place is
    // unchanged. From then on a resize glides.
    overlay.setPointer(pointerAt(640, 400, "move", h.time.now().addMSecs(1)));
    ASSERT_EQ(overlay.moves(), 2);
    EXPECT_FALSE(overlay.gliding()) << "the same place again is no move";
    overlay.resize(320, 200);
    EXPECT_EQ(overlay.target(), QPointF(160, 100));
    EXPECT_TRUE(overlay.gliding());
    EXPECT_EQ(overlay.drawnPoint(), QPointF(320, 200)) << "it sets off from where it stood";
    // The harness clock is not moved here: the glide runs out in real time while the event loop
    // turns, hence a wait with an upper bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.gliding(); }, 2000));
    EXPECT_EQ(overlay.drawnPoint(), QPointF(160, 100));
}

TEST(AgentPointerOverlayTest, RepaintsOnlyTheArrowAndLetsClicksThrough)
{
    AppHarness h(false);
    QWidget host;
    host.resize(320, 200);
    // Created before the overlay, the button lies beneath it in the stacking order and covers the
    // same area.
    auto* below = new QPushButton(&host);
    below->setGeometry(host.rect());
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    auto* overlay = new AgentPointerOverlay(h.context->theme(), h.time, &host);
    overlay->setGeometry(host.rect());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The click goes to the window and not to the button, so Qt itself picks the widget under the
    // point. Sent straight to the button it would arrive even if the overlay blocked it.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(160, 100));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    delete below;

    // With reduced motion the arrow jumps, so only two places need repainting. A glide would also
    // paint the places in between.
    h.context->theme().setReduceMotion(true);
    overlay->setPointer(pointerAt(100, 100, "move", h.time.now()));
    // Pending paints, those from deleting the button included, are worked off before the filter is
    // installed, so that it records only the next move.
    QApplication::processEvents();
    const QRect before = overlay->arrowRect().toAlignedRect();
    PaintRegions paints;
    overlay->installEventFilter(&paints);
    overlay->setPointer(pointerAt(1000, 600, "move", h.time.now()));
    QApplication::processEvents();
    ASSERT_FALSE(paints.regions.isEmpty());
    const QRect after = overlay->arrowRect().toAlignedRect();
    // The arrow goes from 25, 25 to 250, 150 in the overlay, and four pixels of slack are allowed
    // around both places. Repainting the whole overlay would leave a remainder after the
    // subtraction and fail.
    const QRegion allowed = QRegion(before.adjusted(-4, -4, 4, 4)) + after.adjusted(-4, -4, 4, 4);
    for (const QRegion& region : paints.regions)
        EXPECT_EQ(region.subtracted(allowed), QRegion()) << "only the arrow's old and new places";
}

} // namespace ComputerPreviewTests
