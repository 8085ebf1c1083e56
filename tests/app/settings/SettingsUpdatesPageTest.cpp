/*
 * Checks the updates settings page against a scripted updater, from the wording of the status line
 * up to the page inside the settings overlay. controlled() gives DesktopUpdates a factory that
 * makes the fake updater, and page() shows a page on top of it. The fake counts checks but reports
 * no result, so a check stays open until the test calls foundValidUpdate() or didNotFindUpdate()
 * on the DesktopUpdates itself. An h.advance(0ms) follows such a call before the page is looked at
 * again.
 */
#include "app/settings/private/SettingsUpdatesPage.h"

#include "../computer/ComputerAroundFixture.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsComputerPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/ViewParts.h"
#include "app/state/SettingsState.h"
#include "desktop/DesktopUpdates.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

namespace {

// The update framework as a script: counts what it was asked and keeps the
// switches it was given.
class SettingsUpdatesTestUpdater final : public Updater {
public:
    // A script sets this to false to keep an opening page from starting a check.
    bool canCheck = true;
    int backgroundChecks = 0;
    int interactiveChecks = 0;
    // Checking starts off and downloading on, the pair that shows a switch can be on and disabled
    // at once.
    bool checks = false;
    bool downloads = true;
    std::optional<QDateTime> last;

    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++interactiveChecks; }
    // A background check, as started by opening the page or by "Check Now". "Update Now" goes to
    // checkForUpdates() instead, so the two counters tell the buttons apart.
    void checkForUpdateInformation() override { ++backgroundChecks; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last; }
};

} // namespace

TEST(SettingsUpdatesWords, TheStatusLineJoinsWhatIsKnown)
{
    // A fixed time makes the ages below exact, whatever the real clock says.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const QString en = "en_US";
    // With no result and no time there is nothing to say, and the returned optional is empty.
    EXPECT_FALSE(SettingsUpdatesPage::statusText(false, std::nullopt, now, en));
    EXPECT_EQ(SettingsUpdatesPage::statusText(true, std::nullopt, now, en), "Pelmar is up to date.");
    EXPECT_EQ(SettingsUpdatesPage::statusText(false, now.addSecs(-45), now, en), "Last checked just now.");
    // Ages are cut down to whole units: 75 seconds is one minute, while the 45 above are less than
    // one and read as just now.
    EXPECT_EQ(SettingsUpdatesPage::statusText(true, now.addSecs(-75), now, en),
              "Pelmar is up to date. Last checked 1 minute ago.");
    // A check stamped a little ahead of this clock still reads as just now.
    EXPECT_EQ(SettingsUpdatesPage::statusText(false, now.addSecs(20), now, en), "Last checked just now.");

    // The cases sit near the edges of the units. 3599 seconds is one short of an hour and stays at
    // 59 minutes, 15 days make 2 full weeks, and 400 days make 1 year.
    const struct {
        qint64 secondsAgo;
        const char* phrase;
    } cases[] = {{75, "1 minute ago"},   {3599, "59 minutes ago"}, {2 * 3600 + 5, "2 hours ago"},
                 {3 * 86400, "3 days ago"}, {15 * 86400, "2 weeks ago"}, {400 * 86400, "1 year ago"}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsUpdatesPage::relativePhrase(now.addSecs(-c.secondsAgo), now, en), c.phrase) << c.phrase;
    // The locale decides the whole phrase, word order included, not just the name of the unit.
    EXPECT_EQ(SettingsUpdatesPage::relativePhrase(now.addSecs(-2 * 3600), now, "de_DE"), "vor 2 Stunden");
}

class SettingsUpdatesPageTest : public ComputerAround {
protected:
    // Points at the updater the factory made last. DesktopUpdates gets the ownership, so the
    // pointer is null until the factory has run and must not be used once that DesktopUpdates is
    // gone.
    SettingsUpdatesTestUpdater* updater = nullptr;

    // The script is captured by value, because the factory outlives this call. It runs before the
    // updater is handed over, so DesktopUpdates finds the scripted values from the start.
    std::unique_ptr<DesktopUpdates> controlled(std::function<void(SettingsUpdatesTestUpdater&)> script = {})
    {
        return std::make_unique<DesktopUpdates>(
            QStringLiteral("key"),
            [this, script](const QString&, DesktopUpdates&) {
                auto made = std::make_unique<SettingsUpdatesTestUpdater>();
                if (script)
                    script(*made);
                // The raw pointer has to be taken before the return, which moves the ownership
                // away.
                updater = made.get();
                return made;
            },
            h.time);
    }

