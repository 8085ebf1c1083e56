#include "app/state/PaneState.h"
#include "app/state/SidebarLayout.h"
#include "core/base/Clock.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

namespace PaneStateTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// A window on a screen, both in points, that records its frames.
class FakeWindow final : public WindowOps {
public:
    QRectF shown{100, 50, 900, 700};
    QRectF screen{0, 0, 1440, 900};
    bool full = false;
    bool hasWindow = true;
    int sets = 0;

    std::optional<QRectF> frame() const override
    {
        return hasWindow ? std::optional(shown) : std::nullopt;
    }
    bool isFullScreen() const override { return full; }
    std::optional<QRectF> available() const override { return screen; }
    void setFrame(const QRectF& frame) override
    {
        shown = frame;
        ++sets;
    }
};

class PaneStateTest : public ::testing::Test {
protected:
    TempDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    VirtualTime time;
    SidebarLayout layout{settings};
    FakeWindow* window = nullptr;
    std::unique_ptr<PaneState> pane;

    void SetUp() override { make(); }
    void TearDown() override
    {
        pane.reset();
        time.advance(1s);
        drainEvents();
    }
    void make()
    {
        pane = std::make_unique<PaneState>(settings, time);
        auto ops = std::make_unique<FakeWindow>();
        window = ops.get();
        pane->setWindowOps(std::move(ops));
    }
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        drainEvents();
    }
};

TEST_F(PaneStateTest, TheStoredWidthIsReadClampedAndWrittenInWholePoints)
{
    const struct {
        QVariant stored;
        double read;
    } reads[] = {{600, 480}, {100, 280}, {0, 480}, {-5, 480}, {QVariant(), 480}, {"wide", 480}, {350.5, 350.5},
                 {std::nan(""), 480}};
    for (const auto& c : reads)
        EXPECT_EQ(PaneState::storedWidth(c.stored), c.read) << c.stored.toString().toStdString();

    settings.setValue(PaneState::widthKey, 600);
    settings.setValue(PaneState::openKey, true);
    make();
    EXPECT_EQ(pane->width(), 480);
    EXPECT_TRUE(pane->isOpen());
    EXPECT_TRUE(pane->contentAlive()) << "an open pane comes back built";

    pane->setWidth(300.4);
    EXPECT_EQ(settings.value(PaneState::widthKey).toDouble(), 300);
    EXPECT_EQ(pane->width(), 300.4) << "the property keeps what was assigned";
    pane->setWidth(300.5);
    EXPECT_EQ(settings.value(PaneState::widthKey).toDouble(), 301);
}

TEST_F(PaneStateTest, OpeningTakesTheSidebarAndClosingGivesItBack)
{
    ASSERT_FALSE(layout.isCollapsed());
    pane->open(PaneState::Section::profile, layout);
    EXPECT_TRUE(pane->isOpen());
    EXPECT_TRUE(layout.isCollapsed());
    EXPECT_TRUE(pane->tookSidebar());
    EXPECT_TRUE(settings.value(PaneState::tookSidebarKey).toBool());

    // Another section on the open pane only switches.
    pane->open(PaneState::Section::computer, layout);
    EXPECT_EQ(pane->section(), PaneState::Section::computer);
    EXPECT_TRUE(pane->tookSidebar());

    pane->close(layout);
    EXPECT_FALSE(layout.isCollapsed());
    EXPECT_FALSE(pane->tookSidebar());

    // Collapsed before opening: it stays collapsed after closing.
    advance(300ms);
    layout.setCollapsed(true);
    pane->open(PaneState::Section::profile, layout);
    pane->close(layout);
    EXPECT_TRUE(layout.isCollapsed());

    // Expanded by the user while open: closing does not fold it again.
    advance(300ms);
    layout.setCollapsed(false);
    pane->open(PaneState::Section::profile, layout);
    layout.setCollapsed(false);
    pane->close(layout);
    EXPECT_FALSE(layout.isCollapsed());
}

TEST_F(PaneStateTest, TheTeardownWaitsAndAReopeningKeepsThePage)
{
    FlightOffer offer;
    offer.airline = QStringLiteral("Delta");
    layout.setCollapsed(true);
    pane->open(PaneState::Section::routines, layout);
    pane->close(layout);
    advance(200ms);
    pane->open(PaneState::Section::routines, layout);
    advance(1s);
    EXPECT_TRUE(pane->contentAlive());
    EXPECT_EQ(pane->section(), PaneState::Section::routines);

    // A flight shown again within the delay stays.
    pane->showFlight("row:1", offer, "a", layout);
    pane->close(layout);
    advance(100ms);
    pane->showFlight("row:1", offer, "a", layout);
    advance(1s);
    ASSERT_TRUE(pane->flight());
    EXPECT_EQ(pane->flight()->key, "row:1");
    EXPECT_TRUE(pane->isOpen());

    // After 240 ms the page goes and the section and flight are forgotten.
    pane->close(layout);
    advance(239ms);
    EXPECT_TRUE(pane->contentAlive());
    advance(1ms);
    EXPECT_FALSE(pane->contentAlive());
    EXPECT_EQ(pane->section(), PaneState::Section::profile);
    EXPECT_FALSE(pane->flight());
}

