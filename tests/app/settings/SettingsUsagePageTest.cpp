/*
 * Runs the usage settings page, its plan group and its meter bar against a fake backend and a
 * clock the tests move by hand. A test prepares the backend's answers, shows the page or refreshes
 * the store, calls `h.advance` so that pending work is carried out, and then checks what the rows
 * display. Requests that are held stay open until the test answers or fails them, which makes the
 * states in between observable. Billing portals work the same way: `Portals` keeps each one's end
 * callback, and the action stays in progress until the test calls `close`. Answers and holds have
 * to be in place before the step that sends the request.
 */
#include "app/settings/private/SettingsUsagePage.h"

#include "../AppHarness.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/PendingAlert.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopBillingPage.h"
#include "app/ui/Look.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/account/PelmarAPIError.h"
#include "core/account/PhoneUpgrade.h"
#include "core/account/UsageLoad.h"
#include "core/store/AccountStore.h"
#include "core/store/ServiceLink.h"
#include "support/FakeBackend.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace SettingsUsagePageTests {

using namespace pelmar;
using namespace pelmar::test;

// Catches what the page hands the desktop to open.
class OpenedPages final : public QObject {
    Q_OBJECT

public:
    // In order of arrival. The row test clears this before each click, so the list then holds what
    // that one click opened.
    QList<QUrl> urls;
public Q_SLOTS:
    // `QDesktopServices` calls this through the meta-object by the name given to `setUrlHandler`,
    // so it must stay a slot called `open` that takes one `QUrl`.
    void open(const QUrl& url) { urls.append(url); }
};

// Billing portals the test ends by hand.
struct Portals {
    // One callback for each started browser, in order of starting. Entries are emptied but not
    // removed, so an index stays valid: the second portal is index 1 even after the first was
    // closed.
    std::vector<BrowserSignIn::Ended> opened;

    std::unique_ptr<BrowserSignIn> make()
    {
        // Opens nothing and only hands its callback to the owner. It holds a reference, so the
        // `Portals` must still exist when `start` is called.
        class Browser final : public BrowserSignIn {
        public:
            explicit Browser(Portals& owner) : m_owner(owner) {}
            bool start(const QUrl&, Ended ended) override
            {
                m_owner.opened.push_back(std::move(ended));
                // Reporting a successful start leaves the billing action in progress until `close`
                // runs the callback.
                return true;
            }
            // Leaves the stored callback where it is, so `close` can still run it afterwards.
            void cancel() override {}

        private:
            Portals& m_owner;
        };
        return std::make_unique<Browser>(*this);
    }
    void close(std::size_t index)
    {
        // The callback is moved out before it runs. A second `close` of the same index therefore
        // does nothing, and a callback that starts another portal may grow the vector without
        // disturbing the one being run. `at` throws if no such portal was opened.
        if (auto ended = std::exchange(opened.at(index), nullptr))
            ended(std::nullopt);
    }
};

// A date the service would send, `seconds` from the harness's now.
QString usagePageDate(const QDateTime& now, qint64 seconds)
{
    // `Qt::ISODate` writes whole seconds, so any milliseconds in `now` are lost. Expected texts
    // should not hang on less than a second.
    return now.addSecs(seconds).toString(Qt::ISODate);
}

// Gives each test a connected service with no figures read by the fixture itself, so a test
// decides whether the page opens on loading, on values or on a failure.
class SettingsUsagePageTest : public ::testing::Test {
protected:
    // Declared before `backend`, which takes the address of `h.time`. Members are destroyed in
    // reverse order, so the clock also outlasts the fixture's own hold on the backend.
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    Portals portals;

    void SetUp() override
    {
        run(h.service().connect(backend));
        h.advance(0ms);
        // Must be in place before a test presses a billing row, since this is what routes portals
        // to `portals` instead of a browser. The lambda captures the fixture, so it is only good
        // for the life of one test.
        h.context->billing().setBrowserMaker([this] { return portals.make(); });
    }
    void TearDown() override { backend.reset(); }

