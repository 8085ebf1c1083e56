/*
 * Checks the notices drawn around the computer in two layers. The first tests hand made-up facts
 * to static choosers and compare the pill, title or words that come back, with no widget involved
 * apart from the progress ring. The later ones build the real widgets on the shared fixture,
 * change state through backend events and status updates, and read the widgets once the harness
 * clock has moved. Backend calls are held where the time between request and answer matters, so
 * that a busy state can be looked at before the call is answered or failed.
 */
#include "app/computer/private/ComputerBar.h"
#include "app/computer/ComputerPills.h"
#include "app/computer/RosterNotice.h"
#include "app/shell/AppContext.h"

#include "app/computer/ComputerAroundFixture.h"
#include "core/computer/RebuildDriver.h"
#include "core/store/ChatBook.h"
#include "core/store/ComputerStore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ComputerPillsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Kind = RebuildLock::Kind;
using Stage = RebuildLock::Stage;
using Pill = ComputerPills::Pill;

TEST(ComputerPillChoice, ReconnectWhileWaitingAndRebuildsInTheBackground)
{
    // These steps feed both the facts and, further down, the expected label and progress, so the
    // background row checks that the two are passed through without repeating their text.
    RebuildSteps steps(Kind::update, Stage::downloading, std::nullopt, {}, 40);
    struct Case {
        const char* name;
        // In the rows the third fact says that a message waits, the fourth that the connection is
        // live and the fifth that the rebuild runs in the background. Facts left out keep their
        // defaults.
        ComputerPills::Facts facts;
        std::optional<Pill> want;
    };
    // The waiting fact decides whether reconnecting shows: the first two reconnecting rows differ
    // in nothing else. For an update the background fact decides in the same way. The last row has
    // steps and runs in the background, yet gives no pill because its stage is empty.
    const Case cases[] = {
        {"free", {}, std::nullopt},
        {"reconnecting, nothing queued", {Kind::reconnecting, Stage::preparing, false, true}, std::nullopt},
        {"reconnecting, live", {Kind::reconnecting, Stage::preparing, true, true},
         Pill{"Checking connection", QString("Reconnecting"), std::nullopt, false}},
        {"reconnecting, down", {Kind::reconnecting, std::nullopt, true, false},
         Pill{"Reconnecting", std::nullopt, std::nullopt, false}},
        {"reconnecting, starting", {Kind::reconnecting, Stage::starting, true, true},
         Pill{"Pelmar's computer restarting", QString("Starting Pelmar's computer"), std::nullopt, false}},
        {"update in the foreground", {Kind::update, Stage::downloading, false, true, false, steps}, std::nullopt},
        {"update in the background", {Kind::update, Stage::downloading, false, true, true, steps},
         Pill{"Updating Pelmar's Computer", steps.steps[steps.activeIndex].label, steps.progress, true}},
        {"no stage yet", {Kind::reset, std::nullopt, false, true, true, steps}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputerPills::choose(c.facts), c.want) << c.name;

    // A bad index costs only the second line. The pill itself must still exist, as the result is
    // dereferenced here, so choose has to check the index before it reads a label.
    ComputerPills::Facts outside{Kind::update, Stage::downloading, false, true, true, steps};
    outside.steps.activeIndex = 9;
    EXPECT_FALSE(ComputerPills::choose(outside)->subtitle) << "a step outside the list shows no second line";
}

TEST(ComputerPillChoice, UpdatePillAndDiskTitle)
{
    using State = ComputerUpdatePill::State;
    struct Case {
        ComputerUpdatePill::Facts facts;
        State want;
    };
    // The first and third rows differ only in the second fact, which turns available into queued.
    // In the last two rows the first fact is false, and the second alone does not bring up the
    // pill.
    const Case cases[] = {
        {{true, true, false, false, true, true}, State::queued},
        {{true, true, true, false, false, false}, State::none}, // queued under a pending reset
        {{true, false, false, false, true, true}, State::available},
        {{false, true, false, false, true, false}, State::none},
        {{false, true, false, false, false, true}, State::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputerUpdatePill::choose(c.facts), c.want);

    // Only the exact lower-case word gives the critical title; with a capital letter it already
    // falls back to the milder one. An absent level gives no title at all.
    EXPECT_EQ(DiskBanner::titleFor(QString("hard")), "Computer is critically low on disk space");
    for (const char* level : {"Hard", "soft", ""})
        EXPECT_EQ(DiskBanner::titleFor(QString(level)), "Computer is low on disk space") << level;
    EXPECT_FALSE(DiskBanner::titleFor(std::nullopt));
}

TEST(ComputerPillChoice, RosterCardWords)
{
    using Facts = RosterCard::Facts;
    // The two sentences are kept apart because the second appears only where recovery is offered.
    // Its leading space joins them.
    const QString first = "Your agents are safe — they just can’t be loaded right now.";
    const QString second = " If it doesn’t come back on its own, recover it — your files and logins are kept.";
    struct Case {
        const char* name;
        Facts facts;
        QString title;
        QString explanation;
        bool recover;
    };
    // Refusal outranks the rest: its row also sets the second fact, which in the one-agent row
    // brings the recover offer. The third fact takes that offer away again.
    const Case cases[] = {
        {"refused", {true, true}, "Your computer isn’t set up",
         "Pelmar can’t set up a computer for this account yet. Setup starts automatically once this account has "
         "access.",
         false},
        {"group chat", {false, false}, "Can’t reach your computer", first, false},
        {"one agent", {false, true}, "Can’t reach your computer", first + second, true},
        {"blocked until restart", {false, true, true}, "Can’t reach your computer", first, false},
    };
    for (const Case& c : cases) {
        const RosterCard::Words words = RosterCard::words(c.facts);
        EXPECT_EQ(words.title, c.title) << c.name;
        EXPECT_EQ(words.explanation, c.explanation) << c.name;
        EXPECT_EQ(words.offerRecover, c.recover) << c.name;
        EXPECT_TRUE(words.showsRetry);
    }
    const RosterCard::Words recovering = RosterCard::words({false, true, false, true, true});
    EXPECT_EQ(recovering.recoverTitle, "Recovering…");
    EXPECT_FALSE(recovering.recoverEnabled);
    EXPECT_FALSE(recovering.showsRetry);
}

TEST(ComputerPillChoice, RingReadsItsValueUnclamped)
{
    test::AppHarness h(false);
    ProgressRing ring(h.context->theme());
    // Values outside 0 to 1 reach the text as they are: 1.5 reads 150% and -0.2 reads -20%.
    // Clamping in the setter would break both.
    ring.setProgress(1.5);
    EXPECT_EQ(ring.accessibleName(), "Progress");
    EXPECT_EQ(ring.accessibleDescription(), "150%");
    ring.setProgress(-0.2);
    EXPECT_EQ(ring.valueText(), "-20%");
}

using ComputerPillsView = ComputerAround;

TEST_F(ComputerPillsView, TheReconnectPillShowsOnlyWhileAMessageWaits)
{
    QWidget host;
    host.resize(1040, 760);
    ComputerPills pills(h.store(), h.context->theme(), &host);
    pills.setGeometry(host.rect());
    host.show();
    select("a1");
    h.service().apply(BackendEvent::Connection{true});
    h.advance(0ms);
    h.service().apply(BackendEvent::Connection{false});
    h.advance(3s);
    // Asserted first, so that a hidden pill below means that no message waits, and not that the
    // driver has yet to notice the loss.
    ASSERT_EQ(h.computers().rebuild().lock().kind, Kind::reconnecting);
    EXPECT_FALSE(pills.shown());
    EXPECT_TRUE(pills.isHidden());

    // The stream is down: the message waits in the outbox.
    ASSERT_TRUE(h.chats().sendMessage("hello", "a1"));
    h.advance(0ms);
    ASSERT_TRUE(h.service().waitingToSend());
    // The lines below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(pills.shown());
    EXPECT_EQ(pills.shown()->title, "Reconnecting");
    EXPECT_FALSE(pills.shown()->subtitle);
    EXPECT_TRUE(pills.testAttribute(Qt::WA_TransparentForMouseEvents)) << "the reconnect pill takes no clicks";
    EXPECT_TRUE(pills.pill()->spinner()->isVisibleTo(pills.pill()));
}

TEST_F(ComputerPillsView, DiskBannerOpensTheDiskSaverOnce)
{
    QWidget host;
    host.resize(600, 200);
    DiskBanner banner(h.store(), h.context->theme(), h.context->window(), &host);
    EXPECT_EQ(banner.sizeHint().height(), 0);
    status("a1", {{"diskPressure", JSON::object({{"level", "hard"}})}});
    EXPECT_EQ(banner.title(), "Computer is critically low on disk space");
    EXPECT_GT(banner.sizeHint().height(), 0);
    // The host has no layout, so the banner gets its height by hand, and only after a title has
    // raised the hint above zero.
    banner.setGeometry(0, 0, 560, banner.sizeHint().height());
    host.show();
    EXPECT_EQ(banner.button()->text(), "Go to Disk Saver");

    // Holding the reply keeps the banner launching until the answer is given below.
    auto created = backend->hold("rpc:createAgent");
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_TRUE(banner.launching());
    EXPECT_EQ(banner.button()->text(), "Opening Disk Saver…");
    EXPECT_FALSE(banner.button()->isEnabled());
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    // A disabled button swallows the second click, so the method is also called directly: it has
    // to refuse a second launch by itself. Click, click and call together make one request.
    banner.openDiskSaver();
    h.advance(0ms);
    EXPECT_EQ(backend->count("rpc:createAgent"), 1);

    created->answer(JSON::object({{"agent", JSON::object({{"id", "ds"}})}}));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_FALSE(banner.launching());
    EXPECT_TRUE(banner.button()->isEnabled());
    EXPECT_EQ(window().selected(), QString("ds"));
    EXPECT_EQ(window().opened(), 1);

    status("a1", {{"diskPressure", JSON::object({{"level", 3}})}});
    EXPECT_FALSE(banner.title()) << "a level that is no string shows no banner";
}

TEST_F(ComputerPillsView, DiskSaverOpensEvenIfTheBannerWentDuringTheWait)
{
    // Without a parent the banner belongs to the unique_ptr alone, so the reset below destroys it
    // while the request is still held.
    auto banner = std::make_unique<DiskBanner>(h.store(), h.context->theme(), h.context->window());
    status("a1", {{"diskPressure", JSON::object({{"level", "soft"}})}});
    auto created = backend->hold("rpc:createAgent");
    banner->openDiskSaver();
    h.advance(0ms);
    ASSERT_TRUE(banner->launching());
    banner.reset(); // the chat pane went to another chat, say
    // The answer comes after the widget is gone. Whatever runs then must work through objects that
    // outlive the banner, such as the window, and may not touch its members.
    created->answer(JSON::object({{"agent", JSON::object({{"id", "ds"}})}}));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_EQ(window().selected(), QString("ds"));
    EXPECT_EQ(window().opened(), 1);
}

TEST_F(ComputerPillsView, UpdatePillAsksOrCancels)
{
    QWidget foot;
    ComputerUpdatePill pill(h.store(), h.context->theme(), h.context->window(), &foot);
    EXPECT_EQ(pill.state(), ComputerUpdatePill::State::none);
    select("a1");
    status("a1", {{"imageUpdateAvailable", true}});
    ASSERT_EQ(pill.state(), ComputerUpdatePill::State::available);
    EXPECT_EQ(pill.toolTip(), "A new version of Pelmar's computer is available");
    EXPECT_EQ(pill.accessibleName(), pill.toolTip());
    pill.click();
    // The click only leaves an ask in the window state. The test then queues the update on the
    // driver itself.
    EXPECT_EQ(window().computerAsk(), (ComputerAsk{ComputerAsk::Kind::update, false}));

    h.computers().rebuild().queueUpdate();
    h.advance(0ms);
    ASSERT_EQ(pill.state(), ComputerUpdatePill::State::queued);
    EXPECT_EQ(pill.toolTip(), "Update queued — click to cancel");
    // When queued, the same click cancels at once: the queue is read with no clock step in
    // between.
    pill.click();
    EXPECT_FALSE(h.computers().rebuild().isUpdateQueued());
}

TEST_F(ComputerPillsView, RosterCardFollowsTheDriverAndAsksForTheRecovery)
{
    select("a1");
    RosterCard card(h.context->store(), h.context->theme(), h.context->window());
    card.resize(236, card.sizeHint().height());
    ASSERT_TRUE(card.shown().offerRecover);
    EXPECT_FALSE(card.recoverButton()->isHidden());
    card.recoverButton()->click();
    EXPECT_EQ(window().computerAsk(), (ComputerAsk{ComputerAsk::Kind::recover, true}));
    // The ask is dropped and the reset started on the driver directly, which shows that the card
    // follows the driver and not its own click.
    window().setComputerAsk(std::nullopt);

    auto held = backend->hold("forceRecreateTarnBox");
    h.computers().rebuild().requestReset();
    h.advance(0ms);
    EXPECT_EQ(card.recoverButton()->text(), "Recovering…");
    EXPECT_FALSE(card.recoverButton()->isEnabled());
    // A failed reset must not leave the card busy, so the button returns to its offer.
    held->fail(std::runtime_error("refused"));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_EQ(card.recoverButton()->text(), "Recover computer");

    select("g1");
    EXPECT_TRUE(card.recoverButton()->isHidden());
    EXPECT_EQ(card.explanation(), "Your agents are safe — they just can’t be loaded right now.");

    // Retry runs once while it runs.
    auto roster = backend->hold("listAgents");
    // Only the difference counts, since the roster may have been asked for before this point.
    const int before = backend->count("listAgents");
    card.retryButton()->click();
    h.advance(0ms);
    EXPECT_TRUE(card.retrying());
    EXPECT_TRUE(card.retryButton()->isHidden());
    // A hidden button still reacts to click(), so hiding it is not what keeps the second request
    // from going out.
    card.retryButton()->click();
    h.advance(0ms);
    EXPECT_EQ(backend->count("listAgents"), before + 1);
    roster->answer(JSON::object({{"agents", JSON::array({})}}));
    h.advance(1s);
    EXPECT_FALSE(card.retrying());
}

} // namespace ComputerPillsTests
