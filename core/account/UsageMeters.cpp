/*
 * Turns a usage summary into the texts and bar lengths the usage page shows. build() takes the
 * time once and passes it to each reset label, then fills the weekly and on-demand meters through
 * the percent and dollar helpers. Locale-aware amounts go through ICU with a plain fallback, while
 * compact dollars are built digit by digit so that no locale affects them. ManagePlan::detail, at
 * the end, words the plan's period separately with a caller-given locale and zone.
 */
#include "core/account/UsageMeters.h"

#include "core/base/ICUText.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/L10n.h"

#include <QLocale>
#include <QRegularExpression>

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace pelmar {

namespace {

// The identifier of the locale amounts are formatted in.
QByteArray formattingLocale()
{
    return L10n::locale(QLocale(QStringLiteral("en_US"))).name().toLatin1();
}

std::optional<QString> format(const icu::number::LocalizedNumberFormatter& formatter, double value)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    // An ICU error or empty output becomes none, which sends dollars() and creditCount() to their
    // own plain formatting.
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    return fromICU(text);
}

// Digits of a fixed-notation number: "1234.5" for 1234.5 with 1 decimal.
QString twoPlaceDecimal(double value)
{
    QString text = QString::number(value, 'f', 2);
    return UsageMeters::trimZeros(text);
}

} // namespace

const QString& UsageMeters::onDemandTitle()
{
    // Looked up on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QString text = L10n::string("On-demand usage");
    return text;
}

const QString& UsageMeters::noIncludedUsageText()
{
    static const QString text = L10n::string("No included usage available on your plan right now.");
    return text;
}

const QString& UsageMeters::extraCreditsTitle()
{
    static const QString text = L10n::string("Extra credits");
    return text;
}

std::optional<QString> UsageMeters::resetText(std::optional<double> timeMs, const QString& verb, double nowMs)
{
    if (!timeMs || !std::isfinite(*timeMs))
        return std::nullopt;
    const bool ends = verb == u"Ends";
    const double diff = *timeMs - nowMs;
    if (diff <= 0)
        return ends ? L10n::string("Ends today") : L10n::string("Resets today");
    // Part days count as whole ones: one millisecond over 24 hours gives 2, and one hour gives 1.
    const double days = std::ceil(diff / 86'400'000);
    if (days <= 1)
        return ends ? L10n::string("Ends in 1 day") : L10n::string("Resets in 1 day");
    // The cap keeps a finite but huge day count inside qint64's range, where the conversion is
    // defined.
    const qint64 count = qint64(std::min(days, 1e15));
    return (ends ? L10n::string("Ends in %1 days") : L10n::string("Resets in %1 days")).arg(count);
}

int UsageMeters::percentValue(double percent)
{
    // Values that are not finite leave first: NaN would fail each comparison below and reach an
    // int conversion that has no defined result.
    if (!std::isfinite(percent) || percent <= 0)
        return 0;
    if (percent >= 100)
        return 100;
    if (percent < 1)
        return 1;
    return int(std::round(percent));
}

QString UsageMeters::percentText(int percent)
{
    return L10n::string("%1%").arg(percent);
}

QString UsageMeters::dollars(double cents)
{
    const double value = cents / 100;
    if (std::isfinite(value)) {
        const QByteArray locale = formattingLocale();
        UErrorCode status = U_ZERO_ERROR;
        const icu::CurrencyUnit usd(u"USD", status);
        if (U_SUCCESS(status)) {
            // Cents appear in full or not at all: 500 cents is 5 and prints "$5", while 1250 is
            // 12.5 and needs two places to print "$12.50".
            const int minimum = value == std::trunc(value) ? 0 : 2;
            // Rounding is set explicitly because ICU's default sends halves to the even digit:
            // 12.5 cents is 0.125 dollars, shown as $0.13 here and as $0.12 by default.
            const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(locale.constData()))
                                       .unit(usd)
                                       .precision(icu::number::Precision::minMaxFraction(minimum, 2))
                                       .roundingMode(UNUM_ROUND_HALFUP);
            if (std::optional<QString> text = format(formatter, value))
                return *text;
        }
    }
    return u'$' + twoPlaceDecimal(value);
}

