#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include <qcorotask.h>

namespace pelmar {

// The system's Sign in with Apple: asks the person to authorise with their
// Apple account and hands back the identity token. Linux has none: its
// form answers `Unsupported`.
class AppleAuthorizer {
public:
    struct Authorization {
        QString identityToken;
        std::optional<QString> authorizationCode;
        std::optional<QString> givenName;
        std::optional<QString> familyName;
    };
    enum class Failure { Unsupported, Cancelled, Failed };
    using Result = std::variant<Authorization, Failure>;

    virtual ~AppleAuthorizer();
    // `hashedNonce` goes into the authorization request.
    virtual QCoro::Task<Result> authorize(QString hashedNonce) = 0;

    // The form for systems without Sign in with Apple.
    static std::shared_ptr<AppleAuthorizer> unsupported();
};

} // namespace pelmar
