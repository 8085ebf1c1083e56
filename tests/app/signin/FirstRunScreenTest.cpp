// The first run offscreen, over the store on a scripted backend and
// virtual time.

#include "app/shell/ViewParts.h"
#include "app/signin/FirstRunScreen.h"

#include "app/shell/AppContext.h"
#include "app/state/DesktopSession.h"
#include "app/state/WindowState.h"
#include "core/backend/BackendEvent.h"
#include "core/gateway/GatewayError.h"
#include "core/onboarding/FirstRunState.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/store/ServiceLink.h"

#include "../AppHarness.h"
#include "support/FakeBackend.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace FirstRunScreenTests {

using namespace pelmar;
using namespace pelmar::test;
using Phase = DesktopSession::Phase;

namespace {

// The screen is not built in SetUp but by show(), so that a test can script answers, hold requests
// or record an agent before the screen asks for anything.
class FirstRunScreenTest : public ::testing::Test {
protected:
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    std::unique_ptr<FirstRunScreen> screen;

    void SetUp() override
    {
        // A new account by default: no agents and no host settings. Tests that need another
        // account replace these before show().
        backend->setFallback("rpc:countAgents", {JSON(0.0)});
        backend->setFallback("rpc:getHostSettings", {JSON::object({})});
        launch(app.service().connect(backend));
        drainEvents();
        // The session starts in the first run, so a test can see the screen itself move it to
        // signedIn.
        app.context->session().setPhase(Phase::firstRun);
    }

    void TearDown() override
    {
        // The screen is built on parts of the context, so it goes before the service under it is
        // reset.
        screen.reset();
        app.service().resetAll();
        drainEvents();
    }

    void show()
    {
        screen = std::make_unique<FirstRunScreen>(firstRunParts(*app.context));
        screen->resize(1040, 760);
        screen->show();
        drainEvents();
    }

    // Valid only after show(); until then there is no screen to ask.
    NameField* field() const { return screen->nameScreen()->field(); }
};

} // namespace

TEST_F(FirstRunScreenTest, TheNameStepTakesFocusLateKeepsSixtyCharactersAndSendsTheCleanName)
{
    backend->answer("api:user/profile", JSON::object({{"suggestedName", "Sam"}}));
    show();
    EXPECT_EQ(field()->text(), "Sam") << "a name proposed before any keystroke fills the field";
    EXPECT_NE(screen->focusWidget(), field());
    // The focus comes exactly 450 ms after the screen shows: not yet at 449, there one millisecond
    // later. The clock is virtual, so the boundary can be tested to the millisecond.
    app.advance(std::chrono::milliseconds(449));
    EXPECT_NE(screen->focusWidget(), field());
    app.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(screen->focusWidget(), field());

    // Blank is not usable: dimmed, and neither the button nor Return submits.
    field()->clear();
    QTest::keyClicks(field(), "   ");
    EXPECT_DOUBLE_EQ(screen->nameScreen()->continueButton()->drawnOpacity(), 0.45);
    QTest::mouseClick(screen->nameScreen()->continueButton(), Qt::LeftButton);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(screen->isLeaving());

    field()->clear();
    // Of 80 characters typed the first 60 stay and the rest are dropped; a name that is too long
    // is cut, not refused.
    QTest::keyClicks(field(), QString(80, u'x'));
    EXPECT_EQ(field()->text(), QString(60, u'x'));

    field()->clear();
    // Spaces at the ends go and a run of them inside becomes one, so "  Mira   Vale " is sent as
    // "Mira Vale".
    QTest::keyClicks(field(), "  Mira   Vale ");
    EXPECT_DOUBLE_EQ(screen->nameScreen()->continueButton()->drawnOpacity(), 1.0);
    QTest::keyClick(field(), Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(screen->isLeaving());
    EXPECT_EQ(backend->lastArgs("api:user/name").find(u"body")->find(u"name")->stringValue(), "Mira Vale");
}

// The profile is held until "Jo" is typed, then proposes "Joanna". An answer that late must not
// overwrite what the user has begun.
TEST_F(FirstRunScreenTest, AProposedNameAfterTheFirstKeystrokeIsDropped)
{
    const auto profile = backend->hold("api:user/profile");
    show();
    QTest::keyClicks(field(), "Jo");
    profile->answer(JSON::object({{"preferredName", "Joanna"}}));
    drainEvents();
    EXPECT_EQ(field()->text(), "Jo");
}

TEST_F(FirstRunScreenTest, TheStatusLineFollowsTheComputerUntilItAnswers)
{
    // With the agent count unanswered the set-up can't go on, so the status line has only the
    // computer's events to follow.
    const auto count = backend->hold("rpc:countAgents");
    show();
    QTest::keyClicks(field(), "Mira");
    QTest::keyClick(field(), Qt::Key_Return);
    HandOffLine* line = screen->handOffLine();
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->statusText(), "Setting up your Pelmar…");

    // While a pull is under way its progress wins over the hibernated state, and 42.5 is rounded
    // to 43%. The next event has the same state without a pull, and so the line speaks of waking.
    app.service().apply(BackendEvent::Computer{
        JSON::object({{"agentId", "a1"}, {"state", "hibernated"}, {"pull", JSON::object({{"percent", 42.5}})}})});
    EXPECT_EQ(line->statusText(), "Setting up your Pelmar… 43%");
    app.service().apply(BackendEvent::Computer{JSON::object({{"agentId", "a1"}, {"state", "hibernated"}})});
    EXPECT_EQ(line->statusText(), "Waking your computer…");

    // The hold has to come before the count is answered; otherwise the fallback would answer the
    // settings at once and the "ready" text would pass unseen.
    const auto settings = backend->hold("rpc:getHostSettings"); // the set-up waits there once ready
    count->answer(JSON(0.0));
    drainEvents();
    EXPECT_EQ(line->statusText(), "Getting your team ready…") << "ready wins, even while hibernated";
    // Lets the waiting set-up run to its end before the fixture takes the screen down.
    settings->answer(JSON::object({{"hasSeenOnboarding", true}}));
    app.advance(std::chrono::milliseconds(2000));
}