QString UsageMeters::creditCount(double count)
{
    // Rounded before ICU sees it, so halves go away from zero: 1234.5 becomes 1235, where ICU's
    // half-even default would give 1234.
    const double rounded = std::round(count);
    if (std::isfinite(rounded)) {
        const QByteArray locale = formattingLocale();
        const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(locale.constData()))
                                   .precision(icu::number::Precision::integer());
        if (std::optional<QString> text = format(formatter, rounded))
            return *text;
    }
    return QString::number(rounded, 'f', 0);
}

QString UsageMeters::fixedDecimals(int decimals, double value)
{
    const int d = std::max(decimals, 0);
    // Written as a "greater than" test so that NaN, like negatives, becomes 0.
    const double v = value > 0 ? value : 0;
    // The exact binary value, printed far past the digits kept, so the
    // rounding digit is the true one and not the printer's own rounding.
    const int size = std::snprintf(nullptr, 0, "%.*f", d + 30, v);
    std::string printed(size_t(size) + 1, '\0');
    std::snprintf(printed.data(), printed.size(), "%.*f", d + 30, v);
    printed.resize(size_t(size));

    const size_t point = printed.find('.');
    // Whole part and kept decimals are joined without the point, so a carry can run from one into
    // the other. With one decimal, 9.96 gives "99" and the next digit 6.
    std::string digits = printed.substr(0, point) + printed.substr(point + 1, size_t(d));
    const char next = point + 1 + size_t(d) < printed.size() ? printed[point + 1 + size_t(d)] : '0';
    // This digit alone decides, as the ones after it cannot change a half-up result. The carry
    // turns trailing nines into zeros and stops at the first other digit.
    if (next >= '5') {
        size_t i = digits.size();
        for (; i > 0; --i) {
            if (digits[i - 1] == '9') {
                digits[i - 1] = '0';
                continue;
            }
            ++digits[i - 1];
            break;
        }
        // The carry ran through every digit, so the number grows by one place: "99" became "00"
        // and is now "100", which the split below turns into "10.0".
        if (i == 0)
            digits.insert(digits.begin(), '1');
    }
    // The split is counted from the right, because a carry may have lengthened the whole part but
    // never the decimals.
    QString result = QString::fromLatin1(digits.data(), qsizetype(digits.size() - size_t(d)));
    if (d > 0)
        result += u'.' + QString::fromLatin1(digits.data() + digits.size() - size_t(d), d);
    return result;
}

QString UsageMeters::trimZeros(const QString& text)
{
    // Without this check the pattern, whose point is optional, would cut "100" down to "1".
    if (!text.contains(u'.'))
        return text;
    static const QRegularExpression trailing(QStringLiteral(R"(\.?0+\z)"));
    QString result = text;
    return result.remove(trailing);
}

QString UsageMeters::compactDollars(double cents)
{
    // Infinity must not reach fixedDecimals, which expects printed digits around a point.
    if (!std::isfinite(cents))
        return QStringLiteral("$0");
    const double amount = cents > 0 ? cents / 100 : 0;
    // 123456 cents is 1234.56 dollars, then 1.23456 thousands, giving "$1.2k"; 1250 cents stays
    // below the limit and gives "$12.5".
    if (amount >= 1000)
        return u'$' + trimZeros(fixedDecimals(1, amount / 1000)) + u'k';
    return u'$' + trimZeros(fixedDecimals(2, amount));
}

