/*
 * Reads the plans answer leniently: a product that lacks a required field is dropped on its own,
 * and the rest keep the order they came in. The lookups then scan that list, taking a yearly flag
 * rather than the interval's text. An answer with no products array gives an empty list, not an
 * error.
 */
#include "core/account/ApplePlans.h"

#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// "pro max" → "Pro Max".
QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            wordStart = true;
            result.append(c);
            // Blanks are copied unchanged, so runs of them survive. Letters after a word's first
            // are lowered: "PRO mAX" becomes "Pro Max".
            continue;
        }
        result.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = false;
    }
    return result;
}

} // namespace

std::optional<ApplePlan> ApplePlan::fromJSON(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const std::optional<QString> productId = JSONRead::text(value, u"productId");
    const std::optional<QString> tier = JSONRead::text(value, u"tier");
    const std::optional<QString> interval = JSONRead::text(value, u"interval");
    // The interval must match exactly; "Month" or "week" drops the product, so every plan decoded
    // here is monthly or yearly.
    if (!productId || !tier || !interval || (*interval != u"month" && *interval != u"year"))
        return std::nullopt;
    // Name and credits are optional: the name falls back to the capitalised tier, and the credits
    // to 0.
    ApplePlan plan{*productId, *tier, *interval, JSONRead::text(value, u"name").value_or(capitalized(*tier)), 0};
    plan.weeklyCredits = JSONRead::whole(value, u"weeklyCredits").value_or(0);
    return plan;
}

ApplePlans ApplePlans::fromJSON(const JSON& answer)
{
    ApplePlans result;
    if (const JSON::Array* products = JSONRead::array(answer, u"products")) {
        for (const JSON& product : *products) {
            if (std::optional<ApplePlan> plan = ApplePlan::fromJSON(product))
                result.plans.append(*plan);
        }
    }
    if (std::optional<QString> text = JSONRead::text(answer, u"webSubscribeUrl")) {
        const QUrl url(*text, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https")
            result.webSubscribeURL = url;
    }
    return result;
}

QStringList ApplePlans::productIds() const
{
    QStringList ids;
    for (const ApplePlan& plan : plans)
        ids.append(plan.productId);
    return ids;
}

QList<ApplePlan> ApplePlans::forInterval(bool yearly) const
{
    QList<ApplePlan> result;
    for (const ApplePlan& plan : plans) {
        if (plan.isYearly() == yearly)
            result.append(plan);
    }
    return result;
}

std::optional<ApplePlan> ApplePlans::find(const QString& tier, bool yearly) const
{
    for (const ApplePlan& plan : plans) {
        // With duplicates of a tier and interval, the first in the answer wins.
        if (plan.tier == tier && plan.isYearly() == yearly)
            return plan;
    }
    return std::nullopt;
}

bool ApplePlans::isUSStorefront(const std::optional<QString>& countryCode)
{
    // Expects the three-letter code in any case: "usa" passes, while "US" or no code gives false.
    return countryCode && countryCode->toUpper() == u"USA";
}

} // namespace pelmar