    // 42 % of the week used, reset in three days, unless `changes` says
    // otherwise.
    JSON quota(const JSON::Object& changes = {}) const
    {
        // The end lies an hour short of three full days. Part days are counted up, so this reads
        // as 3 days and still does after a test has moved the clock by some seconds.
        JSON::Object answer{{"creditsLimit", 100.0},
                            {"creditsUsed", 42.0},
                            {"periodEnd", usagePageDate(h.time.now(), 3 * 86400 - 3600)}};
        // Later keys win: `{{"creditsUsed", 64.0}}` turns 42 of 100 into 64 of 100, shown as
        // "64%". Changes can replace or add a key but cannot take one out.
        for (const QString& key : changes.keys())
            answer.insert(key, *changes.find(key));
        return JSON(answer);
    }

    std::unique_ptr<SettingsUsagePage> page()
    {
        // Showing the page can send a read at once, so whatever the backend is to answer must be
        // set up before this helper is called. The caller owns the page, and resetting the pointer
        // closes it for good.
        auto made = std::make_unique<SettingsUsagePage>(
            SettingsPageParts{h.context->store(), h.service(), h.chats(), h.computers(), h.context->theme(),
                              h.context->clock(), h.context->sleeper()},
            h.context->billing());
        made->resize(700, 900);
        made->show();
        // Lets the work started by showing finish without moving the time, so a read that is not
        // held has already reached the rows on return.
        h.advance(0ms);
        return made;
    }

    // Reads `answer` in as the store's figures.
    void figures(const JSON& answer)
    {
        // The read goes through the store and not through the page, so this works before a page
        // exists as well as under an open one. A page opened straight afterwards finds fresh
        // figures and sends no read of its own.
        backend->answer("api:user/quota", answer);
        run(h.accountStore().refreshUsage());
        h.advance(0ms);
    }
};

// The clock runs from the first read: at 20 s the figures are still fresh, at 35 s they are stale.
// The request count shows which of the pages caused a read.
TEST_F(SettingsUsagePageTest, OpeningReadsTheFiguresOnlyWhenTheyAreStale)
{
    backend->setFallback("api:user/quota", {quota()});
    auto first = page();
    EXPECT_EQ(backend->count("api:user/quota"), 1);
    EXPECT_EQ(first->shows(), SettingsUsagePage::Shows::usage);
    first.reset();

    // Within 30 s of a good read a new page sends nothing.
    h.advance(20s);
    auto second = page();
    EXPECT_EQ(backend->count("api:user/quota"), 1);
    second.reset();

    // Nor while a read runs.
    h.advance(15s);
    // 20 s and 15 s make 35 s since the last good read, past the 30 s limit, so the third page
    // does send a request. Holding it keeps the read running while the fourth page opens.
    const auto held = backend->hold("api:user/quota");
    auto third = page();
    EXPECT_EQ(backend->count("api:user/quota"), 2);
    auto fourth = page();
    EXPECT_EQ(backend->count("api:user/quota"), 2);
    // The last values stay on screen while it runs, with no refresh line.
    EXPECT_EQ(fourth->shows(), SettingsUsagePage::Shows::usage);
    EXPECT_TRUE(fourth->usageGroup()->refreshFailedLine()->isHidden());
    // Ends the held read while both pages are still there, so none is left running at the end of
    // the test.
    held->answer(quota());
    h.advance(0ms);
}