std::optional<QString> UsageMeters::supportingText(const UsageSummary& summary)
{
    if (!summary.upgrade)
        return std::nullopt;
    // Tested before the trial cases: a trial with no included limit and only 40 percent used gets
    // this line instead of the used-up one.
    if (!summary.hasNonZeroIncludedLimit && summary.hasAvailableUsage && summary.usagePercent &&
        *summary.usagePercent < 100)
        return L10n::string("Get more Pelmar usage");
    if (summary.isTrial)
        return L10n::string("You’ve used all of your trial usage");
    if (summary.hasEndedTrial)
        return L10n::string("Your trial has ended. Upgrade to continue using Pelmar.");
    return std::nullopt;
}

UsageMeters UsageMeters::build(const UsageSummary& summary, const QDateTime& now)
{
    const double nowMs = double(now.toMSecsSinceEpoch());
    UsageMeters meters;
    if (summary.usagePercent) {
        Meter meter;
        if (summary.isTrial) {
            meter.resetLabel = resetText(summary.resetMs, QStringLiteral("Ends"), nowMs);
        } else {
            meter.resetLabel = resetText(summary.resetMs, QStringLiteral("Resets"), nowMs);
            // The seven-day wording stands in only when no usable reset time came and the plan has
            // an included limit; a trial gets no such guess.
            if (!meter.resetLabel && summary.hasNonZeroIncludedLimit)
                meter.resetLabel = L10n::string("Resets in 7 days");
        }
        meter.valueLabel = percentText(percentValue(*summary.usagePercent));
        // The bar keeps the unrounded share, so 0.4 percent is labelled "1%" but fills 0.4.
        meter.barPercent = std::clamp(*summary.usagePercent, 0.0, 100.0);
        meters.weekly = meter;
    }
    if (const std::optional<UsageSummary::OnDemand>& block = summary.onDemand) {
        Meter meter;
        meter.resetLabel = resetText(block->resetMs, QStringLiteral("Resets"), nowMs);
        if (block->limitCents) {
            meter.valueLabel = dollars(block->usedCents) + u" / " + dollars(*block->limitCents);
            // Use beyond the limit fills the bar and no more, while the label keeps the real
            // amounts: 1500 of 1000 cents reads "$15 / $10" with the bar at 100.
            meter.barPercent = std::clamp(block->usedCents / *block->limitCents * 100, 0.0, 100.0);
        } else {
            // Without a limit there is no share to draw, so barPercent stays none.
            meter.valueLabel = dollars(block->usedCents);
        }
        meters.onDemand = meter;
    }
    meters.includedUsageTitle = summary.isTrial ? L10n::string("Trial usage") : L10n::string("Weekly usage");
    meters.upgrade = summary.upgrade;
    meters.upgradeSupportingText = supportingText(summary);
    meters.canCancelTrial = summary.isTrial && summary.canCancelTrial;
    if (summary.extraCredits > 0)
        meters.extraCredits = creditCount(summary.extraCredits);
    return meters;
}

QString UsageSummary::ManagePlan::detail(const QString& locale, const QString& timeZone) const
{
    std::optional<QString> date;
    // Within the calendar's range only: beyond it there is no date to show.
    if (periodEndMs && std::abs(*periodEndMs) < 8.64e15) {
        const auto formatter = cachedDateFormatter(QStringLiteral("MMMMd"), ChatCalendar(QStringLiteral("gregorian"),
                                                                                          timeZone),
                                                   locale);
        // The instant is given in UTC; the calendar's `timeZone` settles which day it falls on, so
        // the date can differ between zones.
        date = formatter->format(QDateTime::fromMSecsSinceEpoch(qint64(*periodEndMs), Qt::UTC));
    }
    QString text;
    if (status == u"trialing")
        text = date ? L10n::string("Your trial ends on %1.").arg(*date) : L10n::string("Your trial is running.");
    else if (date)
        text = L10n::string("Usage resets on %1.").arg(*date);
    if (nextTier)
        text += u' ' + L10n::string("Upgrade for more usage.");
    // The upgrade sentence is added with a leading space. When no sentence precedes it, as with no
    // date outside a trial, that space would open the text, so the ends are trimmed; with no next
    // tier either, the result is empty.
    qsizetype start = 0, end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace pelmar
