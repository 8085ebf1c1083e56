/*
 * Drives DesktopUpdates with a fake updater and a virtual clock, so no real check is made. Calls
 * go down to the fake, which counts or stores them; the framework's reports are played by calling
 * the found, not found and finished methods directly. Events are drained after each report before
 * the state is read.
 */
#include "core/base/Clock.h"
#include "desktop/DesktopUpdates.h"
#include "support/EventLoop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace DesktopUpdatesTests {

using namespace pelmar;
using namespace pelmar::test;

class FakeUpdater final : public Updater {
public:
    bool canCheck = true;
    int backgroundChecks = 0;
    bool checks = true;
    bool downloads = false;
    std::optional<QDateTime> last = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC);

    bool canCheckForUpdates() const override { return canCheck; }
    // Does nothing and counts nothing: the checks these tests start are seen through
    // checkForUpdateInformation.
    void checkForUpdates() override {}
    void checkForUpdateInformation() override { ++backgroundChecks; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last; }
};

struct Made {
    // Not owned: DesktopUpdates holds the updater, so this is valid only while that lives. Null
    // means the factory was never called.
    FakeUpdater* updater = nullptr;
    DesktopUpdates::UpdaterFactory factory()
    {
        // The lambda keeps a pointer to this Made, which must therefore stay in place for as long
        // as the factory may be called.
        return [this](const QString&, DesktopUpdates&) {
            auto made = std::make_unique<FakeUpdater>();
            updater = made.get();
            return made;
        };
    }
};

TEST(DesktopUpdates, WithoutAKeyNothingIsMade)
{
    VirtualTime time;
    // A key of nothing but spaces and tabs counts as no key.
    for (const QString& key : {QString(), QString("   \t")}) {
        Made made;
        DesktopUpdates updates(key, made.factory(), time);
        EXPECT_EQ(updates.controller(), nullptr);
        EXPECT_EQ(made.updater, nullptr);
        updates.checkForUpdates();
        updates.setChecksAutomatically(true);
        EXPECT_TRUE(updates.checksAutomatically());
        EXPECT_FALSE(updates.checking());
    }
    EXPECT_EQ(DesktopUpdates::signingKey(" key \n"), "key \n");
    // The default build carries no key.
    EXPECT_EQ(DesktopUpdates::shared().controller(), nullptr);
}

TEST(DesktopUpdates, MirrorsWhatTheFrameworkReports)
{
    VirtualTime time;
    Made made;
    DesktopUpdates updates("key", made.factory(), time);
    ASSERT_NE(made.updater, nullptr);
    // Read back from the framework at start.
    EXPECT_EQ(updates.lastChecked(), made.updater->last);
    EXPECT_TRUE(updates.checksAutomatically());

    updates.checkForUpdates();
    // Asking again while a check is under way is dropped, so the fake hears of one.
    updates.checkForUpdates();
    EXPECT_EQ(made.updater->backgroundChecks, 1);
    EXPECT_TRUE(updates.checking());

    updates.foundValidUpdate("2.0");
    drainEvents();
    EXPECT_EQ(updates.found(), QString("2.0"));
    EXPECT_FALSE(updates.upToDate());
    EXPECT_FALSE(updates.checking());
    // The time comes from the clock passed in; the fake's own last date has not moved.
    EXPECT_EQ(updates.lastChecked(), time.now());

    updates.didNotFindUpdate();
    drainEvents();
    // The newer answer replaces the older one: 2.0 is forgotten once nothing is found.
    EXPECT_EQ(updates.found(), std::nullopt);
    EXPECT_TRUE(updates.upToDate());

    // A cycle that only finishes (a failed check) keeps the answers.
    updates.checkForUpdates();
    updates.didFinishUpdateCycle();
    drainEvents();
    EXPECT_FALSE(updates.checking());
    EXPECT_TRUE(updates.upToDate());

    QSignalSpy changed(&updates, &DesktopUpdates::changed);
    // The fake starts with checks on and downloads off, so this sets what is already so and
    // signals nothing, while turning downloads on signals once.
    updates.setChecksAutomatically(true);
    EXPECT_TRUE(changed.isEmpty());
    updates.setDownloadsAutomatically(true);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(made.updater->downloads);

    // When the updater can't check, checking must stay false, since no report would follow to end
    // it.
    made.updater->canCheck = false;
    updates.checkForUpdates();
    EXPECT_FALSE(updates.checking());
}

} // namespace DesktopUpdatesTests