// A failure with no earlier values replaces the whole page, while a failure after a good read only
// adds a line above or below values that stay. The same page goes through both, so the order of
// the steps matters.
TEST_F(SettingsUsagePageTest, LoadingFailureAndAFailedReload)
{
    // Held before the page is built, because showing it sends the read. Otherwise the loading
    // state would be over before it could be checked.
    const auto held = backend->hold("api:user/quota");
    auto shown = page();
    EXPECT_EQ(shown->shows(), SettingsUsagePage::Shows::loading);
    EXPECT_EQ(shown->loadingLine()->label(), "Loading usage…");
    EXPECT_TRUE(shown->spinner()->isVisible());

    held->fail(PelmarAPIError("Down for a moment.", 503));
    h.advance(0ms);
    ASSERT_EQ(shown->shows(), SettingsUsagePage::Shows::failed);
    // The three groups exclude one another, so the two others are checked as hidden and not just
    // the failed one as visible.
    EXPECT_TRUE(shown->failedGroup()->isVisible());
    EXPECT_FALSE(shown->loadingGroup()->isVisible());
    EXPECT_FALSE(shown->usageGroup()->isVisible());
    EXPECT_EQ(shown->failedLine()->label(), "Couldn’t load usage.");
    EXPECT_EQ(shown->retry()->text(), "Retry");

    // Retry reads again: "Loading usage…" until it ends.
    const auto again = backend->hold("api:user/quota");
    // The new hold is already in place, so this click's read stops in the loading state instead of
    // ending within the `advance` below.
    QTest::mouseClick(shown->retry(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(backend->count("api:user/quota"), 2);
    EXPECT_EQ(shown->shows(), SettingsUsagePage::Shows::loading);
    again->answer(quota());
    h.advance(0ms);
    ASSERT_EQ(shown->shows(), SettingsUsagePage::Shows::usage);
    UsageGroup* usage = shown->usageGroup();
    EXPECT_EQ(usage->includedLine()->meter().valueLabel, "42%");

    // A reload that fails keeps the values and adds the red line and its
    // own Retry.
    backend->fail("api:user/quota", PelmarAPIError("Down again.", 503));
    // Reloads through the store, as another part of the app could, so the page has to react to a
    // failure it did not ask for.
    run(h.accountStore().refreshUsage());
    h.advance(0ms);
    EXPECT_EQ(shown->shows(), SettingsUsagePage::Shows::usage);
    EXPECT_EQ(usage->includedLine()->meter().valueLabel, "42%");
    ASSERT_TRUE(usage->refreshFailedLine()->isVisible());
    EXPECT_EQ(usage->refreshFailedLine()->label(), "Couldn’t refresh usage — showing the last known values.");
    // `QLabel` draws its text in the palette's `WindowText` role, so this reads the colour the
    // words are painted in.
    EXPECT_EQ(usage->refreshFailedLine()->findChild<QLabel*>()->palette().color(QPalette::WindowText),
              h.context->theme().look().danger());
    EXPECT_TRUE(usage->refreshRetry()->isEnabled());
    backend->setFallback("api:user/quota", {quota({{"creditsUsed", 64.0}})});
    QTest::mouseClick(usage->refreshRetry(), Qt::LeftButton);
    h.advance(0ms);
    // The four reads are the opening one, the first Retry, the failed reload and this Retry. A
    // higher count would mean that a click sent more than one.
    EXPECT_EQ(backend->count("api:user/quota"), 4);
    EXPECT_TRUE(usage->refreshFailedLine()->isHidden());
    EXPECT_EQ(usage->includedLine()->meter().valueLabel, "64%");
}

// A plain `TEST`, because the fixture's `SetUp` connects a backend. The page is built by hand here
// for the same reason.
TEST(UsagePageStates, WithoutABackendThePageWaits)
{
    AppHarness h(false);
    SettingsUsagePage page({h.context->store(), h.service(), h.chats(), h.computers(), h.context->theme(),
                            h.context->clock(), h.context->sleeper()},
                           h.context->billing());
    page.show();
    h.advance(0ms);
    // With nothing to ask, the load stays `Empty` and does not turn into a failure, and the page
    // shows `Empty` as loading.
    EXPECT_EQ(h.accountStore().usage().kind(), UsageLoad::Kind::Empty);
    EXPECT_EQ(page.shows(), SettingsUsagePage::Shows::loading);
    EXPECT_TRUE(page.loadingLine()->isVisible());
}

// All cases go through one open page, so a row must also leave when the next answer lacks it: the
// on-demand and credit rows of "spend and credits" have to be gone in "insecure upgrade".
TEST_F(SettingsUsagePageTest, TheRowsFollowTheSummary)
{
    OpenedPages opened;
    // Plain http is caught as well, so that a link which should have been refused would land in
    // `opened` and fail the comparison instead of starting a browser.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    QDesktopServices::setUrlHandler("http", &opened, "open");
    // Taken once for the whole table. The cases only advance by 0 ms, so dates worked out from it
    // stay right up to the last case.
    const QDateTime now = h.time.now();
    // An empty optional means that the row must be hidden, except in `reset`, which is the meter's
    // own label, and `opens`, where it means that the click opens nothing.
    const struct {
        const char* name;
        JSON::Object answer;
        // Expected on whichever of the two first lines is visible, the meter or the "no included
        // usage" line. A trial changes it to "Trial usage".
        QString includedTitle;
        std::optional<QString> weekly;   // the figure, or the "no included usage" line
        // Part days count up: three days less a minute reads "Resets in 3 days", and half a day of
        // trial reads "Ends in 1 day". With a limit but no `periodEnd` the label is "Resets in 7
        // days".
        std::optional<QString> reset;
        // Cents become dollars, and a whole amount drops its decimals: 1250 of 5000 cents reads
        // "$12.50 / $50".
        std::optional<QString> onDemand; // on-demand figure
        // Shown as a whole number with grouped thousands, so 1234.4 reads "1,234".
        std::optional<QString> extra;    // extra credits
        // An active subscription gets "Get more usage", the others "Choose a plan". The managed
        // trial expects no row here although its answer carries an `upgradeUrl`.
        std::optional<QString> upgrade;  // the upgrade row's title
        bool cancel;
        // An https `upgradeUrl` is opened as sent, and without one the row opens
        // `PhoneUpgrade::billingPage()`. An http address opens nothing: there is no falling back
        // to the billing page.
        std::optional<QUrl> opens;       // what the upgrade row opens
    } cases[] = {
        {"plain", {{"creditsLimit", 100.0}, {"creditsUsed", 42.0}, {"periodEnd", usagePageDate(now, 3 * 86400 - 60)}},
         "Weekly usage", "42%", "Resets in 3 days", std::nullopt, std::nullopt, "Choose a plan", false,
         PhoneUpgrade::billingPage()},
        {"nothing included", {}, "Weekly usage", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "Choose a plan", false, PhoneUpgrade::billingPage()},
        {"spend and credits",
         {{"creditsLimit", 100.0},
          {"creditsUsed", 100.0},
          {"onDemand", JSON::object({{"usedCents", 1250.0}, {"limitCents", 5000.0}})},
          {"extraCredits", 1234.4},
          {"subscriptionStatus", "active"},
          {"upgradeUrl", "https://pelmar.ai/pricing"}},
         "Weekly usage", "100%", "Resets in 7 days", "$12.50 / $50", "1,234", "Get more usage", false,
         QUrl("https://pelmar.ai/pricing")},
        {"insecure upgrade", {{"subscriptionStatus", "none"}, {"upgradeUrl", "http://pelmar.ai/pricing"}},
         "Weekly usage", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Choose a plan", false, std::nullopt},
        {"managed trial",
         {{"creditsLimit", 100.0},
          {"creditsUsed", 0.0},
          {"periodEnd", usagePageDate(now, 86400 / 2)},
          {"subscriptionStatus", "trialing"},
          {"tier", "standard"},
          {"trialCancelable", true},
          {"upgradeUrl", "https://pelmar.ai/pricing"}},
         "Trial usage", "0%", "Ends in 1 day", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt},
    };
    auto shown = page();
    UsageGroup* usage = shown->usageGroup();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        figures(JSON(c.answer));
        ASSERT_EQ(shown->shows(), SettingsUsagePage::Shows::usage);
        EXPECT_EQ(usage->includedLine()->isVisible(), c.weekly.has_value());
        // The negation of the line above, so exactly one of the two first lines is on screen in
        // each case.
        EXPECT_EQ(usage->noIncludedLine()->isVisible(), !c.weekly);
        if (c.weekly) {
            EXPECT_EQ(usage->includedLine()->title(), c.includedTitle);
            EXPECT_EQ(usage->includedLine()->meter().valueLabel, *c.weekly);
            EXPECT_EQ(usage->includedLine()->meter().resetLabel, c.reset);
            EXPECT_FALSE(usage->includedLine()->bar() == nullptr);
        } else {
            EXPECT_EQ(usage->noIncludedLine()->label(), c.includedTitle);
            EXPECT_EQ(usage->noIncludedLine()->detail(), "No included usage available on your plan right now.");
        }
        EXPECT_EQ(usage->onDemandLine()->isVisible(), c.onDemand.has_value());
        if (c.onDemand) {
            EXPECT_EQ(usage->onDemandLine()->title(), "On-demand usage");
            EXPECT_EQ(usage->onDemandLine()->meter().valueLabel, *c.onDemand);
        }
        EXPECT_EQ(usage->extraCreditsLine()->isVisible(), c.extra.has_value());
        if (c.extra) {
            EXPECT_EQ(usage->extraCreditsValue()->text(), *c.extra);
        }
        EXPECT_EQ(usage->upgradeRow()->isVisible(), c.upgrade.has_value());
        if (c.upgrade) {
            EXPECT_EQ(usage->upgradeRow()->title(), *c.upgrade);
            opened.urls.clear();
            QTest::mouseClick(usage->upgradeRow(), Qt::LeftButton);
            // Compares the whole list, so a click that opened the right page twice would fail as
            // well.
            EXPECT_EQ(opened.urls, c.opens ? QList<QUrl>{*c.opens} : QList<QUrl>{});
        }
        EXPECT_EQ(usage->cancelTrialRow()->isVisible(), c.cancel);
        // Only dividers under the first row.
        EXPECT_FALSE(usage->includedLine()->divided());
        EXPECT_TRUE(usage->onDemandLine()->divided());
        EXPECT_FALSE(usage->noIncludedLine()->divided());
        EXPECT_TRUE(usage->extraCreditsLine()->divided());
    }
    // Handlers are registered for the whole process and `opened` is local to this test, so they
    // have to be taken off before it goes.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

// Checks the computed fill and then the painted pixels, so a bar that reports the right numbers
// but draws something else fails too.
TEST(UsageMeterBarTest, TheFillFollowsThePercent)
{
    AppHarness h(false);
    const Look& look = h.context->theme().look();
    const struct {
        // Out-of-range input is clamped: 101 fills the whole track, while 0, -4 and NaN all give
        // the smallest fill of 5 px.
        double percent;
        // Two pixels per percent on this track, so 90 gives 180 and 90.5 gives 181.
        int width; // of a 200 px track
        // The warning colour starts above 90, not at it: 90 keeps the normal colour and 90.5 does
        // not.
        bool danger;
    } cases[] = {{0, 5, false}, {90, 180, false}, {90.5, 181, true}, {101, 200, true}, {-4, 5, false},
                 {std::nan(""), 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        UsageMeterBar bar(h.context->theme());
        bar.resize(200, look.px(5));
        bar.setPercent(c.percent);
        EXPECT_EQ(qRound(bar.fillRect().width()), c.width);
        EXPECT_EQ(bar.fillColour(), c.danger ? look.danger() : look.action());
        const QImage image = bar.grab().toImage();
        // The centre of the fill, scaled to the width of the image. For a fill of 180 in a 200 px
        // image that is 200 * 180 / 400 = 90.
        const QColor middle = image.pixelColor(image.width() * c.width / 400, image.height() / 2);
        EXPECT_EQ(middle.rgb(), (c.danger ? look.danger() : look.action()).rgb());
        // Past the fill the track shows.
        if (c.width < 200) {
            EXPECT_NE(image.pixelColor(195, image.height() / 2).rgb(), bar.fillColour().rgb());
        }
    }
}

// The period ends in two days and 15 s, which counts up to 3 days. After 30 s it is two days less
// 15 s, which counts up to 2. The change can only come from the page's own clock, because the
// answer stays the same.
TEST_F(SettingsUsagePageTest, TheTimeWordsMoveEveryThirtySecondsWithoutReading)
{
    figures(quota({{"periodEnd", usagePageDate(h.time.now(), 2 * 86400 + 15)}}));
    auto shown = page();
    // The one read is the refresh made by `figures`; the page found it fresh and added none.
    EXPECT_EQ(backend->count("api:user/quota"), 1);
    EXPECT_EQ(shown->usageGroup()->includedLine()->meter().resetLabel, "Resets in 3 days");
    h.advance(30s);
    EXPECT_EQ(shown->usageGroup()->includedLine()->meter().resetLabel, "Resets in 2 days");
    EXPECT_EQ(backend->count("api:user/quota"), 1);
    // A hidden page stops its clock.
    const int sleepers = h.time.sleeperCount();
    shown->hide();
    h.advance(0ms);
    EXPECT_EQ(h.time.sleeperCount(), sleepers - 1);
}

// The title of the upgrade row names the next tier up: standard leads to Pro, pro to Max, and max
// has no row. Billing through Apple removes the start and credit rows but leaves the upgrade and
// Manage Billing rows.
TEST_F(SettingsUsagePageTest, ThePlanRowsFollowTheBillingAndTheTrial)
{
    const struct {
        const char* name;
        JSON::Object answer;
        // Expected only on a trial that is not billed by Apple, since an active plan has nothing
        // left to start.
        bool start;
        std::optional<QString> upgrade;
        // Expected only on the active plan billed here; trials and Apple billing both go without
        // it.
        bool credits;
    } cases[] = {
        {"trial", {{"tier", "standard"}, {"subscriptionStatus", "trialing"}}, true, "Upgrade to Pro", false},
        {"trial through Apple",
         {{"tier", "standard"}, {"subscriptionStatus", "trialing"}, {"billedBy", "apple"}},
         false,
         "Upgrade to Pro",
         false},
        {"active", {{"tier", "pro"}, {"subscriptionStatus", "active"}}, false, "Upgrade to Max", true},
        {"active through Apple, at the top",
         {{"tier", "max"}, {"subscriptionStatus", "past_due"}, {"billedBy", "apple"}},
         false,
         std::nullopt,
         false},
    };
    auto shown = page();
    ManagePlanGroup* plan = shown->planGroup();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JSON::Object answer = c.answer;
        // Unlike any tier name in the table, so the label can only be right if it comes from
        // `planName` and is not derived from `tier`.
        answer.insert("planName", "Team Plus");
        figures(JSON(answer));
        ASSERT_TRUE(plan->isVisible());
        EXPECT_EQ(plan->currentLine()->label(), "Current plan: Team Plus");
        EXPECT_EQ(plan->startRow()->isVisible(), c.start);
        EXPECT_EQ(plan->upgradeRow()->isVisible(), c.upgrade.has_value());
        if (c.upgrade) {
            EXPECT_EQ(plan->upgradeRow()->title(), *c.upgrade);
        }
        EXPECT_EQ(plan->creditsRow()->isVisible(), c.credits);
        EXPECT_TRUE(plan->billingRow()->isVisible());
        EXPECT_EQ(plan->billingRow()->markSymbol(), "arrow.up.right");
        // A plan managed here has no upgrade row in the Usage group.
        EXPECT_FALSE(shown->usageGroup()->upgradeRow()->isVisible());
    }
    // Without a plan the group shows nothing.
    figures(quota());
    // `quota()` carries no tier, status or plan name, so the group that the last case left on
    // screen has to go away.
    EXPECT_FALSE(plan->isVisible());
}

// While one portal is open, the plan rows are disabled and a further click sends nothing. The
// steps cover a portal that opens and ends, one that cannot open, and the action that follows the
// failure.
TEST_F(SettingsUsagePageTest, OneBillingActionAtATime)
{
    // Every portal that ends reads the figures again.
    backend->setFallback("api:user/quota", {JSON::object({{"tier", "pro"}, {"subscriptionStatus", "active"}})});
    backend->setFallback("api:billing/portal", {JSON::object({{"portalUrl", "https://billing.test/p"}})});
    auto shown = page();
    ManagePlanGroup* plan = shown->planGroup();
    // The start row is left out because it is not shown on an active plan.
    const QList<SettingsActionRow*> actions{plan->upgradeRow(), plan->creditsRow()};

    QTest::mouseClick(plan->creditsRow(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_EQ(plan->opening(), "credits");
    // Only the pressed row changes its title, while the disabling below applies to the others too.
    EXPECT_EQ(plan->creditsRow()->title(), "Opening…");
    EXPECT_EQ(plan->upgradeRow()->title(), "Upgrade to Max");
    for (SettingsActionRow* row : actions)
        EXPECT_TRUE(row->isDisabled());
    // An assertion, because `close(0)` further down needs this entry to exist.
    ASSERT_EQ(portals.opened.size(), 1u);
    EXPECT_EQ(backend->lastArgs("api:billing/portal").find(u"body")->find(u"flow")->stringValue(), "credits");

    // Manage Billing waits too.
    QTest::mouseClick(plan->billingRow(), Qt::LeftButton);
    h.advance(0ms);
    // Still the single request made by "Add Credits": the click on Manage Billing was dropped, not
    // queued for later.
    EXPECT_EQ(backend->count("api:billing/portal"), 1);
    EXPECT_EQ(plan->billingRow()->label(), "Manage Billing");

    portals.close(0);
    h.advance(0ms);
    EXPECT_FALSE(plan->opening());
    for (SettingsActionRow* row : actions)
        EXPECT_FALSE(row->isDisabled());
    EXPECT_EQ(plan->creditsRow()->title(), "Add Credits");
    EXPECT_FALSE(plan->group()->footerShown());

    // Manage Billing turns its own label and holds the three rows.
    const auto portal = backend->hold("api:billing/portal");
    QTest::mouseClick(plan->billingRow(), Qt::LeftButton);
    // Checked without an `advance`, so the label and the disabled rows must change within the
    // click itself. A second click could otherwise slip in before the request ends.
    EXPECT_EQ(plan->billingRow()->label(), "Opening…");
    for (SettingsActionRow* row : actions)
        EXPECT_TRUE(row->isDisabled());
    // An http portal address is refused before a browser is made, so `portals.opened` keeps its
    // one entry and the next portal to open is index 1.
    portal->answer(JSON::object({{"portalUrl", "http://billing.test/p"}}));
    h.advance(0ms);
    // A portal that could not open leaves its words in red under the group.
    EXPECT_FALSE(plan->opening());
    ASSERT_TRUE(plan->group()->footerShown());
    EXPECT_EQ(plan->group()->footerLabel()->text(), DesktopBillingPage::failedText());
    EXPECT_EQ(plan->group()->footerLabel()->palette().color(QPalette::WindowText),
              h.context->theme().look().danger());
    EXPECT_EQ(plan->billingRow()->label(), "Manage Billing");

    // The next action clears it.
    QTest::mouseClick(plan->upgradeRow(), Qt::LeftButton);
    h.advance(0ms);
    EXPECT_FALSE(plan->group()->footerShown());
    // The upgrade names the tier it leads to in the request, matching the "Upgrade to Max" title.
    EXPECT_EQ(backend->lastArgs("api:billing/portal").find(u"body")->find(u"tier")->stringValue(), "max");
    portals.close(1);
    h.advance(0ms);
}

// The rows act by keys as by a click: Return on "Cancel Trial" asks first,
// Space on "Start Plan Now" opens its portal; on an active plan, Return on
// "Add Credits" and Space on "Upgrade to Max" open theirs.
TEST_F(SettingsUsagePageTest, TheActionRowsArePressedByKeysAsByAClick)
{
    backend->setFallback("api:billing/portal", {JSON::object({{"portalUrl", "https://billing.test/p"}})});
    // The fallback describes an active plan, while `figures` below supplies a trial for its own
    // read. The page thus starts on the trial and moves to the active plan at the next read, which
    // happens when the first portal ends.
    backend->setFallback("api:user/quota", {JSON::object({{"tier", "pro"}, {"subscriptionStatus", "active"}})});
    figures(JSON::object({{"tier", "standard"}, {"subscriptionStatus", "trialing"}, {"trialCancelable", true}}));
    auto shown = page();
    ManagePlanGroup* plan = shown->planGroup();
    UsageGroup* usage = shown->usageGroup();
    // Reads the most recent portal request, so it must only be called after a key press has sent
    // one, and before the next does.
    auto flow = [&] { return backend->lastArgs("api:billing/portal").find(u"body")->find(u"flow")->stringValue(); };

    ASSERT_TRUE(usage->cancelTrialRow()->isVisible());
    QTest::keyClick(usage->cancelTrialRow(), Qt::Key_Return);
    // A `QPointer` turns null if the alert is deleted on closing, so later checks do not touch a
    // dead widget.
    QPointer<PendingAlert> alert = usage->cancelTrialAlert();
    ASSERT_TRUE(alert) << "Return cancelled the trial without asking";
    EXPECT_EQ(backend->count("dashboard:CancelTarnTrial"), 0);
    QTest::keyClick(alert, Qt::Key_Escape);
    h.advance(0ms);

    ASSERT_TRUE(plan->startRow()->isVisible());
    QTest::keyClick(plan->startRow(), Qt::Key_Space);
    h.advance(0ms);
    // Entries stay after closing, so the size counts the portals opened so far: one here, then
    // two, then three. A key that did nothing stops the test at its own step.
    ASSERT_EQ(portals.opened.size(), 1u);
    EXPECT_EQ(flow(), "start_now");
    portals.close(0);
    h.advance(0ms);

    // The portal read the figures again: an active plan now.
    ASSERT_TRUE(plan->creditsRow()->isVisible());
    QTest::keyClick(plan->creditsRow(), Qt::Key_Return);
    h.advance(0ms);
    ASSERT_EQ(portals.opened.size(), 2u);
    EXPECT_EQ(flow(), "credits");
    portals.close(1);
    h.advance(0ms);
    ASSERT_EQ(plan->upgradeRow()->title(), "Upgrade to Max");
    QTest::keyClick(plan->upgradeRow(), Qt::Key_Space);
    h.advance(0ms);
    ASSERT_EQ(portals.opened.size(), 3u);
    EXPECT_EQ(flow(), "update_confirm");
    portals.close(2);
    h.advance(0ms);
}

// Takes the alert through its three ways out: Escape, a refusal that leaves it open, and a success
// that closes it and brings new figures.
TEST_F(SettingsUsagePageTest, CancellingTheTrialAsksFirstAndKeepsTheAlertOnFailure)
{
    figures(JSON::object({{"tier", "standard"}, {"subscriptionStatus", "trialing"}, {"trialCancelable", true}}));
    auto shown = page();
    UsageGroup* usage = shown->usageGroup();
    ASSERT_TRUE(usage->cancelTrialRow()->isVisible());
    EXPECT_EQ(usage->cancelTrialRow()->titleColour(), h.context->theme().look().danger());

    // Escape keeps the trial and sends nothing.
    QTest::mouseClick(usage->cancelTrialRow(), Qt::LeftButton);
    QPointer<PendingAlert> alert = usage->cancelTrialAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Cancel your trial?");
    EXPECT_EQ(alert->cancelButton()->text(), "Keep Trial");
    QTest::keyClick(alert, Qt::Key_Escape);
    h.advance(0ms);
    // Accepts both a deleted and a merely hidden alert, since either means that the question is
    // gone from the screen.
    EXPECT_TRUE(!alert || !alert->isVisible());
    EXPECT_EQ(backend->count("dashboard:CancelTarnTrial"), 0);

    // A refusal keeps the alert, its words after a blank line.
    QTest::mouseClick(usage->cancelTrialRow(), Qt::LeftButton);
    // Fetched again, because the click may have made a new alert and the earlier pointer may be
    // null by now.
    alert = usage->cancelTrialAlert();
    ASSERT_TRUE(alert);
    // Kept before confirming, because the refusal is added to this same text and the check needs
    // the original part.
    const QString message = alert->informativeText();
    // Held so that the busy state can be seen: the confirm button changes its words and "Keep
    // Trial" is disabled until the answer arrives.
    const auto refusal = backend->hold("dashboard:CancelTarnTrial");
    alert->confirmButton()->click();
    EXPECT_EQ(alert->confirmButton()->text(), "Canceling…");
    EXPECT_FALSE(alert->cancelButton()->isEnabled());
    refusal->fail(PelmarAPIError("The trial has already ended.", 409));
    h.advance(0ms);
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->informativeText(), message + "\n\nThe trial has already ended.");
    EXPECT_EQ(alert->confirmButton()->text(), "Cancel Trial");
    EXPECT_TRUE(alert->cancelButton()->isEnabled());

    // Then it goes through: the figures are read again and the row leaves.
    backend->answer("dashboard:CancelTarnTrial", JSON(JSON::Object()));
    backend->answer("api:user/quota", JSON::object({{"tier", "standard"}, {"subscriptionStatus", "active"}}));
    // Both answers are in place before this click, because a successful cancel goes on to read the
    // figures without a further step by the test.
    alert->confirmButton()->click();
    h.advance(0ms);
    EXPECT_TRUE(!alert || !alert->isVisible());
    // The refused attempt and this one; the round ended by Escape sent nothing.
    EXPECT_EQ(backend->count("dashboard:CancelTarnTrial"), 2);
    EXPECT_FALSE(usage->cancelTrialRow()->isVisible());
}

} // namespace SettingsUsagePageTests

#include "SettingsUsagePageTest.moc"
