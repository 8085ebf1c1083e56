#pragma once

#include "core/wire/JSON.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

// The signed-in account's plan and credit state, read in one pass from the
// account API's usage answer ("user/quota"). A plain value: built once per
// answer and compared whole, so the store publishes only real changes.
//
// Reading never fails: a key that is missing or of another JSON type (a
// number must be finite, a flag the JSON Boolean, a string matches exactly)
// takes its default.
struct UsageSummary {
    // The period's on-demand spend.
    struct OnDemand {
        double usedCents = 0;
        std::optional<double> limitCents;
        std::optional<double> resetMs;

        bool operator==(const OnDemand&) const = default;
    };

    // The upgrade link: an http or https address with a host.
    struct UpgradeButton {
        QString label;
        QUrl url;

        bool operator==(const UpgradeButton&) const = default;

        // From the whole answer; none without a usable "upgradeUrl".
        static std::optional<UpgradeButton> decode(const JSON& answer);
    };

    // The plan block of the settings plan page.
    struct ManagePlan {
        struct NextTier {
            QString tier;
            QString label;

            bool operator==(const NextTier&) const = default;
        };

        QString planName;
        QString tier;
        // The raw "subscriptionStatus".
        QString status;
        std::optional<double> periodEndMs;
        std::optional<NextTier> nextTier;

        bool operator==(const ManagePlan&) const = default;

        // The plan one step up from each tier the client knows: standard →
        // pro → max; max has none.
        static std::optional<NextTier> nextTierOf(const QString& tier);
        static bool isKnownTier(const QString& tier);

        // From the whole answer; none unless the tier is known and the
        // status is "trialing", "active" or "past_due".
        static std::optional<ManagePlan> decode(const JSON& answer);

        // The plan block's one line, with the date in `locale` and `timeZone`
        // (an IANA id): "Your trial ends on March 5." or "Usage resets on
        // March 5.", then " Upgrade for more usage." when there is a plan
        // above; trimmed, so it may be empty.
        QString detail(const QString& locale, const QString& timeZone) const;
    };

    // Enterprise usage is not shown; every summary read from the answer has false.
    bool isEnterprise = false;
    // Share of the period's included credits used, 0 to 100.
    std::optional<double> usagePercent;
    // When the included usage resets; only together with `usagePercent`.
    std::optional<double> resetMs;
    bool hasAvailableUsage = false;
    bool isTrial = false;
    bool hasEndedTrial = false;
    bool hasNonZeroIncludedLimit = false;
    bool canCancelTrial = false;
    std::optional<OnDemand> onDemand;
    std::optional<UpgradeButton> upgrade;
    std::optional<ManagePlan> managePlan;
    bool billedByApple = false;
    bool paymentFailed = false;
    double extraCredits = 0;

    bool operator==(const UsageSummary&) const;

    // The summary of the usage answer at `now` (which only the trial-end
    // test reads). An answer that is not an object reads as an empty one.
    static UsageSummary decode(const JSON& answer, const QDateTime& now);

    // A date member of the answer: a non-empty ISO 8601 internet date-time
    // with a zone, in milliseconds since 1970; none for anything else
    // (numbers included) and for a time not after 1970.
    static std::optional<double> epochMs(const JSON* value);

    // Defined in UsageSummary.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    UsageSummary();
    UsageSummary(const UsageSummary& other);
    UsageSummary(UsageSummary&& other) noexcept;
    UsageSummary& operator=(const UsageSummary& other);
    UsageSummary& operator=(UsageSummary&& other) noexcept;
    ~UsageSummary();
};

} // namespace pelmar
