#pragma once

#include "core/wire/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelmar {

// The record of the device owner's approval of a purchase, sent with the
// answer that allows it.
struct PurchaseApproval {
    // What the owner check reports when the owner confirmed the purchase;
    // there is none when they did not.
    struct Confirmed {
        std::optional<QString> method;
        std::optional<QString> deviceType;
        bool operator==(const Confirmed&) const = default;
    };

    QDateTime approvedAt;
    std::optional<QString> authenticationMethod;
    std::optional<QString> deviceType;
    QString userId;
    std::optional<QString> userName;

    bool operator==(const PurchaseApproval&) const = default;

    // {"approvedAt": whole seconds since 1970 (the nearest), "userId", and
    // "authenticationMethod", "deviceType" when present, "userName" when
    // present and not empty}.
    JSON json() const;
};

} // namespace pelmar