    // The page gets a pointer to updates, so updates has to live longer. The tests declare it
    // before the page, which is then destroyed first.
    std::unique_ptr<SettingsUpdatesPage> page(DesktopUpdates& updates)
    {
        auto made = std::make_unique<SettingsUpdatesPage>(
            SettingsPageParts{h.context->store(), h.service(), h.chats(), h.computers(), h.context->theme(),
                              h.context->clock(), h.context->sleeper()},
            h.context->settingsState(), &updates);
        made->resize(700, 600);
        made->show();
        h.advance(0ms);
        return made;
    }
};

TEST_F(SettingsUpdatesPageTest, ABuildWithoutAnUpdaterSaysSoAndOffersNothing)
{
    // No factory is given, so there is nothing that could make an updater.
    DesktopUpdates inert(QString(), {}, h.time);
    auto updates = page(inert);
    EXPECT_EQ(updates->appGroup()->titleLabel()->text(), "Pelmar for Linux");
    ASSERT_TRUE(updates->appGroup()->footerShown());
    EXPECT_EQ(updates->appGroup()->footerLabel()->text(),
              "This build doesn't update itself. Released builds of Pelmar check for updates on their own.");
    EXPECT_EQ(updates->versionLine()->label(), "Version " + QCoreApplication::applicationVersion());
    EXPECT_FALSE(updates->versionLine()->detailShown());
    ASSERT_TRUE(updates->checkNow()->isVisible());
    // The button stays in sight but is off, unlike the switches, which are hidden.
    EXPECT_FALSE(updates->checkNow()->isEnabled());
    EXPECT_FALSE(updates->checkingView()->isVisible());
    EXPECT_FALSE(updates->checksSwitch()->isVisible());
    EXPECT_FALSE(updates->downloadsSwitch()->isVisible());
    EXPECT_FALSE(updates->updateLine()->isVisible());
    QTest::mouseClick(updates->checkNow(), Qt::LeftButton);
    EXPECT_FALSE(inert.checking());
}

TEST_F(SettingsUpdatesPageTest, TheLastCheckReadsJustNowThenAgesEveryHalfMinute)
{
    auto checker = controlled([this](SettingsUpdatesTestUpdater& u) {
        u.canCheck = false;
        // The stamp is 45 seconds old when the page opens, and advancing by 0ms adds nothing to
        // it.
        u.last = h.time.now().addSecs(-45);
    });
    auto updates = page(*checker);
    EXPECT_FALSE(updates->appGroup()->footerShown());
    EXPECT_EQ(updater->backgroundChecks, 0) << "the updater cannot check now";
    EXPECT_EQ(updates->versionLine()->detail(), "Last checked just now.");
    // "Check Now" stays on although the updater says it cannot check at the moment.
    EXPECT_TRUE(updates->checkNow()->isEnabled());
    // 45 and 30 seconds make 75, which is past the first full minute. The page has to refresh the
    // text by itself, as nothing else happens here.
    h.advance(30s);
    EXPECT_EQ(updates->versionLine()->detail(), "Last checked 1 minute ago.");
}

TEST_F(SettingsUpdatesPageTest, ACheckRunsOnceAndAFoundUpdateOffersUpdateNow)
{
    auto checker = controlled();
    auto updates = page(*checker);
    EXPECT_EQ(updater->backgroundChecks, 1);
    EXPECT_TRUE(updates->checkingView()->isVisible());
    EXPECT_FALSE(updates->checkNow()->isVisible());
    // Showing the page anew starts no second check.
    auto again = page(*checker);
    // Both pages share one checker, whose first check is still running, so the count stays at 1.
    EXPECT_EQ(updater->backgroundChecks, 1);
    again.reset();

    checker->foundValidUpdate(QStringLiteral("2.1.0"));
    h.advance(0ms);
    EXPECT_FALSE(updates->checkingView()->isVisible());
    EXPECT_FALSE(updates->checkNow()->isVisible());
    ASSERT_TRUE(updates->updateLine()->isVisible());
    EXPECT_EQ(updates->updateLine()->label(), "Pelmar 2.1.0 is available");
    EXPECT_EQ(updates->updateLine()->detail(), "Pelmar relaunches to finish installing it.");
    EXPECT_EQ(updates->updateNow()->text(), "Update Now");
    EXPECT_TRUE(updates->updateNow()->isPrimary());
    // The fake's own last check date is still empty, so this time comes from the result just
    // reported. "Up to date" is left out because an update was found.
    EXPECT_EQ(updates->versionLine()->detail(), "Last checked just now.");
    QTest::mouseClick(updates->updateNow(), Qt::LeftButton);
    EXPECT_EQ(updater->interactiveChecks, 1);

    // Nothing newer after all: the row goes, "Check Now" comes back.
    checker->didNotFindUpdate();
    h.advance(0ms);
    EXPECT_FALSE(updates->updateLine()->isVisible());
    EXPECT_TRUE(updates->checkNow()->isVisible());
    EXPECT_EQ(updates->versionLine()->detail(), "Pelmar is up to date. Last checked just now.");
    QTest::mouseClick(updates->checkNow(), Qt::LeftButton);
    // "Check Now" starts another background check, which takes the count from 1 to 2.
    EXPECT_EQ(updater->backgroundChecks, 2);
}

