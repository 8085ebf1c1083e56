#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class JSON;
class OwnerAuthenticator;

// The record that the computer's owner approved a purchase, sent with the
// answer that allows it.
struct PurchaseApproval {
    // A passed owner check: how the owner passed ("biometric_fingerprint",
    // "biometric_face"; none for the password).
    struct Confirmed {
        std::optional<QString> method;
        std::optional<QString> deviceType;
        bool operator==(const Confirmed&) const = default;
    };

    QDateTime approvedAt;
    std::optional<QString> authenticationMethod;
    std::optional<QString> deviceType;
    QString userId; // never empty
    std::optional<QString> userName;

    // Asks the owner: biometrics first where the system has them, the
    // owner's password after a fallback or a lockout, or at once where there
    // are no biometrics. None whenever the owner did not pass or no check
    // could run (no authenticator included): nothing is approved without a
    // real check.
    static QCoro::Task<std::optional<Confirmed>> authenticate(std::shared_ptr<OwnerAuthenticator> authenticator,
                                                              QString reason);

    // "approvedAt" in whole seconds since 1970 (halves up), "userId", and
    // "authenticationMethod", "deviceType" and "userName" when there are.
    JSON json() const;

    bool operator==(const PurchaseApproval&) const = default;
};

size_t qHash(const PurchaseApproval& approval, size_t seed = 0);

} // namespace pelmar
