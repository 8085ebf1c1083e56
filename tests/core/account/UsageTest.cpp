/*
 * Follows a usage answer from JSON to what the user reads: decoding into a UsageSummary, then
 * meters, money and reset texts, and the short reading in the account menu. Most tests enter
 * through decode, which parses the bytes and supplies a fixed current time. UsageRefresh is the
 * stateful part: begin hands out a number that succeed or fail must give back, which lets it
 * refuse an answer that a newer request has overtaken. The other values can be built and compared
 * without any such order of calls.
 */
#include "core/account/AccountMenu.h"
#include "core/account/UsageLoad.h"
#include "core/account/UsageMeters.h"
#include "core/account/UsageSummary.h"

#include "LanguageGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace UsageTests {

using namespace pelmar;

namespace {

// The period end used in the cases, 2025-03-08T10:00:00Z, lies exactly three days after this
// moment.
const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'741'168'800'000, Qt::UTC); // 2025-03-05T10:00:00Z
// The same instant as a double, for the calls that take epoch milliseconds. Decoding and
// UsageMeters::build take the QDateTime instead.
const double nowMs = double(now.toMSecsSinceEpoch());
constexpr double day = 86'400'000;

UsageSummary decode(const QByteArray& json)
{
    return UsageSummary::decode(JSON::parseData(json), now);
}

class Usage : public ::testing::Test {
protected:
    // Being a fixture member, the guard is constructed before each test body and destroyed after
    // it. The expected texts in these tests are English.
    test::LanguageGuard english;
};

} // namespace

TEST_F(Usage, AnEmptyAnswerKnowsNothing)
{
    // A value of the wrong type counts as missing and is not converted: a limit of "100" in quotes
    // and a use of true leave the summary equal to a default one.
    for (const char* json : {"{}", "[]", "null", R"({"creditsLimit":"100","creditsUsed":true})"}) {
        const UsageSummary summary = decode(json);
        EXPECT_EQ(summary, UsageSummary{}) << json;
    }
    const UsageSummary empty = decode("{}");
    EXPECT_FALSE(empty.usagePercent);
    EXPECT_FALSE(empty.upgrade);
    EXPECT_FALSE(UsageMeters::supportingText(empty));
}

