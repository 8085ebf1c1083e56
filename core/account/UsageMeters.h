#pragma once

#include "core/account/UsageSummary.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

// Usage as the settings usage page shows it, and the small formatting rules
// (reset words, whole percents, dollars, compact dollars, credit counts)
// that the account menu and the plan notices reuse. Pure functions of their
// inputs and the time; money is in US cents.
struct UsageMeters {
    struct Meter {
        // The figure beside the bar.
        QString valueLabel;
        // The filled share of the bar, 0 to 100; none means no bar.
        std::optional<double> barPercent;
        // Reset or end words; none shows nothing.
        std::optional<QString> resetLabel;

        bool operator==(const Meter&) const = default;
    };

    // The included-usage meter; none without a usage percent.
    std::optional<Meter> weekly;
    // "Trial usage" in a trial, else "Weekly usage".
    QString includedUsageTitle;
    std::optional<Meter> onDemand;
    std::optional<UsageSummary::UpgradeButton> upgrade;
    // The sentence under the upgrade button.
    std::optional<QString> upgradeSupportingText;
    bool canCancelTrial = false;
    // Bought extra credits as a count; none when there are none.
    std::optional<QString> extraCredits;

    bool operator==(const UsageMeters&) const = default;

    static UsageMeters build(const UsageSummary& summary, const QDateTime& now);

    // "On-demand usage", "No included usage available on your plan right
    // now.", "Extra credits".
    static const QString& onDemandTitle();
    static const QString& noIncludedUsageText();
    static const QString& extraCreditsTitle();

    // "Resets today", "Resets in 1 day", "Resets in 3 days" (or "Ends …" for
    // the verb "Ends"), counting whole days up from `nowMs`; none for no
    // time or one that is not finite.
    static std::optional<QString> resetText(std::optional<double> timeMs, const QString& verb, double nowMs);
    // The whole percent shown: 0 to 100, any use above 0 and below 1 shows
    // as 1, halves away from zero; not finite gives 0.
    static int percentValue(double percent);
    // "42%".
    static QString percentText(int percent);
    // Dollars in the app's formatting locale: $5, $12.50, $1,234.56 (en_US).
    static QString dollars(double cents);
    // Dollars in at most four characters' worth, never locale-dependent:
    // $0.05, $12.5, $1.2k.
    static QString compactDollars(double cents);
    // `value` (negatives as 0) with `decimals` digits after the point,
    // rounded half up on its printed digits: fixedDecimals(2, 1.005) is
    // "1.00", the double just below 1.005 printing a 4 as its next digit.
    static QString fixedDecimals(int decimals, double value);
    // Trailing zeros after a point removed, the point with them: "12.50" →
    // "12.5", "10.0" → "10"; a text without a point stays.
    static QString trimZeros(const QString& text);
    // A whole count with grouping in the app's formatting locale: 1,235.
    static QString creditCount(double count);
    // The sentence under the upgrade button, if any.
    static std::optional<QString> supportingText(const UsageSummary& summary);
};

} // namespace pelmar