TEST_F(FirstRunScreenTest, AFailureShowsOnlyAfterTheNameAndReturnTriesAgain)
{
    // The scripted replies are used in order: the first attempt to create the agent fails, and the
    // second gets "a1".
    backend->fail("rpc:createAgent", GatewayError("The computer is busy.", false));
    backend->answer("rpc:createAgent", JSON::object({{"agent", JSON::object({{"id", "a1"}})}}));
    show();
    app.advance(std::chrono::milliseconds(2000)); // the set-up runs and fails behind the name step
    // The set-up runs while the name is being typed, so its failure is kept back until there is a
    // line to show it on.
    EXPECT_TRUE(screen->nameScreen()->isVisible());
    EXPECT_FALSE(screen->handOffLine()->isVisible());

    QTest::keyClicks(field(), "Mira");
    QTest::keyClick(field(), Qt::Key_Return);
    app.advance(std::chrono::milliseconds(2000));
    HandOffLine* line = screen->handOffLine();
    ASSERT_TRUE(line->isVisible());
    ASSERT_TRUE(line->error());
    EXPECT_EQ(line->errorLabel()->text(), "The computer is busy.");
    EXPECT_TRUE(line->retryButton()->isVisible());

    QTest::keyClick(line, Qt::Key_Return);
    // The error goes at the key press, before the clock moves, so the old message doesn't stand
    // beside the new attempt.
    EXPECT_FALSE(line->error());
    app.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(app.context->session().phase(), Phase::signedIn);
    EXPECT_EQ(app.context->window().selected(), "a1");
    EXPECT_EQ(app.context->window().opened(), 1);
    // One failed call and one retry. A third would mean that the set-up had also tried again by
    // itself.
    EXPECT_EQ(backend->count("rpc:createAgent"), 2);
}

TEST_F(FirstRunScreenTest, ASetUpThatReturnedFirstFinishesAtSubmitWithoutTheStatusLine)
{
    app.firstRunStore().firstRun().agentId = QStringLiteral("a7"); // made by an earlier run: only started now
    show();
    // Time enough for the set-up to finish, yet the phase must not change: the screen waits for
    // the name as well.
    app.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(app.context->session().phase(), Phase::firstRun);
    QTest::keyClicks(field(), "Mira");
    QTest::keyClick(field(), Qt::Key_Return);
    // Checked right after Return with no events drained: with the set-up already done, submitting
    // ends the first run within the key press.
    EXPECT_EQ(app.context->session().phase(), Phase::signedIn);
    EXPECT_EQ(app.context->window().selected(), "a7");
    EXPECT_FALSE(screen->handOffLine()->isVisible());
}

TEST_F(FirstRunScreenTest, AnAccountAlreadySetUpEndsWithoutASelection)
{
    // Agents already exist, so the set-up creates none and has none to select; the first run still
    // ends signed in.
    backend->setFallback("rpc:countAgents", {JSON(3.0)});
    show();
    QTest::keyClicks(field(), "Mira");
    QTest::keyClick(field(), Qt::Key_Return);
    app.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(app.context->session().phase(), Phase::signedIn);
    EXPECT_FALSE(app.context->window().selected());
    EXPECT_EQ(backend->count("rpc:createAgent"), 0);
}

} // namespace FirstRunScreenTests
