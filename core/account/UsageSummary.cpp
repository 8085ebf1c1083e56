/*
 * Turns the account's usage answer into one flat value covering credits, on-demand spend, trial
 * state and plan. UsageSummary::decode drives the work: it reads the credit numbers first, since
 * the percent and reset time feed later steps, then hands the same whole answer to
 * UpgradeButton::decode and ManagePlan::decode. Those two judge the answer independently, so
 * either can be absent while the other is set. Nothing is kept between calls, and the current time
 * comes in as an argument.
 */
#include "core/account/UsageSummary.h"

#include "core/account/InternetDate.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Lets only finite numbers through, so the credit arithmetic in UsageSummary::decode never meets
// an infinity or NaN.
std::optional<double> finite(const JSON& answer, QStringView key)
{
    const std::optional<double> value = JSONRead::number(answer, key);
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

QString stringOrEmpty(const JSON& answer, QStringView key)
{
    return JSONRead::stringOr(answer, key);
}

} // namespace

// A null pointer reads as no date, which lets callers pass the result of a member lookup straight
// in.
std::optional<double> UsageSummary::epochMs(const JSON* value)
{
    const QString* text = value ? value->stringPtr() : nullptr;
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<double> ms = InternetDate::parseMs(*text);
    if (!ms || *ms <= 0)
        return std::nullopt;
    return ms;
}

std::optional<UsageSummary::UpgradeButton> UsageSummary::UpgradeButton::decode(const JSON& answer)
{
    const JSON::Object* object = answer.objectPtr();
    if (!object || object->isEmpty())
        return std::nullopt;
    const std::optional<QString> text = JSONRead::text(answer, u"upgradeUrl");
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;

    const QString status = stringOrEmpty(answer, u"subscriptionStatus");
    const char* label = "Get more usage";
    // The failed payment is tested first, so it decides the label even when the status is "none"
    // or "trialing".
    if (JSONRead::flag(answer, u"paymentFailed"))
        label = "Update card";
    else if (status == u"none" || status == u"trialing")
        label = "Choose a plan";
    return UpgradeButton{L10n::string(label), url};
}

// Keep in step with isKnownTier: decode rejects a tier missing there before asking for the next
// one, and a known tier without a case here gets no next step.
std::optional<UsageSummary::ManagePlan::NextTier> UsageSummary::ManagePlan::nextTierOf(const QString& tier)
{
    if (tier == u"standard")
        return NextTier{QStringLiteral("pro"), QStringLiteral("Pro")};
    if (tier == u"pro")
        return NextTier{QStringLiteral("max"), QStringLiteral("Max")};
    return std::nullopt;
}

bool UsageSummary::ManagePlan::isKnownTier(const QString& tier)
{
    return tier == u"standard" || tier == u"pro" || tier == u"max";
}

std::optional<UsageSummary::ManagePlan> UsageSummary::ManagePlan::decode(const JSON& answer)
{
    const QString tier = stringOrEmpty(answer, u"tier");
    const QString status = stringOrEmpty(answer, u"subscriptionStatus");
    if (!isKnownTier(tier) || (status != u"trialing" && status != u"active" && status != u"past_due"))
        return std::nullopt;
    ManagePlan plan;
    plan.tier = tier;
    plan.status = status;
    plan.planName = JSONRead::text(answer, u"planName").value_or(tier);
    // Read separately from the credits, so the plan block can have a period end while the
    // summary's resetMs is unset for want of credit numbers.
    plan.periodEndMs = epochMs(answer.find(u"periodEnd"));
    plan.nextTier = nextTierOf(tier);
    return plan;
}

UsageSummary UsageSummary::decode(const JSON& answer, const QDateTime& now)
{
    UsageSummary summary;
    const std::optional<double> limit = finite(answer, u"creditsLimit");
    const std::optional<double> used = finite(answer, u"creditsUsed");
    // With 50 used of 200 the percent is 25; 250 of 200 gives 125 and is clamped to 100. A limit
    // of 0 skips the division and gives 0.
    if (limit && used) {
        summary.hasNonZeroIncludedLimit = *limit > 0;
        summary.usagePercent = *limit > 0 ? std::clamp(*used / *limit * 100, 0.0, 100.0) : 0.0;
        summary.resetMs = epochMs(answer.find(u"periodEnd"));
    }

    // Has to follow the credit block because it copies summary.resetMs. A cap of 0 or below leaves
    // onDemand unset, however much was spent.
    if (const JSON* onDemand = JSONRead::object(answer, u"onDemand")) {
        const std::optional<double> usedCents = finite(*onDemand, u"usedCents");
        const std::optional<double> limitCents = finite(*onDemand, u"limitCents");
        if (usedCents && limitCents && *limitCents > 0)
            summary.onDemand = OnDemand{*usedCents, limitCents, summary.resetMs};
    }

    const std::optional<double> remaining = finite(answer, u"creditsRemaining");
    const QString status = stringOrEmpty(answer, u"subscriptionStatus");
    summary.isTrial = status == u"trialing";
    const std::optional<double> trialEnd = epochMs(answer.find(u"trialEndsAt"));
    summary.extraCredits = finite(answer, u"extraCredits").value_or(0);

    // A remaining count the service states wins over the percent, also when
    // it says 0 while the percent is below 100.
    if (remaining)
        summary.hasAvailableUsage = *remaining > 0;
    else
        summary.hasAvailableUsage = summary.usagePercent && *summary.usagePercent < 100;
    // Paid credits are the last resort and need both the flag and a positive amount: 0 remaining
    // with the flag set and 5 extra credits still counts as available.
    if (!summary.hasAvailableUsage)
        summary.hasAvailableUsage = JSONRead::flag(answer, u"hasPaidCredits") && summary.extraCredits > 0;

    // Only one of the two flags can be set: during a trial hasEndedTrial stays false whatever
    // trialEndsAt says, and outside one canCancelTrial stays false. The end moment itself already
    // counts as ended.
    if (summary.isTrial) {
        summary.canCancelTrial = JSONRead::flag(answer, u"trialCancelable");
    } else {
        summary.hasEndedTrial = trialEnd && double(now.toMSecsSinceEpoch()) >= *trialEnd;
    }

    summary.upgrade = UpgradeButton::decode(answer);
    summary.managePlan = ManagePlan::decode(answer);
    summary.billedByApple = stringOrEmpty(answer, u"billedBy") == u"apple";
    summary.paymentFailed = JSONRead::flag(answer, u"paymentFailed");
    return summary;
}

UsageSummary::UsageSummary() = default;
UsageSummary::UsageSummary(const UsageSummary& other) = default;
UsageSummary::UsageSummary(UsageSummary&& other) noexcept = default;
UsageSummary& UsageSummary::operator=(const UsageSummary& other) = default;
UsageSummary& UsageSummary::operator=(UsageSummary&& other) noexcept = default;
UsageSummary::~UsageSummary() = default;
bool UsageSummary::operator==(const UsageSummary& other) const = default;

} // namespace pelmar
