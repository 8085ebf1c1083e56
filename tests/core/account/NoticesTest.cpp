/*
 * Checks the usage notices: the warning near the weekly limit, the notice when credits are gone,
 * their wording without a button, where the button leads and the list of dismissed warnings. The
 * current time and the zone are passed into every wording call, so the results do not depend on
 * the machine's clock. The fixture fixes the language, because weekday names follow it. weekly()
 * builds a usage summary and onPlan() adds a plan to a copy of it.
 */
#include "core/account/ApproachingClosed.h"
#include "core/account/PhoneUpgrade.h"
#include "core/transcript/Tray.h"

#include "LanguageGuard.h"

#include <gtest/gtest.h>

namespace NoticesTests {

using namespace pelmar;
using PhoneUpgrade::Words;

namespace {

const QString zone = QStringLiteral("Europe/Paris");
// Wednesday 5 March 2025, 12:00 in Paris.
const double now = double(QDateTime::fromString("2025-03-05T11:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
// In milliseconds, like the times it is added to.
constexpr double hour = 3'600'000;

// Sets the included limit flag, since a summary without it has no weekly credits to report on.
// With available false the week counts as used up.
UsageSummary weekly(double percent, bool available = true)
{
    UsageSummary summary;
    summary.usagePercent = percent;
    summary.hasNonZeroIncludedLimit = true;
    summary.hasAvailableUsage = available;
    return summary;
}

// Works on its own copy, so the caller's summary keeps having no plan. The "pro" tier has "max"
// above it, while "max" has nothing above it.
UsageSummary onPlan(UsageSummary summary, bool hasNext)
{
    UsageSummary::ManagePlan plan;
    plan.tier = hasNext ? QStringLiteral("pro") : QStringLiteral("max");
    plan.nextTier = UsageSummary::ManagePlan::nextTierOf(plan.tier);
    summary.managePlan = plan;
    return summary;
}

class Notices : public ::testing::Test {
protected:
    // Set up before each test body and undone after it, even when an assertion ends the test
    // early.
    test::LanguageGuard english;
};

} // namespace

TEST_F(Notices, TheWarningStepsAtEightyAndNinetyFive)
{
    // The step is the highest threshold reached, so 94.99 still gives 80. At 100 there is no
    // warning, even though weekly() says usage is still available.
    const std::pair<double, std::optional<int>> cases[] = {
        {79.9, std::nullopt}, {80, 80}, {94.99, 80}, {95, 95}, {99.99, 95}, {100, std::nullopt},
    };
    for (const auto& [percent, step] : cases) {
        const auto warning = PhoneUpgrade::approaching(weekly(percent), now, zone);
        EXPECT_EQ(warning ? std::optional<int>(warning->step) : std::nullopt, step) << percent;
    }

    UsageSummary summary = weekly(99.99);
    // The reset time goes into the key together with the step, giving 900|95. A new period or a
    // higher step therefore makes a new key. Without a reset time the first part is 0.
    summary.resetMs = 900;
    const auto warning = PhoneUpgrade::approaching(summary, now, zone);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->key, u"900|95");
    // The words show a rounded figure, so 99.99 reads as 100% although the step is still 95.
    EXPECT_EQ(warning->words, (Words{"You’re approaching your usage limit", "You’ve used 100% of this week’s credits.",
                                     "Upgrade"}));
    EXPECT_EQ(PhoneUpgrade::approaching(weekly(85.5), now, zone)->key, u"0|80");

    summary = weekly(85.5);
    // Three days after Wednesday is Saturday, and 85.5 is rounded up to 86 in the text.
    summary.resetMs = now + 3 * 24 * hour;
    EXPECT_EQ(PhoneUpgrade::approaching(summary, now, zone)->words.body,
              u"You’ve used 86% of this week’s credits. They reset on Saturday.");
    EXPECT_FALSE(PhoneUpgrade::approaching(weekly(90, false), now, zone));
    EXPECT_FALSE(PhoneUpgrade::approaching(std::nullopt, now, zone));
}

TEST_F(Notices, ResetWordsCountCalendarDays)
{
    EXPECT_EQ(PhoneUpgrade::resetWords(now + 6 * hour, now, zone), u"today");
    // A reset that has already passed also reads as today.
    EXPECT_EQ(PhoneUpgrade::resetWords(now - hour, now, zone), u"today");
    // 00:30 tomorrow in Paris: less than a day away, still tomorrow.
    EXPECT_EQ(PhoneUpgrade::resetWords(now + 12.5 * hour, now, zone), u"tomorrow");
    EXPECT_EQ(PhoneUpgrade::resetWords(now + 48 * hour, now, zone), u"on Friday");
    // Far beyond what a date can hold, so the words fall back to today.
    EXPECT_EQ(PhoneUpgrade::resetWords(1e300, now, zone), u"today");
    // Replaces the fixture's English until this test ends. Only the weekday follows the language;
    // the word "on" stays.
    test::LanguageGuard german(QStringLiteral("de"));
    EXPECT_EQ(PhoneUpgrade::resetWords(now + 48 * hour, now, zone), u"on Freitag");
}

TEST_F(Notices, TheCreditsNotice)
{
    EXPECT_FALSE(PhoneUpgrade::creditsNotice(std::nullopt, false, now, zone));
    Tray tray;
    tray.kind = QStringLiteral("error");
    tray.detail = QStringLiteral("Request failed (code 40200)");
    ASSERT_TRUE(PhoneUpgrade::isCreditsTray(tray));
    const Words outOfCredits{"You’re out of credits", "Choose a plan to keep your agents working.", "Upgrade"};
    EXPECT_EQ(PhoneUpgrade::creditsNotice(std::nullopt, PhoneUpgrade::isCreditsTray(tray), now, zone), outOfCredits);
    tray.detail.clear();
    // The code counts in the title as well as in the detail, but the match is case-sensitive, so
    // "(Code 40200)" does not count.
    tray.title = QStringLiteral("(code 40200)");
    EXPECT_TRUE(PhoneUpgrade::isCreditsTray(tray));
    tray.title = QStringLiteral("(Code 40200)");
    EXPECT_FALSE(PhoneUpgrade::isCreditsTray(tray));

    UsageSummary noIncluded;
    // Without included credits the tray alone decides whether the notice shows.
    EXPECT_EQ(PhoneUpgrade::creditsNotice(noIncluded, true, now, zone), outOfCredits);
    EXPECT_FALSE(PhoneUpgrade::creditsNotice(noIncluded, false, now, zone));
    // A week with credits left overrides the tray, so there is no notice.
    EXPECT_FALSE(PhoneUpgrade::creditsNotice(weekly(50), true, now, zone));

    UsageSummary usedUp = weekly(100, false);
    // 14 hours after noon is 02:00 the next day, hence tomorrow.
    usedUp.resetMs = now + 14 * hour;
    // The plan decides the offer: a higher tier gives Upgrade, while the top tier gives Add
    // Credits.
    EXPECT_EQ(PhoneUpgrade::creditsNotice(onPlan(usedUp, true), false, now, zone),
              (Words{"This week’s credits are used", "They reset tomorrow. Upgrade to keep going now.", "Upgrade"}));
    EXPECT_EQ(PhoneUpgrade::creditsNotice(onPlan(usedUp, false), false, now, zone),
              (Words{"This week’s credits are used", "They reset tomorrow. Add credits to keep going now.",
                     "Add Credits"}));
    usedUp.resetMs.reset();
    EXPECT_EQ(PhoneUpgrade::creditsNotice(usedUp, false, now, zone)->body,
              u"Your agents wait until your plan has credits again.");
    // A used-up week shows the notice, never the warning.
    EXPECT_FALSE(PhoneUpgrade::approaching(usedUp, now, zone));
}

TEST_F(Notices, WithoutTheButton)
{
    UsageSummary usedUp = weekly(100, false);
    usedUp.resetMs = now + 14 * hour;
    const Words notice = *PhoneUpgrade::creditsNotice(usedUp, false, now, zone);
    // The body is rebuilt and not just kept, because its last sentence names an action that is no
    // longer offered.
    EXPECT_EQ(PhoneUpgrade::withoutAction(notice, usedUp, now, zone),
              (Words{"This week’s credits are used", "They reset tomorrow.", std::nullopt}));
    const Words out = *PhoneUpgrade::creditsNotice(std::nullopt, true, now, zone);
    EXPECT_EQ(PhoneUpgrade::withoutAction(out, std::nullopt, now, zone).body,
              u"Your agents wait until your plan has credits again.");
    const Words warning = PhoneUpgrade::approaching(weekly(90), now, zone)->words;
    // The warning's body mentions no action, so only the button goes.
    EXPECT_EQ(PhoneUpgrade::withoutAction(warning, std::nullopt, now, zone),
              (Words{warning.title, warning.body, std::nullopt}));
}

TEST_F(Notices, RoutesAndLabels)
{
    using namespace PhoneUpgrade;
    EXPECT_EQ(route(std::nullopt, true), Route(Plans{}));
    EXPECT_EQ(route(weekly(50), true), Route(Plans{}));
    UsageSummary apple = onPlan(weekly(50), true);
    apple.billedByApple = true;
    // The plans page is chosen even though the second argument is true; the same plan without the
    // flag goes to the portal.
    EXPECT_EQ(route(apple, true), Route(Plans{"max"}));
    EXPECT_EQ(actionLabel(apple), u"Upgrade");
    // With the second argument false, a plan not billed that way has nowhere to go.
    EXPECT_EQ(route(onPlan(weekly(50), true), false), Route(NoAction{}));
    EXPECT_EQ(route(onPlan(weekly(50), true), true), Route(Portal{"update_confirm", "max"}));
    EXPECT_EQ(route(onPlan(weekly(50), false), true), Route(Portal{"credits", std::nullopt}));
    EXPECT_EQ(actionLabel(onPlan(weekly(50), false)), u"Add Credits");
    EXPECT_EQ(billingPage().path(), u"/billing");
    EXPECT_EQ(billingPage().query(), u"from=app");
}

TEST(ApproachingClosed, KeepsTheLastTwelveDismissals)
{
    EXPECT_EQ(ApproachingClosed::key(), u"pelmar.usage.approachingClosed");
    // Entries are compared whole and empty ones are skipped, so "ab" does not match "a".
    EXPECT_TRUE(ApproachingClosed::contains("a", ",,a,,"));
    EXPECT_FALSE(ApproachingClosed::contains("a", "ab,b"));
    // Adding an entry already in the list moves it to the end, which makes it the newest.
    EXPECT_EQ(ApproachingClosed::adding("b", "a,b,c"), u"a,c,b");

    QString stored;
    // Thirteen additions against a limit of twelve push out the oldest, 1|80, and keep 2|80.
    for (int i = 1; i <= 13; ++i)
        stored = ApproachingClosed::adding(QString::number(i) + u"|80", stored);
    EXPECT_FALSE(ApproachingClosed::contains("1|80", stored));
    EXPECT_TRUE(ApproachingClosed::contains("2|80", stored));
    EXPECT_EQ(stored.split(u',').size(), 12);
}

} // namespace NoticesTests