TEST_F(Usage, ThePercentComesFromTheLimitAndTheUse)
{
    struct Case {
        const char* json;
        std::optional<double> percent;
        bool nonZeroLimit;
        bool hasReset;
    };
    // The percent is use over limit, held between 0 and 100: 50 of 200 gives 25, 150 of 100 gives
    // 100 and -5 gives 0. A limit of 0 gives 0 percent without a division and still takes the
    // period end as its reset. Without a limit there is neither a percent nor a reset, even though
    // the period end is present.
    const Case cases[] = {
        {R"({"creditsLimit":0,"creditsUsed":5,"periodEnd":"2025-03-08T10:00:00Z"})", 0, false, true},
        {R"({"creditsLimit":100,"creditsUsed":150})", 100, true, false},
        {R"({"creditsLimit":100,"creditsUsed":-5})", 0, true, false},
        {R"({"creditsLimit":200,"creditsUsed":50,"periodEnd":"2025-03-08T10:00:00Z"})", 25, true, true},
        {R"({"creditsUsed":5,"periodEnd":"2025-03-08T10:00:00Z"})", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const UsageSummary summary = decode(c.json);
        EXPECT_EQ(summary.usagePercent, c.percent) << c.json;
        EXPECT_EQ(summary.hasNonZeroIncludedLimit, c.nonZeroLimit) << c.json;
        EXPECT_EQ(summary.resetMs.has_value(), c.hasReset) << c.json;
    }
}

TEST_F(Usage, DatesNeedAFullInternetDateTimeWithAZone)
{
    // An offset is applied, so 11:00+01:00 equals 10:00Z. A fraction of .0005 seconds is half a
    // millisecond and rounds up to 1. A plain number is refused even when it would be a valid
    // epoch time, and so are the epoch itself and a day that does not exist, such as February 30.
    const std::pair<JSON, std::optional<double>> cases[] = {
        {"2025-03-05T10:00:00.123Z", 1'741'168'800'123},
        {"2025-03-05T10:00:00Z", 1'741'168'800'000},
        {"2025-03-05T11:00:00+01:00", 1'741'168'800'000},
        {"2025-03-05T10:00:00.0005Z", 1'741'168'800'001},
        {1'741'168'800'000.0, std::nullopt},
        {"2025-03-05", std::nullopt},
        {"2025-03-05T10:00:00", std::nullopt},
        {"1970-01-01T00:00:00Z", std::nullopt},
        {"2025-02-30T10:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, ms] : cases)
        EXPECT_EQ(UsageSummary::epochMs(&value), ms) << value.encodedData().constData();
}

TEST_F(Usage, TheAvailableUsageRule)
{
    struct Case {
        const char* json;
        bool available;
    };
    // A stated remainder of 0 outweighs the other figures, so 10 used of 100 is still unavailable.
    // Paid credits with an extra amount of 5 make usage available again, but hasPaidCredits must
    // be a real boolean, since 1 does not count. 999 of 1000 is still available, 100 of 100 is
    // not.
    const Case cases[] = {
        {R"({"creditsLimit":100,"creditsUsed":10,"creditsRemaining":0})", false},
        {R"({"creditsLimit":100,"creditsUsed":10,"creditsRemaining":0,"hasPaidCredits":true,"extraCredits":5})", true},
        {R"({"creditsLimit":1000,"creditsUsed":999})", true},
        {R"({"creditsLimit":100,"creditsUsed":100})", false},
        {R"({"hasPaidCredits":1,"extraCredits":5})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.json).hasAvailableUsage, c.available) << c.json;
}

TEST_F(Usage, OnDemandNeedsAPositiveBudget)
{
    EXPECT_FALSE(decode(R"({"onDemand":{"usedCents":5,"limitCents":0}})").onDemand);
    EXPECT_FALSE(decode(R"({"onDemand":{"usedCents":5}})").onDemand);
    EXPECT_FALSE(decode(R"({"onDemand":{"limitCents":5}})").onDemand);
    // With no included limit the summary has no reset, and the last field of the on-demand block
    // stays empty too, although periodEnd is given.
    const UsageSummary withoutLimit =
        decode(R"({"periodEnd":"2025-03-08T10:00:00Z","onDemand":{"usedCents":5,"limitCents":100}})");
    EXPECT_EQ(withoutLimit.onDemand, (UsageSummary::OnDemand{5, 100, std::nullopt}));
}

TEST_F(Usage, TrialsAndLabels)
{
    // The status is compared with its exact case. "Trialing" is therefore no trial, and the button
    // gets its general label.
    const UsageSummary capital = decode(R"({"subscriptionStatus":"Trialing","upgradeUrl":"https://x.y/up"})");
    EXPECT_FALSE(capital.isTrial);
    EXPECT_EQ(capital.upgrade->label, u"Get more usage");

    // The trial date of March 1 is four days before now in both rows. It counts as ended when the
    // status has moved on, not while the status still says trialing.
    EXPECT_TRUE(decode(R"({"subscriptionStatus":"canceled","trialEndsAt":"2025-03-01T00:00:00Z"})").hasEndedTrial);
    EXPECT_FALSE(decode(R"({"subscriptionStatus":"trialing","trialEndsAt":"2025-03-01T00:00:00Z"})").hasEndedTrial);
    EXPECT_FALSE(decode(R"({"subscriptionStatus":"active","trialCancelable":true})").canCancelTrial);
    EXPECT_TRUE(decode(R"({"subscriptionStatus":"trialing","trialCancelable":true})").canCancelTrial);

    // The scheme is matched without regard to case, so HTTPS is accepted. A failed payment
    // outranks the missing plan when the label is chosen.
    EXPECT_EQ(decode(R"({"subscriptionStatus":"none","upgradeUrl":"HTTPS://x.y"})").upgrade->label, u"Choose a plan");
    EXPECT_EQ(decode(R"({"subscriptionStatus":"none","paymentFailed":true,"upgradeUrl":"http://x.y"})").upgrade->label,
              u"Update card");
    // Another scheme, a missing host or plain text drops the whole upgrade entry, so no label is
    // left without a usable link.
    for (const char* url : {"ftp://x.y/up", "https://", "mailto:a@b.c", "not a url"})
        EXPECT_FALSE(decode(QByteArray(R"({"upgradeUrl":")") + url + QByteArray("\"}")).upgrade) << url;
    EXPECT_FALSE(decode(R"({"billedBy":"Apple"})").billedByApple);
    EXPECT_TRUE(decode(R"({"billedBy":"apple"})").billedByApple);
}

TEST_F(Usage, ThePlanBlockNeedsAKnownTierAndAPlanStatus)
{
    EXPECT_FALSE(decode(R"({"tier":"Pro","subscriptionStatus":"active"})").managePlan);
    EXPECT_FALSE(decode(R"({"tier":"pro","subscriptionStatus":"canceled"})").managePlan);

    // A past-due plan still gets its block. The empty plan name falls back to the tier id, and the
    // block keeps the period end although the summary has no reset, because no credit limit was
    // sent.
    const UsageSummary pastDue = decode(R"({"tier":"pro","subscriptionStatus":"past_due","planName":"",
        "creditsUsed":3,"periodEnd":"2025-03-08T10:00:00Z"})");
    ASSERT_TRUE(pastDue.managePlan);
    EXPECT_EQ(pastDue.managePlan->planName, u"pro");
    EXPECT_EQ(pastDue.managePlan->nextTier, (UsageSummary::ManagePlan::NextTier{"max", "Max"}));
    EXPECT_TRUE(pastDue.managePlan->periodEndMs);
    EXPECT_FALSE(pastDue.resetMs);
    EXPECT_FALSE(decode(R"({"tier":"max","subscriptionStatus":"active"})").managePlan->nextTier);
}

TEST_F(Usage, ThePlanDetailLine)
{
    // The same plan object is changed step by step below, so each expected text depends on the
    // assignments before it. Locale and time zone are passed in because the instant can fall on
    // another calendar day elsewhere.
    UsageSummary::ManagePlan plan{"Pro", "pro", "trialing", 1'741'168'800'000, std::nullopt};
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"Your trial ends on March 5.");
    plan.nextTier = UsageSummary::ManagePlan::NextTier{"max", "Max"};
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"Your trial ends on March 5. Upgrade for more usage.");
    plan.status = "active";
    plan.periodEndMs.reset();
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"Upgrade for more usage.");
    plan.nextTier.reset();
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"");
    // Too large to be a date. An active plan then gets an empty line, while a trial falls back to
    // a sentence without a date.
    plan.periodEndMs = 1e300;
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"");
    plan.status = "trialing";
    EXPECT_EQ(plan.detail("en_US", "UTC"), u"Your trial is running.");
}

TEST_F(Usage, ResetWordsCountWholeDaysUp)
{
    const QString resets = "Resets";
    // A started day counts as a whole one: 1 ms ahead is 1 day, and a day plus 1 ms is 2 days. A
    // difference of zero or less reads as today.
    EXPECT_EQ(UsageMeters::resetText(nowMs + 1, resets, nowMs), u"Resets in 1 day");
    EXPECT_EQ(UsageMeters::resetText(nowMs + day + 1, resets, nowMs), u"Resets in 2 days");
    EXPECT_EQ(UsageMeters::resetText(nowMs, resets, nowMs), u"Resets today");
    EXPECT_EQ(UsageMeters::resetText(nowMs - 5, "Ends", nowMs), u"Ends today");
    EXPECT_EQ(UsageMeters::resetText(nowMs + 3 * day, "Ends", nowMs), u"Ends in 3 days");
    // A leading word other than the known ones is replaced by "Resets", so a caller's text does
    // not reach the user unchecked.
    EXPECT_EQ(UsageMeters::resetText(nowMs + 3 * day, "Whatever", nowMs), u"Resets in 3 days");
    EXPECT_FALSE(UsageMeters::resetText(std::nullopt, resets, nowMs));
    EXPECT_FALSE(UsageMeters::resetText(std::numeric_limits<double>::infinity(), resets, nowMs));
    // A finite but absurd distance is capped at 10 to the 15th days, whereas infinity gives no
    // text at all.
    EXPECT_EQ(UsageMeters::resetText(1e300, resets, nowMs), u"Resets in 1000000000000000 days");
}

TEST_F(Usage, NumbersAndMoney)
{
    // Values round to the nearest whole number and stay between 0 and 100, but any use above zero
    // shows as at least 1, so 0.3 does not look unused.
    const std::pair<double, int> percents[] = {{0.3, 1}, {0, 0}, {99.5, 100}, {99.4, 99}, {150, 100}, {-3, 0},
                                               {NAN, 0}};
    for (const auto& [value, shown] : percents)
        EXPECT_EQ(UsageMeters::percentValue(value), shown) << value;
    EXPECT_EQ(UsageMeters::percentText(42), u"42%");

    // Amounts are in cents, and trailing zeros are dropped. From 100000 cents on, the text
    // switches to thousands: 123456 is $1,234.56 and shows as $1.2k. 99999.6 cents is $999.996,
    // still below that step, so it rounds to $1000 and not to $1k. Negative and non-finite amounts
    // show as $0.
    const std::pair<double, const char16_t*> compact[] = {
        {0, u"$0"},       {5, u"$0.05"},  {1200, u"$12"},   {1250, u"$12.5"}, {123456, u"$1.2k"},
        {100000, u"$1k"}, {99999.6, u"$1000"}, {-50, u"$0"}, {INFINITY, u"$0"}, {NAN, u"$0"},
    };
    for (const auto& [cents, text] : compact)
        EXPECT_EQ(UsageMeters::compactDollars(cents), QString::fromUtf16(text)) << cents;

    // The double nearest to 1.005 lies slightly below it and rounds down. 0.125 is held exactly,
    // so it is a true tie and goes up.
    EXPECT_EQ(UsageMeters::fixedDecimals(2, 1.005), u"1.00");
    EXPECT_EQ(UsageMeters::fixedDecimals(2, 0.125), u"0.13");
    EXPECT_EQ(UsageMeters::fixedDecimals(1, 9.96), u"10.0");
    EXPECT_EQ(UsageMeters::fixedDecimals(0, 99.5), u"100");
    // Zeros are cut after a decimal point only. Without that condition "100" would become "1".
    EXPECT_EQ(UsageMeters::trimZeros("100"), u"100");
    EXPECT_EQ(UsageMeters::trimZeros("0.00"), u"0");

    EXPECT_EQ(UsageMeters::dollars(500), u"$5");
    // This form keeps both decimals once there are cents, where compactDollars gives $12.5 for the
    // same amount.
    EXPECT_EQ(UsageMeters::dollars(1250), u"$12.50");
    EXPECT_EQ(UsageMeters::dollars(123456), u"$1,234.56");
    EXPECT_EQ(UsageMeters::dollars(1999), u"$19.99");
    EXPECT_EQ(UsageMeters::creditCount(1234.5), u"1,235");
}

TEST_F(Usage, MetersOfASummary)
{
    // 0.3 of 100 shows as 1%. No period end is sent, so the weekly meter falls back to a reset in
    // 7 days, and extra credits of 0 produce no line.
    const UsageSummary plain = decode(R"({"creditsLimit":100,"creditsUsed":0.3,
        "onDemand":{"usedCents":2500,"limitCents":10000},"extraCredits":0})");
    const UsageMeters meters = UsageMeters::build(plain, now);
    ASSERT_TRUE(meters.weekly);
    EXPECT_EQ(meters.weekly->valueLabel, u"1%");
    EXPECT_EQ(meters.weekly->resetLabel, u"Resets in 7 days");
    EXPECT_EQ(meters.includedUsageTitle, u"Weekly usage");
    EXPECT_EQ(meters.onDemand, (UsageMeters::Meter{"$25 / $100", 25.0, std::nullopt}));
    EXPECT_FALSE(meters.extraCredits);

    // A trial without a period end gets no reset label, unlike the weekly meter above. With 100 of
    // 100 used, the supporting text says so in trial wording.
    const UsageSummary trial = decode(R"({"subscriptionStatus":"trialing","creditsLimit":100,"creditsUsed":100,
        "upgradeUrl":"https://x.y","extraCredits":1234.5})");
    const UsageMeters trialMeters = UsageMeters::build(trial, now);
    EXPECT_EQ(trialMeters.includedUsageTitle, u"Trial usage");
    EXPECT_EQ(trialMeters.weekly, (UsageMeters::Meter{"100%", 100.0, std::nullopt}));
    EXPECT_EQ(trialMeters.upgradeSupportingText, u"You’ve used all of your trial usage");
    EXPECT_EQ(trialMeters.extraCredits, u"1,235");

    // A limit of 0 is not treated as used-up usage, so the general wording appears even though
    // this is a trial.
    const UsageSummary noLimit = decode(R"({"creditsLimit":0,"creditsUsed":0,"upgradeUrl":"https://x.y",
        "creditsRemaining":5,"subscriptionStatus":"trialing"})");
    EXPECT_EQ(UsageMeters::supportingText(noLimit), u"Get more Pelmar usage");
    EXPECT_FALSE(UsageMeters::build(decode("{}"), now).weekly);
}

