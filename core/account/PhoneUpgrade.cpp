/*
 * Turns a usage summary into credit notices, their button labels and the place each button leads
 * to. `creditsNotice` and `approaching` exclude each other for the same summary: the first needs
 * usage to be gone or the summary to be missing, the second needs some left. `withoutAction` tells
 * the notices apart by title, so it must be given words made by the functions here. The wording
 * turns on two shared tests, `addsCredits` and `resetsLater`. Only looked-up texts and the billing
 * address are kept between calls.
 */
#include "core/account/PhoneUpgrade.h"

#include "core/account/UsageMeters.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"
#include "core/common/L10n.h"

#include <QLocale>

#include <cmath>

#ifndef PELMAR_WEBSITE
#define PELMAR_WEBSITE "https://pelmar.ai/"
#endif

namespace pelmar::PhoneUpgrade {

namespace {

// A text filed under a named key, with its English form when the table has
// no entry.
QString keyed(const char* key, const char* english)
{
    // A result equal to the key counts as a missing entry; otherwise a person would read
    // "reset.today" on the screen.
    const QString found = L10n::string(key);
    return found == QLatin1StringView(key) ? QString::fromUtf8(english) : found;
}

const QString& upgradeLabel()
{
    static const QString text = L10n::string("Upgrade");
    return text;
}

const QString& addCreditsLabel()
{
    static const QString text = L10n::string("Add Credits");
    return text;
}

const QString& outOfCreditsBody()
{
    static const QString text = L10n::string("Choose a plan to keep your agents working.");
    return text;
}

const QString& waitingBody()
{
    static const QString text = L10n::string("Your agents wait until your plan has credits again.");
    return text;
}

// A plan managed here with nothing above it: its way on is more credits.
bool addsCredits(const std::optional<UsageSummary>& summary)
{
    // A missing summary, a plan billed by Apple or one without `managePlan` gives false, and the
    // label is then "Upgrade".
    return summary && !summary->billedByApple && summary->managePlan && !summary->managePlan->nextTier;
}

bool resetsLater(const UsageSummary& summary, double nowMs)
{
    // A reset at exactly `nowMs` counts as past. Callers read `*resetMs` only after this returned
    // true, so the test also guards them against an empty value.
    return summary.resetMs && *summary.resetMs > nowMs;
}

Words outOfCredits()
{
    return {outOfCreditsTitle(), outOfCreditsBody(), upgradeLabel()};
}

QString wholeMs(const std::optional<double>& ms)
{
    // Converting NaN or a number beyond the range of `qint64` is undefined, so such values join
    // the missing ones as "0". The bound lies just under 2^63, about 9.22e18. Fractions are cut
    // off: 900.7 gives "900".
    if (!ms || !std::isfinite(*ms) || std::abs(*ms) >= 9e18)
        return QStringLiteral("0");
    return QString::number(qint64(*ms));
}

} // namespace

const QString& nearLimitTitle()
{
    static const QString text = L10n::string("You’re approaching your usage limit");
    return text;
}

const QString& usedUpTitle()
{
    static const QString text = L10n::string("This week’s credits are used");
    return text;
}

const QString& outOfCreditsTitle()
{
    static const QString text = L10n::string("You’re out of credits");
    return text;
}

QString actionLabel(const std::optional<UsageSummary>& summary)
{
    return addsCredits(summary) ? addCreditsLabel() : upgradeLabel();
}

QString resetWords(double resetMs, double nowMs, const QString& timeZone)
{
    // Times outside the calendar's range give no day count.
    constexpr double range = 8.64e15;
    // The comparisons are negated so that NaN, which fails every "<", ends here as well.
    if (!(std::abs(resetMs) < range) || !(std::abs(nowMs) < range))
        return keyed("reset.today", "today");
    const ChatCalendar calendar(QStringLiteral("gregorian"), timeZone);
    // Calendar days are subtracted, not spans of 24 hours: from Monday 23:00 to Tuesday 01:00 is
    // one day, hence "tomorrow". A reset already past gives zero or less and reads "today".
    const qint64 days = calendar.dayNumber(resetMs) - calendar.dayNumber(nowMs);
    if (days < 1)
        return keyed("reset.today", "today");
    if (days == 1)
        return keyed("reset.tomorrow", "tomorrow");
    // From two days on the weekday is named: three days after a Monday gives "on Thursday" in
    // English.
    const QString locale = L10n::locale(QLocale(QStringLiteral("en_US"))).name();
    const QString weekday = cachedDateFormatter(QStringLiteral("EEEE"), calendar, locale)
                                ->format(QDateTime::fromMSecsSinceEpoch(qint64(resetMs), Qt::UTC));
    return keyed("reset.weekday", "on %1").arg(weekday);
}

std::optional<Words> creditsNotice(const std::optional<UsageSummary>& summary, bool creditsError, double nowMs,
                                   const QString& timeZone)
{
    // Without a summary, the service's refusal is the only sign that credits ran out.
    if (!summary)
        return creditsError ? std::optional<Words>(outOfCredits()) : std::nullopt;
    // Available usage outranks `creditsError`, so a refusal seen earlier shows no notice once the
    // summary reports credits again.
    if (summary->hasAvailableUsage)
        return std::nullopt;
    // With no included credits there is nothing that could be used up this week, so only a refusal
    // brings a notice.
    if (!summary->hasNonZeroIncludedLimit)
        return creditsError ? std::optional<Words>(outOfCredits()) : std::nullopt;

    // The week's included credits are used up.
    Words words{usedUpTitle(), waitingBody(), actionLabel(summary)};
    // When the reset time is missing or past, the waiting body set above stays, since "They reset"
    // needs a moment to come.
    if (resetsLater(*summary, nowMs)) {
        const QString when = resetWords(*summary->resetMs, nowMs, timeZone);
        words.body = addsCredits(summary) ? L10n::string("They reset %1. Add credits to keep going now.").arg(when)
                                          : L10n::string("They reset %1. Upgrade to keep going now.").arg(when);
    }
    return words;
}

std::optional<Approaching> approaching(const std::optional<UsageSummary>& summary, double nowMs,
                                       const QString& timeZone)
{
    if (creditsNotice(summary, false, nowMs, timeZone))
        return std::nullopt;
    // Past this line `usagePercent` holds a value and may be read.
    if (!summary || !summary->hasNonZeroIncludedLimit || !summary->hasAvailableUsage || !summary->usagePercent)
        return std::nullopt;
    const double percent = *summary->usagePercent;
    int step = 0;
    if (percent >= 100)
        return std::nullopt;
    // The higher threshold is tested first: 96 gives step 95, 80 gives 80 and 79.9 gives no
    // warning. NaN fails each comparison and gives none either.
    if (percent >= 95)
        step = 95;
    else if (percent >= 80)
        step = 80;
    else
        return std::nullopt;

    // The step comes from the unrounded percentage; only the text uses this whole number.
    const int shown = UsageMeters::percentValue(percent);
    QString body;
    if (resetsLater(*summary, nowMs)) {
        body = L10n::string("You’ve used %1% of this week’s credits. They reset %2.")
                   .arg(shown)
                   .arg(resetWords(*summary->resetMs, nowMs, timeZone));
    } else {
        body = L10n::string("You’ve used %1% of this week’s credits.").arg(shown);
    }
    // The key leaves the percentage out, so going from 81 to 82 percent keeps it the same.
    return Approaching{Words{nearLimitTitle(), body, actionLabel(summary)}, step,
                       wholeMs(summary->resetMs) + u'|' + QString::number(step)};
}

Words withoutAction(const Words& words, const std::optional<UsageSummary>& summary, double nowMs,
                    const QString& timeZone)
{
    if (!words.action)
        return words;
    Words result{words.title, words.body, std::nullopt};
    // The near-limit body doesn't mention the button, so it can stay as it is.
    if (words.title == nearLimitTitle())
        return result;
    // The used-up body invites the reader to upgrade or add credits, which makes no sense without
    // a button; only the reset sentence is kept. Other notices fall back to the waiting body.
    if (words.title == usedUpTitle() && summary && resetsLater(*summary, nowMs))
        result.body = L10n::string("They reset %1.").arg(resetWords(*summary->resetMs, nowMs, timeZone));
    else
        result.body = waitingBody();
    return result;
}

Route route(const std::optional<UsageSummary>& summary, bool portalAllowed)
{
    if (!summary || !summary->managePlan)
        return Plans{};
    const std::optional<UsageSummary::ManagePlan::NextTier>& next = summary->managePlan->nextTier;
    // Tested before `portalAllowed`, so a plan billed by Apple leads to the plans even where the
    // portal is not allowed.
    if (summary->billedByApple)
        return Plans{next ? std::optional<QString>(next->tier) : std::nullopt};
    if (!portalAllowed)
        return NoAction{};
    // A higher plan is offered for confirmation with its tier; without one the portal opens on
    // credits, matching the "Add Credits" label.
    if (next)
        return Portal{QStringLiteral("update_confirm"), next->tier};
    return Portal{QStringLiteral("credits"), std::nullopt};
}

bool isCreditsText(const QString& title, const QString& detail)
{
    static const QString marker = QStringLiteral("(code 40200)");
    return detail.contains(marker) || title.contains(marker);
}

const QUrl& billingPage()
{
    static const QUrl url = [] {
        QString root = QStringLiteral(PELMAR_WEBSITE);
        if (!root.endsWith(u'/'))
            root += u'/';
        return QUrl(root + QStringLiteral("billing?from=app"));
    }();
    return url;
}

} // namespace pelmar::PhoneUpgrade
