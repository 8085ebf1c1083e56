#pragma once

#include "core/wire/JSON.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct ApplePlans;
class UsageLoad;

// The account's own settings on the service: usage, billing, password,
// name, time zone, quota and host settings. Main thread only.
class AccountStore {
public:
    // Usage figures: only the newest read applies; figures read less than
    // 30 s ago are not read again on display.
    virtual const UsageLoad& usage() const = 0;
    virtual std::optional<QDateTime> usageReadAt() const = 0;
    virtual QCoro::Task<> refreshUsageIfStale(QDateTime now) = 0;
    virtual QCoro::Task<> refreshUsage() = 0;
    // The account. None means done; else the message to show.
    virtual QCoro::Task<std::optional<QString>> changeUserName(QString name) = 0;
    virtual QCoro::Task<std::optional<bool>> passwordIsSet() = 0;
    virtual QCoro::Task<std::optional<QString>> setPassword(QString password) = 0;
    virtual QCoro::Task<std::optional<QString>> cancelTrial() = 0;
    virtual QCoro::Task<bool> trySaveUserName(QString name) = 0;
    // Billing.
    struct ApplePurchaseAnswer {
        std::optional<QString> message;
        bool finish = false;
        bool operator==(const ApplePurchaseAnswer&) const = default;
    };
    // Exactly one of the two is set.
    struct BillingPortal {
        std::optional<QUrl> url;
        std::optional<QString> message;
        bool operator==(const BillingPortal&) const = default;
    };
    virtual QCoro::Task<std::optional<ApplePlans>> loadApplePlans() = 0;
    virtual QCoro::Task<ApplePurchaseAnswer> confirmApplePurchase(QStringList signedTransactions,
                                                          QStringList signedRenewalInfos) = 0;
    virtual QCoro::Task<BillingPortal> requestBillingPortal(std::optional<QString> flow, std::optional<QString> tier,
                                                    std::optional<QString> back) = 0;
    virtual QCoro::Task<> settleBilling(bool settle) = 0;
    // Host settings and the team's settings; none or false on any failure.
    virtual QCoro::Task<bool> writeHostSettings(JSON settings) = 0;
    virtual QCoro::Task<bool> setTimeZone(std::optional<QString> override, QString zone) = 0;
    virtual QCoro::Task<bool> setAutoReviewInstructions(bool isEnabled, QStringList allow, QStringList ask) = 0;
    // The host settings as answered; none on failure, silently.
    virtual QCoro::Task<std::optional<JSON>> readHostSettings() = 0;
    // The account's quota as answered; none on failure.
    virtual QCoro::Task<std::optional<JSON>> fetchQuota() = 0;
    // Tells the service the application's language: the host setting
    // "userLanguage", then the profile's "language". Failures are silent.
    virtual QCoro::Task<> sendUserLanguage(QString code) = 0;
    virtual QCoro::Task<> getHostSettings() = 0;

    virtual QMetaObject::Connection onUsageChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~AccountStore() = default;
};

} // namespace pelmar