TEST_F(Usage, RefreshesKeepTheLatestAnswerAndThePreviousSummary)
{
    const UsageSummary first = decode(R"({"creditsLimit":100,"creditsUsed":10})");
    const UsageSummary second = decode(R"({"creditsLimit":100,"creditsUsed":20})");

    UsageRefresh usage;
    EXPECT_TRUE(usage.isStale(nowMs));
    const quint64 a = usage.begin();
    // Nothing has been loaded yet, but the request under way already stops the state from being
    // stale, so a caller that polls isStale does not start another one.
    EXPECT_FALSE(usage.isStale(nowMs));
    const quint64 b = usage.begin();
    EXPECT_TRUE(usage.succeed(b, second, nowMs));
    // Request a began before b, and b has been answered. The late answer is refused and leaves the
    // newer summary in place.
    EXPECT_FALSE(usage.succeed(a, first, nowMs)); // overtaken
    EXPECT_EQ(usage.load(), UsageLoad::ready(second));
    // The age is counted from the time passed to succeed, and a summary turns stale at exactly
    // 30,000 ms.
    EXPECT_FALSE(usage.isStale(nowMs + 29'999));
    EXPECT_TRUE(usage.isStale(nowMs + 30'000));

    // Loading and failed both carry the last good summary along, so a refresh does not blank what
    // is known.
    const quint64 c = usage.begin();
    EXPECT_EQ(usage.load(), UsageLoad::loading(second));
    EXPECT_TRUE(usage.fail(c));
    EXPECT_EQ(usage.load(), UsageLoad::failed(second));
    EXPECT_EQ(usage.load().summary(), second);

    usage.clear();
    EXPECT_EQ(usage.load(), UsageLoad::empty());
    EXPECT_FALSE(usage.load().showsUsage());

    UsageRefresh firstRead;
    EXPECT_TRUE(firstRead.fail(firstRead.begin()));
    EXPECT_FALSE(firstRead.load().summary());
    EXPECT_FALSE(firstRead.load().showsUsage());

    // The enterprise flag hides usage even when the load is ready and the summary has figures.
    UsageSummary enterprise = first;
    enterprise.isEnterprise = true;
    EXPECT_FALSE(UsageLoad::ready(enterprise).showsUsage());
}

TEST_F(Usage, TheMenuReading)
{
    const UsageSummary summary = decode(R"({"creditsLimit":100,"creditsUsed":42,
        "onDemand":{"usedCents":1234,"limitCents":5000}})");
    // A load in progress still yields a reading from the previous summary, while a failed load
    // with the same summary yields none.
    const auto reading = AccountMenu::reading(UsageLoad::loading(summary), nowMs);
    ASSERT_TRUE(reading);
    EXPECT_EQ(*reading, (AccountMenu::Reading{"42%", "Resets in 7 days", "$12.34/$50"}));
    EXPECT_FALSE(AccountMenu::reading(UsageLoad::failed(summary), nowMs));
    EXPECT_FALSE(AccountMenu::reading(UsageLoad::empty(), nowMs));
    EXPECT_FALSE(AccountMenu::reading(UsageLoad::ready(decode("{}")), nowMs));

    UsageSummary timed = summary;
    timed.usagePercent = 99.6;
    timed.onDemand.reset();
    // 36 hours are one and a half days and count up to 2. Two days later the reset is 12 hours
    // past and reads as today.
    timed.resetMs = nowMs + 36 * 3'600'000.0;
    EXPECT_EQ(*AccountMenu::reading(UsageLoad::ready(timed), nowMs), (AccountMenu::Reading{"100%", "Resets in 2 days"}));
    EXPECT_EQ(AccountMenu::reading(UsageLoad::ready(timed), nowMs + 2 * day)->reset, u"Resets today");

    UsageSummary zeroLimit = timed;
    zeroLimit.resetMs.reset();
    zeroLimit.hasNonZeroIncludedLimit = false;
    // With no non-zero limit and no reset date the text is left out, so the 7-day fallback does
    // not apply here.
    EXPECT_FALSE(AccountMenu::reading(UsageLoad::ready(zeroLimit), nowMs)->reset);
}

} // namespace UsageTests
