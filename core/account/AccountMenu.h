#pragma once

#include "core/account/UsageLoad.h"

#include <QString>

#include <optional>

namespace pelmar {

// The account menu's wording and its weekly-usage reading. Each fixed text
// is looked up once, on first use, and kept: the language changes only at
// the next launch.
namespace AccountMenu {

const QString& openMenuLabel();  // "Open account menu"
const QString& title();          // "Account"
const QString& weeklyUsage();    // "Weekly usage"
const QString& settings();       // "Settings"
const QString& about();          // "About"
const QString& logOut();         // "Log out"
const QString& onDemand();       // "On-demand"
const QString& spendThisCycle(); // "Spend this cycle"
const QString& signOutTitle();   // "Sign out?"
const QString& signOutMessage(); // "You’ll need to sign in again to use Pelmar."
const QString& signOutButton();  // "Sign out"
const QString& cancel();         // "Cancel"

// The account-deletion confirmation.
const QString& deleteAccount();
const QString& deleteTitle();
const QString& deleteMessage();
const QString& deleteDetail();
const QString& deletedMessage();
const QString& appleSubscriptionNote();
const QString& deletedAppleMessage();
const QString& deleteFailedTitle();

// What the usage item shows.
struct Reading {
    // "42%".
    QString percent;
    // "Resets in 3 days".
    std::optional<QString> reset;
    // On-demand spend against its budget: "$12.3/$50".
    std::optional<QString> spend;

    bool operator==(const Reading&) const = default;
};

// The reading of the store's usage, with days counted from `readAtMs` (when
// the usage was last read), else from now. None without a summary or a
// usage percent; a failed load gives none even with an earlier summary.
std::optional<Reading> reading(const UsageLoad& usage, std::optional<double> readAtMs);

} // namespace AccountMenu

// The about panel's wording.
namespace AboutPelmar {

// "Pelmar": the panel's title, and the account's name when it has none.
const QString& name();
const QString& copyVersionInfo(); // "Copy version info"
const QString& copied();          // "Copied"
// The panel's one legal line.
const QString& legalLine();

// "Version 1.4.2".
QString versionText(const QString& version);
// "just now" when `now` is less than a minute after `since` (or before it).
std::optional<QString> justNowText(double sinceMs, double nowMs);
// The three lines the copy button puts on the clipboard:
// "Version: …\nRelease Track: …\nOS: …".
QString versionInfo(const QString& version, const QString& track, const QString& os);

} // namespace AboutPelmar

} // namespace pelmar
