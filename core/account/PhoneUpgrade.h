#pragma once

#include "core/account/UsageSummary.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace pelmar {

// The plan and credit notices made from the usage summary: the warning when
// the week's credits are nearly used, the notice when they are used up or
// the account is out of credits, their action buttons and where those lead.
// Pure functions; times are milliseconds since 1970, zones IANA ids.
namespace PhoneUpgrade {

struct Words {
    QString title;
    QString body;
    // The action button's label; no button without one.
    std::optional<QString> action;

    bool operator==(const Words&) const = default;
};

// The near-limit warning.
struct Approaching {
    Words words;
    // The threshold passed: 80 or 95.
    int step = 80;
    // The reset time in whole milliseconds (0 without one), "|", the step:
    // "900|95". A new week or the second threshold makes a new key.
    QString key;

    bool operator==(const Approaching&) const = default;
};
inline constexpr int thresholds[] = {80, 95};

// Where an action leads.
struct Plans {
    std::optional<QString> tier;
    bool operator==(const Plans&) const = default;
};
struct Portal {
    // "update_confirm" or "credits".
    std::optional<QString> flow;
    std::optional<QString> tier;
    bool operator==(const Portal&) const = default;
};
struct Web {
    QUrl url;
    bool operator==(const Web&) const = default;
};
struct NoAction {
    bool operator==(const NoAction&) const = default;
};
using Route = std::variant<Plans, Portal, Web, NoAction>;

// "Upgrade", or "Add Credits" for a plan managed here that has no plan above.
QString actionLabel(const std::optional<UsageSummary>& summary);
// "today", "tomorrow" or "on Friday", by calendar days in `timeZone`.
QString resetWords(double resetMs, double nowMs, const QString& timeZone);
// The warning at 80 and 95 percent of the week's included credits, unless a
// credits notice applies.
std::optional<Approaching> approaching(const std::optional<UsageSummary>& summary, double nowMs,
                                       const QString& timeZone);
// The notice when the week's credits are used up, or (with `creditsError`:
// the service refused work for lack of credits) the account is out of them.
std::optional<Words> creditsNotice(const std::optional<UsageSummary>& summary, bool creditsError, double nowMs,
                                   const QString& timeZone);
// A notice without its button, its body reworded where the button was the
// way on.
Words withoutAction(const Words& words, const std::optional<UsageSummary>& summary, double nowMs,
                    const QString& timeZone);
Route route(const std::optional<UsageSummary>& summary, bool portalAllowed);

// Whether a tray tells of a refusal for lack of credits: "(code 40200)" in
// its detail or title. Takes any tray value with `title` and `detail`.
bool isCreditsText(const QString& title, const QString& detail);
template <typename Tray>
bool isCreditsTray(const Tray& tray)
{
    return isCreditsText(tray.title, tray.detail);
}

// The web app's billing page, "billing?from=app" under the maker's website.
const QUrl& billingPage();

// The fixed texts.
const QString& nearLimitTitle(); // "You’re approaching your usage limit"
const QString& usedUpTitle();    // "This week’s credits are used"
const QString& outOfCreditsTitle(); // "You’re out of credits"

} // namespace PhoneUpgrade

} // namespace pelmar