TEST_F(SettingsUpdatesPageTest, DownloadingWaitsForCheckingButKeepsItsValue)
{
    auto checker = controlled();
    auto updates = page(*checker);
    SettingsSwitch* checks = updates->checksSwitch();
    SettingsSwitch* downloads = updates->downloadsSwitch();
    ASSERT_TRUE(checks->isVisible());
    ASSERT_TRUE(downloads->isVisible());
    EXPECT_FALSE(checks->isOn());
    EXPECT_TRUE(downloads->isOn());
    // The switch is locked but still shows on: turning checks off does not change the stored value
    // for downloads.
    EXPECT_TRUE(downloads->isDisabled());
    EXPECT_FALSE(checks->isDisabled());

    QTest::mouseClick(checks->toggle(), Qt::LeftButton);
    EXPECT_TRUE(updater->checks);
    EXPECT_TRUE(checks->isOn());
    // Turning checks on is enough to unlock downloads, with its value as it was.
    EXPECT_FALSE(downloads->isDisabled());
    QTest::mouseClick(downloads->toggle(), Qt::LeftButton);
    EXPECT_FALSE(updater->downloads);
    EXPECT_FALSE(downloads->isOn());
}

TEST_F(SettingsUpdatesPageTest, PelmarsComputerLeadsToTheComputerPage)
{
    DesktopUpdates inert(QString(), {}, h.time);
    select("a1");
    auto updates = page(inert);
    SettingsLinkRow* computer = updates->computerRow();
    EXPECT_EQ(computer->label(), "Pelmar's Computer");
    EXPECT_FALSE(computer->valueShown());
    // The new status arrives while the page is open, so the row has to follow it without being
    // rebuilt.
    status("a1", {{"imageUpdateAvailable", true}});
    EXPECT_TRUE(computer->valueShown());

    SettingsState& settings = h.context->settingsState();
    // Starts from the updates page, so that the click has a page to switch away from.
    settings.open(SettingsState::Page::updates);
    QTest::mouseClick(computer, Qt::LeftButton);
    EXPECT_EQ(settings.page(), SettingsState::Page::computer);
}

TEST_F(SettingsUpdatesPageTest, TheOverlayShowsItsOwnCheckerAndSwitchesToTheComputer)
{
    auto checker = controlled();
    QWidget window;
    window.resize(1040, 760);
    // The window is the layer's parent and deletes it. The checker is declared before the window
    // and so outlives both.
    auto* layer = new SettingsLayer(settingsParts(*h.context), &window, checker.get());
    layer->setGeometry(window.rect());
    window.show();
    SettingsState& settings = h.context->settingsState();
    settings.open(SettingsState::Page::updates);
    h.advance(0ms);
    auto* updates = layer->findChild<SettingsUpdatesPage*>();
    ASSERT_TRUE(updates);
    // The page inside the layer has to use the checker passed to the layer, or the count below
    // would say nothing about it.
    EXPECT_EQ(updates->updates(), checker.get());
    EXPECT_EQ(updater->backgroundChecks, 1);

    QTest::mouseClick(updates->computerRow(), Qt::LeftButton);
    // Lets the layer act on the new page before its children are searched.
    h.advance(0ms);
    EXPECT_EQ(settings.page(), SettingsState::Page::computer);
    EXPECT_TRUE(layer->findChild<SettingsComputerPage*>());
}

} // namespace pelmar::test