TEST_F(PaneStateTest, FlightsReplaceOneAnotherAndTheSameOneCloses)
{
    FlightOffer a, b;
    a.price = "$1";
    b.price = "$2";
    pane->showFlight("r:0", a, "x", layout);
    EXPECT_TRUE(pane->isOpen());
    pane->showFlight("r:1", b, "x", layout);
    EXPECT_EQ(pane->flight()->offer, b);
    EXPECT_TRUE(pane->isOpen());
    pane->showFlight("r:1", b, "x", layout);
    EXPECT_FALSE(pane->isOpen());
    // Opening a closed pane on a section forgets the flight.
    pane->open(PaneState::Section::profile, layout);
    EXPECT_FALSE(pane->flight());
}

TEST_F(PaneStateTest, TheWindowGrowsForThePaneAndShrinksBackUnlessResized)
{
    // 900 wide needs 480 + 512 = 992: grown by 92.
    pane->open(PaneState::Section::profile, layout);
    EXPECT_EQ(window->shown.width(), 992);
    ASSERT_TRUE(pane->grew());
    EXPECT_EQ(*pane->grew(), (PaneState::Growth{92, 992}));
    pane->close(layout);
    advance(300ms);
    EXPECT_EQ(window->shown.width(), 900);
    EXPECT_FALSE(pane->grew());

    // Resized within 2 points still counts as untouched; beyond, it stays.
    pane->open(PaneState::Section::profile, layout);
    window->shown.setWidth(994);
    pane->close(layout);
    advance(300ms);
    EXPECT_EQ(window->shown.width(), 902);
    window->shown.setWidth(900);
    pane->open(PaneState::Section::profile, layout);
    window->shown.setWidth(1100);
    pane->close(layout);
    advance(300ms);
    EXPECT_EQ(window->shown.width(), 1100);

    // At the screen's right edge the window moves left; never past the
    // screen; never in full screen.
    make();
    window->shown = QRectF(1000, 0, 400, 700);
    pane->open(PaneState::Section::profile, layout);
    EXPECT_EQ(window->shown, QRectF(448, 0, 992, 700));
    make();
    window->screen = QRectF(0, 0, 800, 900);
    window->shown = QRectF(0, 0, 600, 700);
    pane->open(PaneState::Section::profile, layout);
    EXPECT_EQ(window->shown.width(), 800);
    make();
    window->full = true;
    pane->open(PaneState::Section::profile, layout);
    EXPECT_EQ(window->sets, 0);
    // A visible pane does not grow the window again.
    make();
    pane->setVisible(true);
    pane->open(PaneState::Section::profile, layout);
    EXPECT_EQ(window->sets, 0);
}

TEST_F(PaneStateTest, DragsProposeWidthsWithinTheRoomAndCloseBelowTheMinimum)
{
    // From 480 by +250: 230 proposed, below 244.
    pane->drag(100, 1200, 88);
    pane->drag(250, 1200, 88);
    EXPECT_TRUE(pane->dragCloses());
    EXPECT_EQ(pane->dragWidth(), 280);
    EXPECT_EQ(pane->width(), 480);
    pane->endDrag();
    EXPECT_FALSE(pane->dragWidth());
    EXPECT_FALSE(pane->dragCloses());

    pane->setWidth(300);
    pane->drag(-100, 1200, 88);
    EXPECT_EQ(pane->dragWidth(), 400);
    pane->endDrag();
    // Window 900, sidebar 88: room 388.
    pane->drag(-300, 900, 88);
    EXPECT_EQ(pane->dragWidth(), 388);
    pane->endDrag();
    // A room below the minimum still gives 280.
    pane->drag(-300, 600, 88);
    EXPECT_EQ(pane->dragWidth(), 280);
}

TEST_F(PaneStateTest, SelectionChangesKeepARequestedSectionOnly)
{
    pane->setSection(PaneState::Section::computer);
    pane->setRoutineRequest(QStringLiteral("r1"));
    pane->setRequest(PaneState::Request{"b", PaneState::Section::routines});
    pane->agentChanged(QStringLiteral("b"));
    EXPECT_EQ(pane->section(), PaneState::Section::routines);
    EXPECT_EQ(pane->routineRequest(), QStringLiteral("r1"));
    EXPECT_FALSE(pane->request());

    pane->setRequest(PaneState::Request{"b", PaneState::Section::routines});
    pane->agentChanged(QStringLiteral("c"));
    EXPECT_EQ(pane->section(), PaneState::Section::profile);
    EXPECT_FALSE(pane->routineRequest());
    EXPECT_FALSE(pane->request());
    pane->agentChanged(std::nullopt);
    EXPECT_EQ(pane->section(), PaneState::Section::profile);
}

TEST_F(PaneStateTest, WideningForTheSidebarMakesRoomOnlyWhileThePaneShows)
{
    layout.setCollapsed(true);
    pane->widenForSidebar(layout);
    EXPECT_EQ(window->sets, 0);
    pane->setVisible(true);
    // 320 + 424 + 480 = 1224 from 900.
    pane->widenForSidebar(layout);
    EXPECT_EQ(window->shown.width(), 1224);
    EXPECT_FALSE(pane->grew()) << "only opening records growth";
}

} // namespace PaneStateTests
