/*
 * Supplies the account menu's and about panel's texts and turns a usage load into the strings the
 * menu shows. Fixed texts come from one macro that keeps each translation in a function-local
 * static, while texts with a changing part are built on each call. The usage reading is all or
 * nothing on the percent, but its reset and spend lines are optional and filled in independently.
 */
#include "core/account/AccountMenu.h"

#include "core/account/UsageMeters.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"

#include <QDateTime>

#include <cmath>

namespace pelmar {

// Needs a string literal for its text, since QStringLiteral works at compile time. The static is
// filled on the first call, so the language must be settled before then, and the returned
// reference stays valid until the program's statics are destroyed.
#define PELMAR_FIXED_TEXT(function, english)                                                                           \
    const QString& function()                                                                                          \
    {                                                                                                                  \
        static const QString text = localizedCoreString(QStringLiteral(english));                                     \
        return text;                                                                                                   \
    }

namespace AccountMenu {

PELMAR_FIXED_TEXT(openMenuLabel, "Open account menu")
PELMAR_FIXED_TEXT(title, "Account")
PELMAR_FIXED_TEXT(weeklyUsage, "Weekly usage")
PELMAR_FIXED_TEXT(settings, "Settings")
PELMAR_FIXED_TEXT(about, "About")
PELMAR_FIXED_TEXT(logOut, "Log out")
PELMAR_FIXED_TEXT(onDemand, "On-demand")
PELMAR_FIXED_TEXT(spendThisCycle, "Spend this cycle")
PELMAR_FIXED_TEXT(signOutTitle, "Sign out?")
PELMAR_FIXED_TEXT(signOutMessage, "You’ll need to sign in again to use Pelmar.")
PELMAR_FIXED_TEXT(signOutButton, "Sign out")
PELMAR_FIXED_TEXT(cancel, "Cancel")
PELMAR_FIXED_TEXT(deleteAccount, "Delete Account")
PELMAR_FIXED_TEXT(deleteTitle, "Delete your account?")
PELMAR_FIXED_TEXT(deleteMessage,
                  "Your agents, their computers and files, your chats, memory and routines will be deleted, your apps "
                  "disconnected and your subscription ended. This can’t be undone.")
PELMAR_FIXED_TEXT(deleteDetail, "Permanently deletes your Pelmar account. This can’t be undone.")
PELMAR_FIXED_TEXT(deletedMessage, "Your account was deleted.")
PELMAR_FIXED_TEXT(appleSubscriptionNote,
                  "Your subscription through Apple isn’t cancelled by this. Cancel it in Settings › your name › "
                  "Subscriptions.")
PELMAR_FIXED_TEXT(deletedAppleMessage,
                  "Your account was deleted. Your subscription through Apple keeps running until you cancel it in "
                  "Settings › your name › Subscriptions.")
PELMAR_FIXED_TEXT(deleteFailedTitle, "Couldn’t delete your account")

std::optional<Reading> reading(const UsageLoad& usage, std::optional<double> readAtMs)
{
    // Unlike `UsageLoad::summary`, a failed load shows nothing.
    if (usage.isFailed())
        return std::nullopt;
    const std::optional<UsageSummary>& summary = usage.summary();
    // A summary without a percent ends here too, even if it has a reset time or on-demand spend.
    if (!summary || !summary->usagePercent)
        return std::nullopt;
    // Counting from the time of the read keeps the days in step with the figures, rather than
    // letting them shrink while an old reading stays on show.
    const double reference = readAtMs.value_or(double(QDateTime::currentMSecsSinceEpoch()));

    Reading result;
    result.percent = UsageMeters::percentText(UsageMeters::percentValue(*summary->usagePercent));
    result.reset = UsageMeters::resetText(summary->resetMs, QStringLiteral("Resets"), reference);
    // The fixed wording steps in only when no reset text came back and the plan has a non-zero
    // included limit; otherwise the line stays absent.
    if (!result.reset && summary->hasNonZeroIncludedLimit)
        result.reset = L10n::string("Resets in 7 days");
    // A missing or zero limit leaves the spend out, as there is no budget to set it against. Both
    // amounts are in cents.
    if (summary->onDemand && summary->onDemand->limitCents && *summary->onDemand->limitCents > 0) {
        result.spend = UsageMeters::compactDollars(summary->onDemand->usedCents) + u'/' +
                       UsageMeters::compactDollars(*summary->onDemand->limitCents);
    }
    return result;
}

} // namespace AccountMenu

namespace AboutPelmar {

const QString& name()
{
    // The product name bypasses the translation lookup, so it is the same in every language.
    static const QString text = QStringLiteral("Pelmar");
    return text;
}

PELMAR_FIXED_TEXT(copyVersionInfo, "Copy version info")
PELMAR_FIXED_TEXT(copied, "Copied")
PELMAR_FIXED_TEXT(legalLine, "© Pelmar. All rights reserved.")

QString versionText(const QString& version)
{
    return L10n::string("Version %1").arg(version);
}

std::optional<QString> justNowText(double sinceMs, double nowMs)
{
    const double elapsed = nowMs - sinceMs;
    // NaN compares false with everything, so it needs its own test or it would pass as "just now".
    // With finite times, 59,999 ms still gives the text and 60,000 doesn't; a negative span, from
    // a clock set back, does too.
    if (std::isnan(elapsed) || elapsed >= 60'000)
        return std::nullopt;
    return L10n::string("just now");
}

QString versionInfo(const QString& version, const QString& track, const QString& os)
{
    // These labels stay English whatever the app's language. Joining with + rather than arg()
    // means a "%1" inside a value is copied as it stands.
    return QStringLiteral("Version: ") + version + QStringLiteral("\nRelease Track: ") + track +
           QStringLiteral("\nOS: ") + os;
}

} // namespace AboutPelmar

#undef PELMAR_FIXED_TEXT

} // namespace pelmar
