#pragma once

#include "core/wire/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pelmar {

// One plan sold through the App Store, as the service describes it.
struct ApplePlan {
    QString productId;
    QString tier;
    // "month" or "year".
    QString interval;
    QString name;
    qint64 weeklyCredits = 0;

    bool operator==(const ApplePlan&) const = default;

    bool isYearly() const { return interval == u"year"; }

    // One product object: non-empty "productId" and "tier", an "interval" of
    // exactly "month" or "year"; the name defaults to the tier with each
    // word capitalised.
    static std::optional<ApplePlan> fromJSON(const JSON& value);
};

// The plans of "billing/apple/products", with the https page where the same
// plans can be bought on the web.
struct ApplePlans {
    QList<ApplePlan> plans;
    std::optional<QUrl> webSubscribeURL;

    bool operator==(const ApplePlans&) const = default;

    // Never fails: the products that read, in order.
    static ApplePlans fromJSON(const JSON& answer);

    QStringList productIds() const;
    QList<ApplePlan> forInterval(bool yearly) const;
    std::optional<ApplePlan> find(const QString& tier, bool yearly) const;
    // Whether the App Store storefront is the United States ("USA", any case).
    static bool isUSStorefront(const std::optional<QString>& countryCode);
};

} // namespace pelmar
